#include "book/BookJson.h"

#include "book/Book.h"

namespace {

OrderedJson nodeJson(const Book& book, const TocNode& node) {
    OrderedJson children = OrderedJson::array();
    for (const auto& child : node.children)
        children.append(nodeJson(book, *child));
    const int index = book.indexOf(node.entry);
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("caption"), node.text)
        .add(QStringLiteral("entry"), index >= 0 ? OrderedJson(index) : OrderedJson())
        .add(QStringLiteral("children"), std::move(children));
    return json;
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
    OrderedJson list = OrderedJson::array();
    for (const auto& root : book.FToc.roots())
        list.append(nodeJson(book, *root));
    return list;
}
