/*
 * Holds the table of contents as a forest. Each node owns its children through unique_ptr and
 * points back to its parent, while its entry is only borrowed. Nodes made by makeNode go to the
 * front of the roots or the back of a parent's children.
 */
#include "book/TocTree.h"

namespace {

std::unique_ptr<TocNode> makeNode(TocNode* parent, const QString& text, const BookEntry* entry) {
    auto node = std::make_unique<TocNode>();
    node->text = text;
    node->entry = entry;
    node->parent = parent;
    return node;
}

// Searches depth first and stops at the first node found with an entry.
bool leadsToEntry(const TocNode& node) {
    if (node.entry)
        return true;
    for (const auto& child : node.children) {
        if (leadsToEntry(*child))
            return true;
    }
    return false;
}

} // namespace

TocNode* TocTree::insertFirstRoot(const QString& text, const BookEntry* entry) {
    m_roots.insert(m_roots.begin(), makeNode(nullptr, text, entry));
    return m_roots.front().get();
}

TocNode* TocTree::append(TocNode* parent, const QString& text, const BookEntry* entry) {
    auto& list = parent ? parent->children : m_roots;
    list.push_back(makeNode(parent, text, entry));
    return list.back().get();
}

bool TocTree::hasEntryFrom(size_t firstRoot) const {
    for (size_t i = firstRoot; i < m_roots.size(); ++i) {
        if (leadsToEntry(*m_roots[i]))
            return true;
    }
    return false;
}

// A count at or past the number of roots changes nothing; resize destroys the removed roots and
// every node below them.
void TocTree::truncate(size_t rootCount) {
    if (rootCount < m_roots.size())
        m_roots.resize(rootCount);
}
