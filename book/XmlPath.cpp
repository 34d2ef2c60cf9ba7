/*
 * Loads a book's XML documents within XmlLimits, then walks their DOM trees by element and
 * attribute names. loadXmlDocument reads the bytes once through xmlLimitRefusal and only then
 * parses them into a QDomDocument. The lookups that follow work on the node lists of that tree:
 * findNodePath and nodePathText build on findChildNode, findChildNodeOrPrefixed falls back to
 * namespace matching, and the attribute helpers share findAttribute.
 */
#include "book/XmlPath.h"

#include "util/Ascii.h"
#include "util/Error.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

QDomDocument loadXmlDocument(const QByteArray& data, const QString& what, const XmlLimits& limits,
                             qint64* memory) {
    // The limit check runs before any tree is built, so a document that passes a limit is refused
    // with a message naming it and never becomes a DOM.
    const QString refusal = xmlLimitRefusal(data, what, limits, memory);
    if (!refusal.isEmpty())
        throw XmlError(refusal);
    // The document is parsed with the entity limit it was checked with.
    QXmlStreamReader reader(data);
    XmlLimitCheck(limits, what, data.size()).prepare(reader);
    QDomDocument doc;
    QString reason;
    int line = 0;
    int column = 0;
    // The true argument turns on namespace processing, which splits prefixed names into prefix and
    // localName, as the lookups below rely on.
    if (!doc.setContent(&reader, true, &reason, &line, &column)) {
        // The parser's own reason for empty input does not say the data was empty, so it is
        // replaced.
        if (data.isEmpty())
            reason = QStringLiteral("the document is empty or missing");
        throw XmlError(QStringLiteral("The document \"%1\" is not well-formed XML: %2 (line %3)")
                           .arg(what, reason)
                           .arg(line));
    }
    return doc;
}

QDomNode findChildNode(const QDomNodeList& nodes, const QString& name) {
    if (name.isEmpty())
        return {};
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomNode node = nodes.item(i);
        if (Ascii::equalsIgnoreCase(node.nodeName(), name))
            return node;
    }
    return {};
}

QDomNode findChildNodeOrPrefixed(const QDomNodeList& nodes, const QString& name,
                                 const QString& namespaceUri) {
    const QDomNode byName = findChildNode(nodes, name);
    // The prefixed search runs only when the plain name misses. For example, "manifest" reaches
    // "opf:manifest" only in the loop, because nodeName is the qualified name. An empty name
    // returns null at once.
    if (!byName.isNull() || name.isEmpty())
        return byName;
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomNode node = nodes.item(i);
        if (node.isElement() && !node.prefix().isEmpty() &&
            Ascii::equalsIgnoreCase(node.namespaceURI(), namespaceUri) &&
            Ascii::equalsIgnoreCase(node.localName(), name))
            return node;
    }
    return {};
}

bool isPrefixedElement(const QDomNode& node, const QString& localName,
                       const QString& namespaceUri) {
    // The local name is compared exactly here, unlike in findChildNodeOrPrefixed.
    return node.isElement() && !node.prefix().isEmpty() && node.localName() == localName &&
           Ascii::equalsIgnoreCase(node.namespaceURI(), namespaceUri);
}

QDomNode findNodePath(const QDomNodeList& nodes, const QStringList& path) {
    if (path.isEmpty())
        return {};
    QDomNode current = findChildNode(nodes, path.first());
    // The walk stops at the first level without a match. For example, the path {"a","b"} with no
    // "a" returns null without looking for "b".
    for (qsizetype k = 1; k < path.size() && !current.isNull(); ++k)
        current = findChildNode(current.childNodes(), path.at(k));
    return current;
}

QString nodePathText(const QDomNodeList& nodes, const QStringList& path) {
    const QDomNode node = findNodePath(nodes, path);
    return node.isNull() ? QString() : nodeText(node);
}

QString nodeText(const QDomNode& node) {
    if (!node.isElement())
        return node.nodeValue();
    const QDomNodeList children = node.childNodes();
    if (children.isEmpty())
        return QString();
    const QDomNode only = children.item(0);
    // A child element, a comment or more than one child makes the element throw, so callers get
    // either its single text or an error.
    if (children.count() == 1 && (only.isText() || only.isCDATASection()))
        return only.nodeValue();
    throw XmlError(
        QStringLiteral("Element \"%1\" does not contain a single text node").arg(node.nodeName()));
}

QDomNode findNodeByNameAndNamespace(const QDomNodeList& nodes, const QString& name,
                                    const QString& namespaceUri) {
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomNode node = nodes.item(i);
        if (!Ascii::equalsIgnoreCase(node.namespaceURI(), namespaceUri))
            continue;
        // A node in the namespace matches either by its qualified name, such as "opf:item", or by
        // its local name, "item".
        if (node.nodeName() == name || node.localName() == name)
            return node;
    }
    return {};
}

namespace {

// With namespace processing a prefixed attribute is stored under its local name; match the name
// as written in the document.
QDomNode findAttribute(const QDomNode& node, const QString& name) {
    const QDomNamedNodeMap attrs = node.attributes();
    const QDomNode direct = attrs.namedItem(name);
    // With namespace processing, a prefixed attribute may be stored under its local name, so the
    // direct lookup can miss. The loop then rebuilds "prefix:localName" for each attribute and
    // compares it with the name.
    if (!direct.isNull() || !name.contains(u':'))
        return direct;
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomNode attr = attrs.item(i);
        if (!attr.prefix().isEmpty() && attr.prefix() + u':' + attr.localName() == name)
            return attr;
    }
    return {};
}

} // namespace

QString attributeText(const QDomNode& node, const QString& name) {
    const QDomNode attr = findAttribute(node, name);
    return attr.isNull() ? QString() : attr.nodeValue();
}

bool hasAttribute(const QDomNode& node, const QString& name) {
    return !findAttribute(node, name).isNull();
}

bool hasToken(const QString& list, const QString& token) {
    if (list.isEmpty())
        return false;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splitting on runs of blanks with SkipEmptyParts leaves no empty words. The match is exact:
    // "nav  cover-image" holds "nav" but not "Nav".
    return list.split(blanks, Qt::SkipEmptyParts).contains(token);
}
