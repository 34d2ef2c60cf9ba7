#pragma once

#include <QByteArray>
#include <QString>

class Book;

/// The archive entry of the picture that the open `book` names as its cover: the manifest item
/// marked `cover-image`, else the item that `<meta name="cover">` names, else the first picture
/// of the guide's cover document (or the guide's cover itself when it is a picture). A source
/// that names no picture the archive holds is passed over. Empty when the book names none.
QString coverPictureName(const Book& book);

/// The first picture an XHTML or SVG document shows (an `img` or an SVG `image`), as the
/// link written in it; empty when the start of the document shows none.
QString firstPictureLink(const QByteArray& document);
