#pragma once

#include "viewer/TextSettings.h"

#include <QByteArray>
#include <QSize>
#include <QString>

/// How many pages the view shows side by side.
enum class PageDisplay {
    Automatic, ///< two when the view is wide enough for two readable columns, else one
    Single,
    Double,
};

/// The pages of a view of a given size: a page is one column of the document, with margins on
/// all four sides and a text column no wider than a readable line.
struct PageGeometry {
    int pages = 1;      ///< pages side by side in the view
    int pageWidth = 0;  ///< width of one page, margins included
    int pageHeight = 0; ///< height of one page, margins included: the view's height
    int column = 0;     ///< width of the text column
    int side = 0;       ///< margin left and right of the text column
    int top = 0;        ///< margin above and below the text
    double zoom = 1.0;  ///< zoom of the document's text
    TextSettings text;  ///< font, line spacing and the like of the document's text
    /// Pages follow one another from right to left: of two side by side, the earlier is on
    /// the right.
    bool rightToLeft = false;

    bool isValid() const { return pageWidth > 0 && pageHeight > 0 && column > 0; }
    /// The size of a page's text area.
    QSize textArea() const { return {column, pageHeight - 2 * top}; }
    /// The geometry as the object the layout script takes.
    QString toScript() const;
    /// What of the geometry changes the page table, for the cache's key.
    QByteArray key() const;

    bool operator==(const PageGeometry&) const = default;
};

/// The reader's choices that shape pages: page display, zoom and the text settings. Turns them
/// and a view size into the pages' geometry.
class PageLayout {
public:
    /// A readable line: at most about 40 em of the default text size (about 70 characters).
    static constexpr int MaxColumnWidth = 640;
    /// The narrowest text column Automatic puts two of side by side.
    static constexpr int MinDoubleColumn = 420;

    PageDisplay display() const { return m_display; }
    void setDisplay(PageDisplay display) { m_display = display; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    const TextSettings& text() const { return m_text; }
    void setText(const TextSettings& text) { m_text = text; }
    /// The open book's pages turn from right to left.
    bool isRightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rightToLeft) { m_rightToLeft = rightToLeft; }

    /// The pages of a view of `viewSize`.
    PageGeometry geometry(QSize viewSize) const;
    /// Pages side by side in a view of `viewSize`.
    int pagesPerView(QSize viewSize) const;

    /// The setting's name as stored ("automatic", "single", "double") and back; unknown names
    /// read as Automatic.
    static QString displayName(PageDisplay display);
    static PageDisplay displayFromName(const QString& name);

private:
    PageDisplay m_display = PageDisplay::Automatic;
    double m_zoom = 1.0;
    TextSettings m_text;
    bool m_rightToLeft = false;
};
