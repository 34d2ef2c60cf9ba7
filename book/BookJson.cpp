/*
 * Turns the open book's model into JSON whose keys keep the order they are added in. The metadata
 * and the entry list are written field by field. The table of contents is written as nested nodes
 * that refer to entries by their index in entries(). The reading order, the missing documents and
 * the fixed-layout documents are each written as lists of hrefs. tocJson builds the
 * pointer-to-index table once, so each tree node costs one hash lookup instead of a scan of the
 * entry list.
 */
#include "book/BookJson.h"

#include "book/Book.h"
#include "book/Pagination.h"

#include <QHash>

namespace {

/// Each entry's index in the entry list, looked up once per tree node.
using EntryIndexes = QHash<const BookEntry*, int>;

// Children are converted first, depth first, so each node's "children" array holds the finished
// subtrees in tree order.
OrderedJson nodeJson(const EntryIndexes& indexes, const TocNode& node) {
    OrderedJson children = OrderedJson::array();
    for (const auto& child : node.children)
        children.append(nodeJson(indexes, *child));
    // A node with no entry, or with an entry missing from the table, gets a JSON null for "entry"
    // instead of -1.
    const int index = indexes.value(node.entry, -1);
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("caption"), node.text)
        .add(QStringLiteral("entry"), index >= 0 ? OrderedJson(index) : OrderedJson())
        .add(QStringLiteral("children"), std::move(children));
    return json;
}

// Writes the package-relative hrefs, not the archive file names.
OrderedJson hrefList(const std::vector<const BookEntry*>& entries) {
    OrderedJson list = OrderedJson::array();
    for (const BookEntry* entry : entries)
        list.append(entry->href);
    return list;
}

} // namespace

OrderedJson metadataJson(const Book& book) {
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("title"), book.title())
        .add(QStringLiteral("creator"), book.creator())
        .add(QStringLiteral("language"), book.language())
        .add(QStringLiteral("description"), book.description())
        .add(QStringLiteral("publisher"), book.publisher())
        .add(QStringLiteral("rights"), book.rights())
        .add(QStringLiteral("identifier"), book.identifier());
    return json;
}

OrderedJson entriesJson(const Book& book) {
    OrderedJson list = OrderedJson::array();
    // Only six fields are written; kind, mediaType, fallback and properties are left out.
    for (const auto& e : book.entries()) {
        OrderedJson json = OrderedJson::object();
        json.add(QStringLiteral("caption"), e->caption)
            .add(QStringLiteral("filename"), e->filename)
            .add(QStringLiteral("href"), e->href)
            .add(QStringLiteral("anchor"), e->anchor)
            .add(QStringLiteral("order"), e->order)
            .add(QStringLiteral("id"), e->id);
        list.append(std::move(json));
    }
    return list;
}

OrderedJson tocJson(const Book& book) {
    EntryIndexes indexes;
    indexes.reserve(qsizetype(book.entries().size()));
    // Each index is the entry's position in entries(), the same number the "entry" field of a tree
    // node gives.
    for (size_t i = 0; i < book.entries().size(); ++i)
        indexes.insert(book.entries()[i].get(), int(i));
    OrderedJson list = OrderedJson::array();
    for (const auto& root : book.toc().roots())
        list.append(nodeJson(indexes, *root));
    return list;
}

OrderedJson readingOrderJson(const Book& book) {
    return hrefList(book.readingOrder().documents());
}

OrderedJson missingJson(const Book& book) {
    return hrefList(book.readingOrder().missing());
}

OrderedJson fixedLayoutJson(const Book& book) {
    std::vector<const BookEntry*> fixed;
    // Each document's rendition is looked up through its page URL; only the fixed-layout ones are
    // kept, in reading order.
    for (const BookEntry* entry : book.readingOrder().documents()) {
        if (book.rendition().of(pageUrl(*entry)).fixedLayout)
            fixed.push_back(entry);
    }
    return hrefList(fixed);
}
