#include "app/ContentsChapters.h"

#include "book/PageTable.h"
#include "book/Pagination.h"

void ContentsChapters::clear() {
    m_items.clear();
    m_chaptersOf.clear();
    forgetStarts();
}

void ContentsChapters::append(QTreeWidgetItem* item, const BookEntry* entry) {
    if (entry)
        m_chaptersOf[documentKey(documentUrlOf(*entry))].append(int(m_items.size()));
    m_items.push_back(item);
    // Taken afresh at the next starts(): filling them here would cost the square of the tree.
    m_table = nullptr;
}

int ContentsChapters::indexOf(const QTreeWidgetItem* item) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == item)
            return int(i);
    }
    return -1;
}

void ContentsChapters::forgetStarts() {
    m_starts.fill(0, qsizetype(m_items.size()));
    m_table = nullptr;
    m_rowsTaken = 0;
}

const QList<int>& ContentsChapters::starts(const PageTable& pages) {
    // Rows are only ever appended to a table until it is replaced or emptied.
    if (m_table != &pages || pages.revision() != m_revision || pages.count() < m_rowsTaken) {
        forgetStarts();
        m_table = &pages;
        m_revision = pages.revision();
    }
    for (int page = m_rowsTaken + 1; page <= pages.count(); ++page) {
        const PageInfo& row = pages.row(page);
        if (row.relPage != 1)
            continue;
        for (int chapter : m_chaptersOf.value(documentKey(row.href)))
            m_starts[chapter] = row.page;
    }
    m_rowsTaken = pages.count();
    return m_starts;
}
