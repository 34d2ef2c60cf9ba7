#include "book/BookJson.h"

#include "book/Book.h"
#include "book/Pagination.h"

#include <QHash>

namespace {

/// Each entry's index in the entry list, looked up once per tree node.
using EntryIndexes = QHash<const THRef*, int>;

OrderedJson nodeJson(const EntryIndexes& indexes, const TocNode& node) {
    OrderedJson children = OrderedJson::array();
    for (const auto& child : node.children)
        children.append(nodeJson(indexes, *child));
    const int index = indexes.value(node.entry, -1);
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("caption"), node.text)
        .add(QStringLiteral("entry"), index >= 0 ? OrderedJson(index) : OrderedJson())
        .add(QStringLiteral("children"), std::move(children));
    return json;
}

OrderedJson hrefList(const std::vector<THRef*>& entries) {
    OrderedJson list = OrderedJson::array();
    for (const THRef* entry : entries)
        list.append(entry->href);
    return list;
}

} // namespace

OrderedJson metadataJson(const Book& book) {
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("title"), book.FMetaTitle)
        .add(QStringLiteral("creator"), book.FMetaCreator)
        .add(QStringLiteral("language"), book.FMetaLang)
        .add(QStringLiteral("description"), book.FMetaDesc)
        .add(QStringLiteral("publisher"), book.FMetaPublisher)
        .add(QStringLiteral("rights"), book.FMetaRights)
        .add(QStringLiteral("identifier"), book.FMetaIdent);
    return json;
}

OrderedJson entriesJson(const Book& book) {
    OrderedJson list = OrderedJson::array();
    for (const auto& e : book.FItems) {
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
    indexes.reserve(qsizetype(book.FItems.size()));
    for (size_t i = 0; i < book.FItems.size(); ++i)
        indexes.insert(book.FItems[i].get(), int(i));
    OrderedJson list = OrderedJson::array();
    for (const auto& root : book.FToc.roots())
        list.append(nodeJson(indexes, *root));
    return list;
}

OrderedJson readingOrderJson(const Book& book) {
    return hrefList(book.FReadingOrder.documents());
}

OrderedJson missingJson(const Book& book) {
    return hrefList(book.FReadingOrder.missing());
}

OrderedJson fixedLayoutJson(const Book& book) {
    std::vector<THRef*> fixed;
    for (THRef* entry : book.FReadingOrder.documents()) {
        if (book.FRendition.of(PageUrl(*entry)).fixedLayout)
            fixed.push_back(entry);
    }
    return hrefList(fixed);
}
