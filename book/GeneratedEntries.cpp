/*
 * Holds entries in a vector in the order they are added; an index is a position in it. Each entry
 * either keeps its bytes in memory, with their size, or has a Reader called on every read. Indexes
 * are not range-checked here.
 */
#include "book/GeneratedEntries.h"

void GeneratedEntries::add(const QString& name, QByteArray data) {
    const qint64 size = data.size();
    m_entries.push_back({name, std::move(data), size, {}});
}

void GeneratedEntries::addReader(const QString& name, qint64 size, Reader reader) {
    m_entries.push_back({name, {}, size, std::move(reader)});
}

qint64 GeneratedEntries::size(int index) const {
    return m_entries[size_t(index)].size;
}

QByteArray GeneratedEntries::read(int index, qint64 maxBytes) const {
    const Entry& entry = m_entries[size_t(index)];
    // A reader is called anew on each read and handed maxBytes as it is.
    if (entry.reader)
        return entry.reader(maxBytes);
    // Data in memory is cut to maxBytes: for example, 10 bytes read with a limit of 4 give the
    // first 4.
    return entry.data.size() > maxBytes ? entry.data.left(maxBytes) : entry.data;
}
