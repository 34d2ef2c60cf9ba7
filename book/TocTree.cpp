#include "book/TocTree.h"

namespace {

std::unique_ptr<TocNode> makeNode(TocNode* parent, const QString& text, THRef* entry) {
    auto node = std::make_unique<TocNode>();
    node->text = text;
    node->entry = entry;
    node->parent = parent;
    return node;
}

} // namespace

TocNode* TocTree::insertFirstRoot(const QString& text, THRef* entry) {
    FRoots.insert(FRoots.begin(), makeNode(nullptr, text, entry));
    return FRoots.front().get();
}

TocNode* TocTree::append(TocNode* parent, const QString& text, THRef* entry) {
    auto& list = parent ? parent->children : FRoots;
    list.push_back(makeNode(parent, text, entry));
    return list.back().get();
}
