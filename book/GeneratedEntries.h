#pragma once

#include "book/EntrySource.h"

#include <functional>
#include <vector>

/// Entries made in memory, and entries read on demand from the book file (the pictures of a
/// comic archive stay in the archive until they are shown).
class GeneratedEntries : public EntrySource {
public:
    /// Reads at most `maxBytes` bytes of one entry; throws ArchiveError when it cannot.
    using Reader = std::function<QByteArray(qint64 maxBytes)>;

    /// Adds an entry that holds `data`.
    void add(const QString& name, QByteArray data);
    /// Adds an entry of `size` bytes (-1: not known) that `reader` reads when it is asked for.
    void addReader(const QString& name, qint64 size, Reader reader);

    int count() const override { return int(m_entries.size()); }
    QString name(int index) const override { return m_entries[size_t(index)].name; }
    qint64 size(int index) const override;
    QByteArray read(int index, qint64 maxBytes) const override;

private:
    struct Entry {
        QString name;
        QByteArray data;
        qint64 size = 0;
        Reader reader;
    };
    std::vector<Entry> m_entries;
};
