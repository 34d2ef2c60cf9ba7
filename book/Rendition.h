#pragma once

#include <QDomNode>
#include <QHash>
#include <QString>
#include <vector>

class ReadingOrder;

/// Where a page laid out at a fixed size stands when two pages are shown side by side.
enum class PageSpread {
    Auto,   ///< wherever the next free half is
    Left,   ///< on the left half
    Right,  ///< on the right half
    Center, ///< alone, in the middle of the view
};

/// The way the pages of a book follow one another.
enum class PageProgression {
    Default, ///< the book does not say: left to right
    LeftToRight,
    RightToLeft, ///< the next page is to the left, as in Arabic, Hebrew or Japanese books
};

/// How one document of the book is presented.
struct DocumentRendition {
    /// True for a document laid out at a size of its own as exactly one page (a page of a
    /// picture book, a comic or a magazine), false for one that flows into the reader's pages.
    bool fixedLayout = false;
    PageSpread spread = PageSpread::Auto;

    bool operator==(const DocumentRendition&) const = default;
};

/// How the book wants its documents presented: whether they flow into pages or each is one page
/// of a fixed size, where such pages stand in a spread, and which way pages turn. Read from the
/// package document: the metadata gives the book's layout, each spine item may give its own.
class Rendition {
public:
    void clear();
    /// Reads the package's `metadata` and `spine` elements.
    void read(const QDomNode& metadata, const QDomNode& spine);
    /// Ties the spine items to the documents of `order`, which was built from the same spine.
    void assign(const ReadingOrder& order);

    PageProgression progression() const { return m_progression; }
    bool isRightToLeft() const { return m_progression == PageProgression::RightToLeft; }
    /// True when the metadata says the book's documents are laid out at a fixed size.
    bool isFixedByDefault() const { return m_fixedByDefault; }
    /// True when any document of the reading order is laid out at a fixed size.
    bool hasFixedLayout() const { return m_fixedDocuments > 0; }
    /// The presentation of the spine item at `index` (in spine order, as Book::spine()).
    DocumentRendition spineItem(int index) const;
    /// The presentation of the document of the page URL `url`, whatever its fragment, escapes
    /// and ASCII letter case; a document not in the reading order takes the book's own.
    DocumentRendition of(const QString& url) const;
    /// The documents of the reading order laid out at a fixed size, by documentKey().
    QHash<QString, DocumentRendition> fixedDocuments() const;

    /// The name `--info` and the window give the direction: "ltr", "rtl" or "default".
    static QString progressionName(PageProgression progression);

private:
    PageProgression m_progression = PageProgression::Default;
    bool m_fixedByDefault = false;
    /// Per spine item, in spine order.
    std::vector<DocumentRendition> m_spineItems;
    /// The documents of the reading order, by documentKey().
    QHash<QString, DocumentRendition> m_byDocument;
    int m_fixedDocuments = 0;
};
