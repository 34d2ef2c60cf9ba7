#pragma once

#include "book/BookEntry.h"

#include <QTreeWidgetItem>

/// Nodes of the table-of-contents tree carry the entry they lead to (not owned) in this role.
constexpr int TocEntryRole = Qt::UserRole;

/// The entry a table-of-contents node leads to, or null.
inline const BookEntry* tocEntryOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<const BookEntry*>(item->data(0, TocEntryRole).value<quintptr>())
                : nullptr;
}

/// Makes `item` lead to `entry`.
inline void setTocEntry(QTreeWidgetItem* item, const BookEntry* entry) {
    item->setData(0, TocEntryRole, QVariant::fromValue(quintptr(entry)));
}
