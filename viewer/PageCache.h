#pragma once

#include "book/PageInfo.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

/// Remembers finished page tables on disk, one file per book and view, so that a book opened
/// again in the same view gets its page numbers without being measured.
///
/// A file is found by a key over the book's content, the view size, the zoom, the text size,
/// everything else that shapes the pages (page display, margins) and the format version. Files are
/// written atomically and carry a checksum; a file that is damaged, belongs to another key or holds
/// a table that breaks the page table's rules reads as "nothing remembered" and is replaced by the
/// next save.
class PageCache {
public:
    /// Files beyond this many are dropped, least recently used first.
    static constexpr int DefaultMaxFiles = 200;

    /// The cache in `folder`; an empty folder means the user's cache folder.
    explicit PageCache(QString folder = {}, int maxFiles = DefaultMaxFiles);

    /// "pages" under the application's cache location.
    static QString defaultFolder();

    /// A digest of the book file's content: the whole file when it is small, otherwise its size,
    /// modification time and its last part, which holds the archive's directory with the
    /// checksum of every entry. Empty when the file cannot be read.
    static QByteArray bookFingerprint(const QString& path);

    /// The key of a table of the book `fingerprint` paged in a view of `viewSize` at `zoom` and
    /// text size `textSize`, in pages shaped by `layout`. Empty when `fingerprint` is empty.
    static QByteArray keyOf(const QByteArray& fingerprint, QSize viewSize, double zoom,
                            int textSize, const QByteArray& layout = {});

    /// The table remembered under `key`, or nothing when there is none or it cannot be trusted.
    /// `isDocument` tells whether a document URL belongs to the open book; every row must
    /// name one.
    std::optional<std::vector<PageInfo>>
    load(const QByteArray& key, const std::function<bool(const QString&)>& isDocument = {}) const;

    /// Remembers `pages` under `key`. Returns false when nothing was written (an invalid table,
    /// an empty key or a failed write); the caller goes on either way.
    bool save(const QByteArray& key, const std::vector<PageInfo>& pages);

    /// The file that holds the table of `key`.
    QString fileOf(const QByteArray& key) const;
    const QString& folder() const { return m_folder; }

    /// The bytes of a cache file holding `pages` under `key`, as save() writes them.
    static QByteArray encode(const QByteArray& key, const std::vector<PageInfo>& pages);
    /// True when `pages` keeps the page table's rules: page runs from 1, each document's rows
    /// are contiguous with relPage from 1 and docTop a multiple of one page's pitch,
    /// every href is a book URL and no two documents share one.
    static bool isWellFormed(const std::vector<PageInfo>& pages);

private:
    void dropOldFiles() const;

    QString m_folder;
    int m_maxFiles;
};
