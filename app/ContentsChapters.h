#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

struct BookEntry;
class PageTable;
class QTreeWidgetItem;

/// The nodes of the contents tree in tree order, each with the document it leads to, kept as
/// the tree is filled, and the page each starts on. The place shown in the status bar needs
/// every chapter's first page at each change of page and at each batch the count adds: looking
/// them up again each time would cost the square of the book's size over a count, so the
/// starts follow the page table by the rows it added since they were last asked for.
class ContentsChapters {
public:
    void clear();
    /// Adds the next node in tree order, which leads to `entry` (null for a node without one).
    void append(QTreeWidgetItem* item, const BookEntry* entry);

    QTreeWidgetItem* item(int index) const { return m_items[size_t(index)]; }
    /// The index of `item`, -1 for none.
    int indexOf(const QTreeWidgetItem* item) const;
    /// Each chapter's first page in `pages`, 0 for one not counted yet or without a document.
    const QList<int>& starts(const PageTable& pages);

private:
    void forgetStarts();

    std::vector<QTreeWidgetItem*> m_items;
    /// The chapters of each document, by documentKey().
    QHash<QString, QList<int>> m_chaptersOf;
    QList<int> m_starts;
    /// The table the starts were taken from, its revision, and the rows taken.
    const PageTable* m_table = nullptr;
    quint64 m_revision = 0;
    int m_rowsTaken = 0;
};
