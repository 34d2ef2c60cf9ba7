#pragma once

// Books the benchmarks write: chapters of ordinary prose, the same text for the same shape.

#include <QString>

struct BookSpec {
    QString name;
    int chapters = 0;
    /// About this much markup of prose per chapter.
    int chapterBytes = 0;
};

/// Writes the book `spec` describes to `path`, with one table-of-contents entry per chapter;
/// returns the size of its chapters' markup in bytes. Throws std::runtime_error when the file
/// cannot be written.
qint64 writeBook(const BookSpec& spec, const QString& path);
