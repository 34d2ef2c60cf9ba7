#pragma once

#include "book/ConvertedBook.h"

/// Reads the comic archive at `path` (ZIP, RAR, 7z or tar) as a book of pictures: each picture
/// is a page of its own size, in natural order ("page2" before "page10"), read from the archive
/// when it is shown. ComicInfo.xml, when the archive holds one, gives the title, the writer,
/// the publisher, the summary, the language, the cover and whether the pages turn from right to
/// left (manga). Throws ArchiveError for an archive that cannot be read, and Error for one that
/// holds no picture.
ConvertedBook readComicBook(const QString& path);

/// True when `a` comes before `b` in natural order: runs of digits compare as numbers, other
/// characters ignoring the case of letters.
bool naturalLess(const QString& a, const QString& b);
