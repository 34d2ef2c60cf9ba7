#pragma once

#include "book/XmlLimits.h"

#include <QDomDocument>
#include <QDomNode>
#include <QDomNodeList>
#include <QString>
#include <QStringList>

// Walking the book's XML documents by element names. Names are matched with their prefix as
// written, ignoring the case of ASCII letters.

/// Parses `data` as XML with namespace processing; whitespace-only text does not become nodes.
/// Throws EXmlError with the parser's reason and line, or naming the limit of `limits` that the
/// document passes; `what` names the document in the message. `memory`, when given, receives
/// what the document takes as a tree.
QDomDocument loadXmlDocument(const QByteArray& data, const QString& what,
                             const XmlLimits& limits = XmlLimits::bookFile(),
                             qint64* memory = nullptr);

/// First node of `nodes` whose name equals `name` ignoring ASCII case; a null node when `name`
/// is empty or nothing matches.
QDomNode findChildNode(const QDomNodeList& nodes, const QString& name);

/// Follows `path` one level at a time, taking the first match at each level.
QDomNode findNodePath(const QDomNodeList& nodes, const QStringList& path);

/// The text of the node findNodePath finds, or an empty string when it finds none.
QString nodePathText(const QDomNodeList& nodes, const QStringList& path);

/// Text of a node: for an element, its only text or CDATA child, empty without children;
/// throws EXmlError for any other content. For other nodes, their value.
QString nodeText(const QDomNode& node);

/// First node of `nodes` in namespace `namespaceUri` (compared ignoring ASCII case) whose
/// qualified or local name equals `name` exactly.
QDomNode findNodeByNameAndNamespace(const QDomNodeList& nodes, const QString& name,
                                    const QString& namespaceUri);

/// Like findChildNode, but when no node has the name as written, also takes the first element
/// written with a prefix whose namespace is `namespaceUri` and whose local name equals `name`
/// ignoring ASCII case. Books may write their package document with a prefix ("opf:manifest").
QDomNode findChildNodeOrPrefixed(const QDomNodeList& nodes, const QString& name,
                                 const QString& namespaceUri);

/// True when `node` is an element written with a prefix, in namespace `namespaceUri`, whose
/// local name is `localName` (exact).
bool isPrefixedElement(const QDomNode& node, const QString& localName, const QString& namespaceUri);

/// Value of the attribute named exactly `name`, empty when absent.
QString attributeText(const QDomNode& node, const QString& name);
/// True when the element carries an attribute named exactly `name`.
bool hasAttribute(const QDomNode& node, const QString& name);
/// True when `list`, an attribute value that holds words separated by blanks (such as
/// `properties` or `epub:type`), holds the word `token`.
bool hasToken(const QString& list, const QString& token);
