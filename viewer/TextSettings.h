#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// The room left around the text of a page.
enum class PageMargins {
    Narrow,
    Normal,
    Wide,
};

/// Whether lines of text are set flush on both sides.
enum class Justification {
    Book, ///< as the book sets them
    On,   ///< text the book aligns to its start is justified
    Off,  ///< text the book justifies is aligned to its start
};

/// The reader's choices for the book's text: the font, the space between lines, the margins,
/// justification and hyphenation. Each default leaves the book as it is. Every choice except
/// the margins is applied by the layout script to the document's text; all of them move lines
/// and page breaks, so a page table holds for one set of them only.
struct TextSettings {
    /// "" keeps the book's own fonts; "serif" and "sans-serif" the desktop's fonts of that
    /// kind; anything else names a font family, which falls back to a serif font where it is
    /// not installed.
    QString font;
    /// The height of a line in ems; 0 keeps the book's own.
    double lineSpacing = 0;
    PageMargins margins = PageMargins::Normal;
    Justification justification = Justification::Book;
    /// Words are broken at line ends by the rules of the book's language.
    bool hyphenation = false;
    /// The book's language ("en", "fr-CA"), for documents that do not name their own; only
    /// hyphenation uses it.
    QString language;

    /// The line spacings the reader offers besides the book's own.
    static QList<double> lineSpacings() { return {1.2, 1.5, 1.8}; }

    /// The settings as the object the layout script takes.
    QString toScript() const;
    /// What of the settings changes the layout, for the cache's key.
    QByteArray key() const;

    /// The names kept in the settings file and back; unknown names read as the default.
    static QString marginsName(PageMargins margins);
    static PageMargins marginsFromName(const QString& name);
    static QString justificationName(Justification justification);
    static Justification justificationFromName(const QString& name);
    /// A line spacing read from the settings file: one of lineSpacings(), else 0.
    static double lineSpacingFromText(const QString& text);

    bool operator==(const TextSettings&) const = default;
};
