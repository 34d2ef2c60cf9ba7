/*
 * Parses an HTML book with libxml2's forgiving HTML parser, cuts the top-level children of its
 * body into pieces, and writes each piece as its own XHTML document. m_pieces holds the first node
 * of each piece. A piece runs along sibling links up to the next piece's first node, or to the
 * body's end for the last piece. A cut comes after each page-break element, which stays in the
 * piece before it, and, when there is a page-break name, before an element once about 100 KiB of
 * text have passed. writePiece repeats the head's title and styles in every piece, maps links
 * through the caller's LinkMap, and reports headings.
 */
#include "book/HtmlTree.h"

#include "book/XhtmlWriter.h"

#include <QRegularExpression>
#include <QSet>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace {

/// A piece ends before the element that follows this much text without a page break.
constexpr qsizetype PieceText = 100 * 1024;

QString nameOf(const xmlNode* node) {
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name));
}

bool isElement(const xmlNode* node, const char* name) {
    // Compares names case-insensitively and is false for a null node.
    return node && node->type == XML_ELEMENT_NODE &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

QString attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that must be freed with xmlFree, or null when there is no such
    // attribute.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

QString textOf(const xmlNode* node) {
    // Holds the text of all descendants, freed once it is copied; blanks are collapsed.
    xmlChar* content = xmlNodeGetContent(node);
    if (!content)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).simplified();
    xmlFree(content);
    return text;
}

/// Names XML can hold without a namespace: no prefix, nothing an HTML parser lets through.
bool isPlainName(const QString& name) {
    // Rejects a colon, so prefixed names such as "o:p" fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*$"));
    return pattern.match(name).hasMatch();
}

/// Elements whose content is no part of the page.
bool isLeftOut(const QString& name) {
    // These elements are dropped together with all their content.
    static const QSet<QString> names = {QStringLiteral("script"), QStringLiteral("noscript"),
                                        QStringLiteral("form"),   QStringLiteral("iframe"),
                                        QStringLiteral("object"), QStringLiteral("embed")};
    return names.contains(name);
}

const xmlNode* childElement(const xmlNode* parent, const char* name) {
    // A null parent gives null, so a document without head or body yields null here.
    for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (isElement(child, name))
            return child;
    }
    return nullptr;
}

/// The ids of `node` and the elements in it, and the names of anchors.
void collectIds(const xmlNode* node, QStringList& ids) {
    if (node->type != XML_ELEMENT_NODE)
        return;
    for (const char* name : {"id", "name"}) {
        const QString id = attribute(node, name);
        // name[0] tells "id" from "name": any element's id is taken, but only an anchor's name.
        if (!id.isEmpty() && (name[0] == 'i' || isElement(node, "a")))
            ids << id;
    }
    for (const xmlNode* child = node->children; child; child = child->next)
        collectIds(child, ids);
}

/// Writes the nodes of a piece as XHTML.
class PieceWriter {
public:
    PieceWriter(XhtmlWriter& out, const HtmlTree::LinkMap& links,
                std::vector<HtmlTree::Heading>& headings, int& anchors)
        : m_out(out), m_links(links), m_headings(headings), m_anchors(anchors) {}

    void nodes(const xmlNode* node, const xmlNode* end) {
        // end is exclusive; null runs to the last sibling.
        for (; node && node != end; node = node->next)
            write(node);
    }

private:
    void write(const xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            m_out.characters(QString::fromUtf8(reinterpret_cast<const char*>(node->content)));
            return;
        }
        if (node->type != XML_ELEMENT_NODE)
            return;
        const QString name = nameOf(node).toLower();
        if (isLeftOut(name))
            return;
        if (!isPlainName(name) || name == QStringLiteral("html") ||
            name == QStringLiteral("body")) {
            // Nested html or body elements are unwrapped the same way.
            nodes(node->children, nullptr); // a name XML cannot hold: its content stays
            return;
        }
        QXmlStreamWriter& xml = m_out.xml();
        xml.writeStartElement(name);
        QString id = attributes(node, name);
        // An h1 to h3 heading with text is reported with its level, text and id: <h2> "Part  One"
        // gives {2, "Part One", id}. An id is generated only when none was written. This must
        // happen before nodes() writes any child, since attributes can only follow the start tag.
        // Headings without text get neither id nor entry.
        if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'3') {
            const QString text = textOf(node);
            if (!text.isEmpty()) {
                if (id.isEmpty()) {
                    id = QStringLiteral("heading-%1").arg(++m_anchors);
                    xml.writeAttribute(QStringLiteral("id"), id);
                }
                m_headings.push_back({name[1].digitValue(), text, id});
            }
        }
        nodes(node->children, nullptr);
        xml.writeEndElement();
    }

    /// Writes the attributes of `node`; returns its id.
    QString attributes(const xmlNode* node, const QString& element) {
        QXmlStreamWriter& xml = m_out.xml();
        QString id;
        for (const xmlAttr* a = node->properties; a; a = a->next) {
            QString name = QString::fromUtf8(reinterpret_cast<const char*>(a->name)).toLower();
            // The value is fetched again by name through xmlGetProp, which also gives the value as
            // text.
            QString value = attribute(node, reinterpret_cast<const char*>(a->name));
            // Prefixed names have no namespace here: those a page needs keep their meaning
            // without one.
            if (name == QStringLiteral("xlink:href"))
                name = QStringLiteral("href");
            else if (name == QStringLiteral("xml:lang"))
                name = QStringLiteral("lang");
            // Drops names XML cannot hold as well as event handlers such as "onclick".
            if (!isPlainName(name) || name.startsWith(QStringLiteral("on")))
                continue;
            if (name == QStringLiteral("href") || name == QStringLiteral("src"))
                value = m_links(value);
            // An anchor's name is its id in XHTML.
            if (name == QStringLiteral("name") && element == QStringLiteral("a") &&
                !xmlHasProp(node, reinterpret_cast<const xmlChar*>("id")))
                name = QStringLiteral("id");
            if (name == QStringLiteral("id")) {
                // Only the first id is kept and returned.
                if (!id.isEmpty())
                    continue;
                id = value;
            }
            xml.writeAttribute(name, XhtmlWriter::clean(value));
        }
        return id;
    }

    XhtmlWriter& m_out;
    const HtmlTree::LinkMap& m_links;
    std::vector<HtmlTree::Heading>& m_headings;
    int& m_anchors;
};

} // namespace

