/*
 * Finds the archive entry of a book's cover picture by trying three sources in turn: the manifest
 * item marked as the cover image, then what the cover meta names, then the guide's cover entries.
 * Every source goes through pictureOf, which turns a path into the archive's stored name and
 * accepts it when it is a picture. When it is a document instead, pictureOf reads only its first
 * 256 KiB and follows the first picture link found there, resolved against that document's folder.
 * firstPictureLink reads with a streaming XML reader, so a cut-off or malformed start still yields
 * any link seen before the cut or the first error.
 */
#include "book/BookCover.h"

#include "book/Book.h"
#include "book/BookPaths.h"
#include "book/ReadingOrder.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace {

/// A cover document's picture stands at its start; a longer document is no cover page.
constexpr qint64 CoverDocumentBytes = 256 * 1024;

const QString XlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

// The media type is trimmed and lower-cased first, so " Image/PNG" counts as a picture.
bool isPictureType(const QString& mediaType) {
    return Ascii::lower(mediaType.trimmed()).startsWith(QStringLiteral("image/"));
}

// Used only when the manifest gives no media type; the name is lower-cased once, so "Cover.JPG"
// matches ".jpg".
bool isPictureFile(const QString& name) {
    static const QStringList extensions = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                           QStringLiteral(".png"), QStringLiteral(".gif"),
                                           QStringLiteral(".svg"), QStringLiteral(".webp"),
                                           QStringLiteral(".bmp")};
    const QString lower = Ascii::lower(name);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&lower](const QString& e) { return lower.endsWith(e); });
}

// A media type from the manifest overrides the extension: "cover.jpg" listed as
// "application/xhtml+xml" is read as a document.
bool isPicture(const Book& book, const QString& stored) {
    const QString mediaType = book.mediaTypeOf(stored);
    return mediaType.isEmpty() ? isPictureFile(stored) : isPictureType(mediaType);
}

/// The stored name of the archive entry at `archivePath`; empty when the archive lacks it.
QString stored(const Book& book, const QString& archivePath) {
    return archivePath.isEmpty() ? QString() : storedFileName(book, archivePath);
}

/// The picture that the entry at `archivePath` is or, for a document, shows first.
QString pictureOf(const Book& book, const QString& archivePath) {
    // An empty result here means the archive lacks the entry, so neither a picture test nor a read
    // is tried.
    const QString name = stored(book, archivePath);
    if (name.isEmpty())
        return {};
    if (isPicture(book, name))
        return name;
    // A failed extraction gives no picture instead of an exception, so coverPictureName can go on
    // to the next source.
    QByteArray start;
    try {
        start = book.archive()->extractStart(name, CoverDocumentBytes);
    } catch (const EError&) {
        return {};
    }
    const QString shown = stored(book, linkTarget(folderOf(name), firstPictureLink(start)));
    // Only one link is followed: a cover document whose first link leads to another document
    // yields no picture.
    return !shown.isEmpty() && isPicture(book, shown) ? shown : QString();
}

QString manifestPicture(const Book& book, int index) {
    // The bounds check also covers -1, which coverImageEntry() returns when no item is marked.
    if (index < 0 || size_t(index) >= book.entries().size())
        return {};
    return pictureOf(book, book.entries()[size_t(index)]->filename);
}

/// What `<meta name="cover">` names: a manifest id, or in some books the picture's path.
QString metaPicture(const Book& book) {
    if (book.coverMeta().isEmpty())
        return {};
    // The name is tried as a manifest id first; only when no item has that id is it taken as a
    // path relative to the package folder.
    const int index = book.entryIndex().manifestById(book.coverMeta());
    if (index >= 0)
        return manifestPicture(book, index);
    return pictureOf(book, linkTarget(book.docRoot(), book.coverMeta()));
}

QString guidePicture(const Book& book) {
    // The guide cover entries come first in entries(), so indexes 0 to guideCoverCount() - 1 are
    // exactly those entries; their hrefs are relative to the package folder, hence the docRoot()
    // prefix.
    for (int i = 0; i < book.guideCoverCount(); ++i) {
        const QString picture =
            pictureOf(book, linkTarget(book.docRoot(), book.entries()[size_t(i)]->href));
        if (!picture.isEmpty())
            return picture;
    }
    return {};
}

} // namespace

QString coverPictureName(const Book& book) {
    // Without an archive nothing can be looked up or extracted, so the function returns empty
    // before pictureOf dereferences archive().
    if (!book.archive())
        return {};
    QString picture = manifestPicture(book, book.coverImageEntry());
    if (picture.isEmpty())
        picture = metaPicture(book);
    if (picture.isEmpty())
        picture = guidePicture(book);
    return picture;
}

QString firstPictureLink(const QByteArray& document) {
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        // Only start tags are examined; text, end tags and comments are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // name() is the local name, so a prefixed "svg:image" is matched as "image" too.
        const QStringView name = xml.name();
        if (name == QStringLiteral("img") && attributes.hasAttribute(QStringLiteral("src")))
            return attributes.value(QStringLiteral("src")).toString();
        if (name == QStringLiteral("image")) {
            // The XLink href is preferred; a plain href attribute is accepted when an image has no
            // XLink one.
            if (attributes.hasAttribute(XlinkNamespace, QStringLiteral("href")))
                return attributes.value(XlinkNamespace, QStringLiteral("href")).toString();
            if (attributes.hasAttribute(QStringLiteral("href")))
                return attributes.value(QStringLiteral("href")).toString();
        }
    }
    return {};
}
