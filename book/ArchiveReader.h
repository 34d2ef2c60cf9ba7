#pragma once

#include <QString>
#include <QStringList>

class QIODevice;
struct zip;

/// Reads entries of a book file (a ZIP archive). Entry names are compared ignoring the case of
/// ASCII letters. One reader is made per opened book.
class ArchiveReader {
public:
    /// Entries that would uncompress to more than this are refused: a small hostile archive must
    /// not be able to fill the memory.
    static constexpr qint64 MaxEntrySize = 256 * 1024 * 1024;

    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    /// Opens the archive at `path`. A missing or empty file fails before the name is taken;
    /// a file that is no ZIP archive or a damaged one fails after it. Throws EArchiveError.
    void setFileName(const QString& path);
    /// The path given to the last open, also when that open failed after taking the name.
    QString fileName() const { return FFileName; }
    /// True when an archive was read and its entries can be extracted.
    bool isOpen() const { return FZip != nullptr; }

    /// Writes the uncompressed bytes of entry `name` to `stream` at its position. A name that
    /// matches no entry writes nothing. Throws EArchiveError when no archive is open or the entry
    /// is larger than `limit` (at most MaxEntrySize); a failure while decompressing keeps what
    /// was written.
    void extractToStream(const QString& name, QIODevice& stream, qint64 limit = MaxEntrySize);

    /// Declared uncompressed size of entry `name`, or -1 when there is no such entry.
    qint64 entrySize(const QString& name) const;
    /// The names of all entries, in the archive's order; empty when no archive is open.
    QStringList entryNames() const;

private:
    void close();
    QString tooLarge(const QString& name, const QString& size, qint64 limit) const;

    QString FFileName;
    zip* FZip = nullptr;
};
