// The table of contents of books that have a navigation document instead of an NCX map: the
// document's table-of-contents list of links, each link a node as a navigation point would be.
#include "book/Book.h"

#include "book/BookPaths.h"
#include "book/XmlPath.h"
#include "util/Error.h"

namespace {

const QString XhtmlNamespace = QStringLiteral("http://www.w3.org/1999/xhtml");
const QString OpsNamespace = QStringLiteral("http://www.idpf.org/2007/ops");

QDomElement firstChildElement(const QDomElement& parent, const QString& localName) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName || e.tagName() == localName)
            return e;
    }
    return {};
}

/// The document's table-of-contents `nav` (epub:type holds "toc"), else its first `nav`.
QDomElement tocNav(QDomDocument doc) {
    QDomNodeList navs = doc.elementsByTagNameNS(XhtmlNamespace, QStringLiteral("nav"));
    if (navs.isEmpty())
        navs = doc.elementsByTagName(QStringLiteral("nav"));
    for (int i = 0; i < navs.count(); ++i) {
        const QDomElement nav = navs.item(i).toElement();
        if (hasToken(nav.attributeNS(OpsNamespace, QStringLiteral("type")), QStringLiteral("toc")))
            return nav;
    }
    return navs.isEmpty() ? QDomElement() : navs.item(0).toElement();
}

} // namespace

bool Book::readNavDocument(const QString& navHref) {
    const QString name = storedFileName(*this, m_docRoot + navHref);
    if (name.isEmpty())
        return false;
    QDomDocument doc;
    try {
        doc = loadDocument(name);
    } catch (const EError&) {
        return false; // the spine gives the table of contents instead
    }
    const QDomElement list = firstChildElement(tocNav(doc), QStringLiteral("ol"));
    if (list.isNull())
        return false;
    const size_t before = m_toc.roots().size();
    addNavList(nullptr, list, folderOf(name));
    if (m_toc.hasEntryFrom(before))
        return true;
    m_toc.truncate(before); // headings alone lead nowhere
    return false;
}

void Book::addNavList(TocNode* parent, const QDomElement& list, const QString& navFolder) {
    const QDomNodeList children = list.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomElement item = children.item(i).toElement();
        if (item.isNull() || item.localName() != QStringLiteral("li"))
            continue;
        QDomElement label = firstChildElement(item, QStringLiteral("a"));
        if (label.isNull())
            label = firstChildElement(item, QStringLiteral("span"));
        if (label.isNull())
            continue;
        const QString caption = label.text().simplified();
        const QDomElement nested = firstChildElement(item, QStringLiteral("ol"));
        TocNode* node = nullptr;
        if (label.hasAttribute(QStringLiteral("href"))) {
            node = addNavTarget(parent, navFolder, label.attribute(QStringLiteral("href")), i,
                                [&caption] { return caption; });
        } else {
            // A heading without a link groups the entries below it.
            node = m_toc.append(parent, caption, nullptr);
        }
        if (node && !nested.isNull())
            addNavList(node, nested, navFolder);
    }
}
