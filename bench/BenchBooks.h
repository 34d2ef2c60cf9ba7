#pragma once

// Books the benchmarks write: chapters of ordinary prose, the same text for the same shape.

#include <QString>

/// Where a book's table of contents comes from.
enum class TocSource {
    Ncx,         ///< an NCX navigation map
    NavDocument, ///< an EPUB 3 navigation document
    None,        ///< none: the reader makes one from the spine
};

struct BookSpec {
    QString name;
    int chapters = 0;
    /// About this much markup of prose per chapter.
    int chapterBytes = 0;
    TocSource toc = TocSource::Ncx;
    /// The last this many chapters are listed in the manifest and the spine but left out of
    /// the file.
    int missingChapters = 0;
};

/// Writes the book `spec` describes to `path`, with one table-of-contents entry per chapter
/// (unless it has none); returns the size of its chapters' markup in bytes. Throws
/// std::runtime_error when the file cannot be written.
qint64 writeBook(const BookSpec& spec, const QString& path);