HtmlTree::HtmlTree(const QByteArray& html, const QString& pageBreak) : m_pageBreak(pageBreak) {
    // Recovers from broken markup without messages and never reaches the network. On failure m_doc
    // is null, there is no body, and the only piece starts at null and writes an empty document.
    m_doc = htmlReadMemory(html.constData(), int(html.size()), "book.html", "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET);
    const xmlNode* root = m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
    m_head = const_cast<xmlNode*>(childElement(root, "head"));
    m_body = const_cast<xmlNode*>(childElement(root, "body"));
    // Piece 0 always exists, so a tree without page breaks has one piece.
    m_pieces.push_back(m_body ? m_body->children : nullptr);
    // With an empty pageBreak, the loop below is skipped, the length cut included, and the body
    // stays one piece.
    if (!m_body || pageBreak.isEmpty())
        return;
    // The parser may keep the element's prefix or drop it.
    const QString suffix = u':' + pageBreak;
    qsizetype text = 0;
    for (xmlNode* child = m_body->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const QString name = nameOf(child).toLower();
        if (name == pageBreak || name.endsWith(suffix)) {
            // A break that is the last child starts no piece.
            if (child->next)
                m_pieces.push_back(child->next);
            text = 0;
            continue;
        }
        // A long stretch without page breaks is cut too: one document of a whole book would be
        // laid out slowly, and past the limit of a content document not at all.
        if (text >= PieceText && m_pieces.back() != child) {
            m_pieces.push_back(child);
            text = 0;
        }
        text += textOf(child).size();
    }
}

HtmlTree::~HtmlTree() {
    // The node pointers in m_pieces, m_head and m_body die with the tree.
    if (m_doc)
        xmlFreeDoc(m_doc);
}

QStringList HtmlTree::idsOf(int piece) const {
    QStringList ids;
    // piece must be in [0, number of pieces). The next piece's first node ends this one.
    const xmlNode* end =
        size_t(piece + 1) < m_pieces.size() ? m_pieces[size_t(piece + 1)] : nullptr;
    for (const xmlNode* node = m_pieces[size_t(piece)]; node && node != end; node = node->next)
        collectIds(node, ids);
    return ids;
}

QByteArray HtmlTree::writePiece(int piece, const LinkMap& links, std::vector<Heading>& headings,
                                int& anchors) const {
    const xmlNode* title = childElement(m_head, "title");
    QStringList sheets;
    QString style;
    // Every piece repeats the head's title, its stylesheet links (rel containing "stylesheet",
    // href mapped) and its inline styles.
    for (const xmlNode* node = m_head ? m_head->children : nullptr; node; node = node->next) {
        if (isElement(node, "link") &&
            attribute(node, "rel").toLower().contains(QStringLiteral("stylesheet")))
            sheets << links(attribute(node, "href"));
        else if (isElement(node, "style"))
            style += XhtmlWriter::clean(textOf(node)) + u'\n';
    }
    XhtmlWriter out(title ? textOf(title) : QString(), {}, style, sheets);
    // The anchors counter is shared by reference, so passing one counter for all pieces keeps the
    // generated heading ids distinct across pieces.
    PieceWriter writer(out, links, headings, anchors);
    const xmlNode* end =
        size_t(piece + 1) < m_pieces.size() ? m_pieces[size_t(piece + 1)] : nullptr;
    writer.nodes(m_pieces[size_t(piece)], end);
    return out.finish();
}
