#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <vector>

struct archive;

/// The entries of a comic archive (ZIP, RAR, 7z or tar) read through libarchive. The archive is
/// read in order: an entry is reached by reading the headers before it, so reading pages in
/// turn continues where the last read stopped, and an earlier page reads the archive again
/// from its start.
class ComicArchive {
public:
    struct Entry {
        QString name;
        qint64 size = -1;  ///< -1 when the archive does not say
        bool file = false; ///< a regular file, not a folder or a link
        bool encrypted = false;
    };

    /// More entries than this are not listed: a small hostile archive can hold millions.
    static constexpr int MaxEntries = 100000;

    /// Lists the entries of the archive at `path`. Throws ArchiveError when it cannot be read.
    explicit ComicArchive(const QString& path);
    ~ComicArchive();
    ComicArchive(const ComicArchive&) = delete;
    ComicArchive& operator=(const ComicArchive&) = delete;

    /// Every entry, in the archive's order.
    const std::vector<Entry>& entries() const { return m_entries; }
    /// At most `maxBytes` bytes of entry `index`. Throws ArchiveError when it cannot be read.
    QByteArray read(int index, qint64 maxBytes);

private:
    /// Opens the archive for reading from its start; throws ArchiveError.
    ::archive* open() const;
    void closeCursor();
    QString failure(::archive* reader, const QString& what) const;

    QString m_path;
    std::vector<Entry> m_entries;
    QMutex m_mutex;
    /// The reader that the last read left, and the index of the entry whose header it reads
    /// next.
    ::archive* m_cursor = nullptr;
    int m_next = 0;
};
