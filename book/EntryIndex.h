#pragma once

#include <QHash>
#include <QString>
#include <vector>

struct BookEntry;

/// The book's guide cover and manifest entries, looked up by the file they name and by
/// manifest id. Built once per open while the entries are read, so that every look-up of the
/// open, of the table of contents and of served documents takes the same short time however
/// big the book is.
class EntryIndex {
public:
    void clear();

    /// Adds the entry at `index` of the entry list: a guide cover entry or, when `manifest`, a
    /// manifest item entry. The first manifest entry of an id or a file is the one found.
    void add(int index, const BookEntry& entry, bool manifest);

    /// Index of the first manifest entry whose id is `id` (ASCII letters in any case); -1 when
    /// there is none.
    int manifestById(const QString& id) const;
    /// Index of the first manifest entry that names the file with key `pathKey` (see pathKey);
    /// -1 when there is none.
    int manifestByFile(const QString& pathKey) const;
    /// Indexes of every cover and manifest entry that names the file with key `pathKey`, in
    /// list order.
    const std::vector<int>& byFile(const QString& pathKey) const;

    /// The key of the file an entry names: its `filename` without a fragment.
    static QString fileKey(const BookEntry& entry);

private:
    QHash<QString, int> m_manifestById;
    QHash<QString, int> m_manifestByFile;
    QHash<QString, std::vector<int>> m_byFile;
};
