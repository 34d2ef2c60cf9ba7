#pragma once

#include "book/BookEntry.h"

#include <QString>
#include <memory>
#include <vector>

/// One node of the table of contents: its text and the entry it leads to (not owned; may be
/// null). Several nodes may carry the same entry.
struct TocNode {
    QString text;
    const BookEntry* entry = nullptr;
    TocNode* parent = nullptr;
    std::vector<std::unique_ptr<TocNode>> children;
};

/// The table of contents as the book model builds it; the window shows a copy of it.
class TocTree {
public:
    const std::vector<std::unique_ptr<TocNode>>& roots() const { return m_roots; }
    bool isEmpty() const { return m_roots.empty(); }
    void clear() { m_roots.clear(); }

    TocNode* insertFirstRoot(const QString& text, const BookEntry* entry);
    /// Adds a node as the last child of `parent`, or as the last root when `parent` is null.
    TocNode* append(TocNode* parent, const QString& text, const BookEntry* entry);

    /// True when a node among the roots from `firstRoot` on, or below them, leads to an entry.
    bool hasEntryFrom(size_t firstRoot) const;
    /// Removes the roots from `rootCount` on, with everything below them.
    void truncate(size_t rootCount);

    /// The first root, or null.
    TocNode* first() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }

private:
    std::vector<std::unique_ptr<TocNode>> m_roots;
};
