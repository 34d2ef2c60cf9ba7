#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class EntrySource;
class QIODevice;
struct zip;

/// Reads entries of a book file: a ZIP archive, or the entries a book of another format was read
/// into (an EntrySource). Entry names are compared ignoring the case of ASCII letters. One reader
/// is made per opened book.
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
    /// a file that is no ZIP archive or a damaged one fails after it. Throws ArchiveError. An
    /// archive that lists a name twice is opened; the first entry of that name is the one read.
    void setFileName(const QString& path);
    /// Serves the entries of `source`, read from the book file at `path`, in place of a ZIP
    /// archive's. The first entry of a name listed twice is the one read.
    void setEntries(const QString& path, std::unique_ptr<EntrySource> source);
    /// Throws ArchiveError when `path` names no file or an empty one: the first check of every
    /// book file, whatever its format.
    static void requireFile(const QString& path);
    /// The path given to the last open, also when that open failed after taking the name.
    QString fileName() const { return m_fileName; }
    /// True when an archive was read and its entries can be extracted.
    bool isOpen() const { return m_zip != nullptr || m_source != nullptr; }

    /// Writes the uncompressed bytes of entry `name` to `stream` at its position. A name that
    /// matches no entry writes nothing. Throws ArchiveError when no archive is open, the entry
    /// is larger than `limit` (at most MaxEntrySize) or encrypted with a password; a failure
    /// while decompressing keeps what was written.
    void extractToStream(const QString& name, QIODevice& stream, qint64 limit = MaxEntrySize) const;
    /// At most the first `maxBytes` uncompressed bytes of entry `name`, however large it is;
    /// empty when there is no such entry. Throws ArchiveError when no archive is open or the
    /// entry is encrypted with a password.
    QByteArray extractStart(const QString& name, qint64 maxBytes) const;

    /// True when the archive holds an entry `name`.
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    /// The name of entry `name` as the archive stores it; empty when there is no such entry.
    QString storedName(const QString& name) const;
    /// Declared uncompressed size of entry `name`, or -1 when there is no such entry.
    qint64 entrySize(const QString& name) const;
    /// True when entry `name` is encrypted with a password (the ZIP format's own encryption).
    bool isEncrypted(const QString& name) const;
    /// The names of all entries, in the archive's order; empty when no archive is open.
    QStringList entryNames() const;

private:
    void close();
    /// Index of the first entry named `name` (ASCII letters in any case), or -1.
    qint64 indexOf(const QString& name) const;
    /// Copies entry `name` to `stream`: all of it, refusing more than `limit` bytes, or when
    /// `truncate`, its first `limit` bytes.
    void extract(const QString& name, QIODevice& stream, qint64 limit, bool truncate) const;
    /// Copies entry `index` of the source as extract() does.
    void extractFromSource(const QString& name, qint64 index, QIODevice& stream, qint64 limit,
                           bool truncate) const;
    QString tooLarge(const QString& name, const QString& size, qint64 limit) const;

    QString m_fileName;
    zip* m_zip = nullptr;
    std::unique_ptr<EntrySource> m_source;
    /// Entry indexes by name with ASCII letters lower-cased, made once per archive: books with
    /// thousands of entries are looked up once per document and per request.
    QHash<QString, qint64> m_index;
};
