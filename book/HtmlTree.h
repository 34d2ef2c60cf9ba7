#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

/// An HTML document as libxml2's HTML parser reads it (forgiving, as browsers are), written out
/// as XHTML. Its body may be cut into pieces at page-break elements that stand directly in it
/// (and before one of its elements after about 100 KB of text without a page break), each
/// written as a document of its own.
class HtmlTree {
public:
    /// A heading written, for the table of contents.
    struct Heading {
        int level = 1; ///< 1 to 3: h1 to h3
        QString text;
        QString id; ///< the heading's own id, or one given to it
    };
    /// Gives the value written for a link (`href`) or a source (`src`).
    using LinkMap = std::function<QString(const QString& link)>;

    /// Parses `html`, UTF-8 text; `pageBreak`, when not empty, is the local name (in lower case)
    /// of the elements that cut the body into pieces.
    HtmlTree(const QByteArray& html, const QString& pageBreak = {});
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    /// How many pieces the body falls into (one without page breaks).
    int pieceCount() const { return int(m_pieces.size()); }
    /// The ids (and anchor names) of the elements in piece `piece`.
    QStringList idsOf(int piece) const;
    /// Piece `piece` as an XHTML document: the head's title, style sheets and styles, then the
    /// piece's part of the body; `links` maps every link and source. Headings of levels 1 to 3
    /// are appended to `headings`, those without an id given "heading-N" with `anchors` counted
    /// on. Scripts, forms and elements or attributes XML cannot name are left out.
    QByteArray writePiece(int piece, const LinkMap& links, std::vector<Heading>& headings,
                          int& anchors) const;

private:
    _xmlDoc* m_doc = nullptr;
    _xmlNode* m_head = nullptr;
    _xmlNode* m_body = nullptr;
    /// The first child of the body each piece begins with (null for an empty body).
    std::vector<_xmlNode*> m_pieces;
    QString m_pageBreak;
};
