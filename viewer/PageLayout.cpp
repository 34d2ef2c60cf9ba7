#include "viewer/PageLayout.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace {

// How much of the normal margins each choice keeps, and how wide it lets a line grow.
double marginScale(PageMargins margins) {
    switch (margins) {
    case PageMargins::Narrow:
        return 0.5;
    case PageMargins::Wide:
        return 2.0;
    case PageMargins::Normal:
        break;
    }
    return 1.0;
}

double lineScale(PageMargins margins) {
    switch (margins) {
    case PageMargins::Narrow:
        return 1.25;
    case PageMargins::Wide:
        return 0.85;
    case PageMargins::Normal:
        break;
    }
    return 1.0;
}

// Margins grow with the page but stay between about one and four lines of text, and never
// take more than a quarter of a tiny view; narrow margins take half as much, wide ones twice.
int topMargin(int viewHeight, PageMargins margins) {
    const int normal = std::min(std::clamp(viewHeight / 25, 16, 64), viewHeight / 8);
    return std::min(int(normal * marginScale(margins)), viewHeight / 6);
}

int minimumSideMargin(int pageWidth, PageMargins margins = PageMargins::Normal) {
    const int normal = std::min(std::clamp(pageWidth / 20, 16, 80), pageWidth / 8);
    return std::min(int(normal * marginScale(margins)), pageWidth / 6);
}

// The widest readable text column of a page `pageWidth` wide at `zoom`.
int columnWidth(int pageWidth, double zoom, PageMargins margins) {
    const int readable = int(PageLayout::MaxColumnWidth * lineScale(margins) * std::max(zoom, 1.0));
    return std::max(1, std::min(pageWidth - 2 * minimumSideMargin(pageWidth, margins), readable));
}

} // namespace

QString PageGeometry::toScript() const {
    return QStringLiteral(
               "{pages:%1,pageWidth:%2,pageHeight:%3,column:%4,side:%5,top:%6,zoom:%7,rtl:%8,"
               "text:%9}")
        .arg(pages)
        .arg(pageWidth)
        .arg(pageHeight)
        .arg(column)
        .arg(side)
        .arg(top)
        .arg(zoom, 0, 'g', 7)
        .arg(rightToLeft ? u"true"_qs : u"false"_qs)
        .arg(text.toScript());
}

QByteArray PageGeometry::key() const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(pages) << qint32(pageWidth) << qint32(pageHeight) << qint32(column)
        << qint32(side) << qint32(top) << qint64(qRound64(zoom * 10000)) << rightToLeft
        << text.key();
    return data;
}

int PageLayout::pagesPerView(QSize viewSize) const {
    switch (m_display) {
    case PageDisplay::Single:
        return 1;
    case PageDisplay::Double:
        return 2;
    case PageDisplay::Automatic:
        break;
    }
    // Two pages only where each keeps a readable column and the view is landscape.
    const int half = viewSize.width() / 2;
    return viewSize.width() > viewSize.height() &&
                   half - 2 * minimumSideMargin(half) >= MinDoubleColumn
               ? 2
               : 1;
}

PageGeometry PageLayout::geometry(QSize viewSize) const {
    PageGeometry g;
    if (viewSize.width() <= 0 || viewSize.height() <= 0)
        return g;
    g.pages = pagesPerView(viewSize);
    g.pageWidth = viewSize.width() / g.pages;
    g.pageHeight = viewSize.height();
    g.zoom = m_zoom;
    g.text = m_text;
    g.column = columnWidth(g.pageWidth, m_zoom, m_text.margins);
    g.rightToLeft = m_rightToLeft;
    g.side = (g.pageWidth - g.column) / 2;
    // Whole pixels: the column takes what the halving leaves over.
    g.column = g.pageWidth - 2 * g.side;
    g.top = topMargin(viewSize.height(), m_text.margins);
    return g;
}

QString PageLayout::displayName(PageDisplay display) {
    switch (display) {
    case PageDisplay::Single:
        return QStringLiteral("single");
    case PageDisplay::Double:
        return QStringLiteral("double");
    case PageDisplay::Automatic:
        break;
    }
    return QStringLiteral("automatic");
}

PageDisplay PageLayout::displayFromName(const QString& name) {
    if (name == QStringLiteral("single"))
        return PageDisplay::Single;
    if (name == QStringLiteral("double"))
        return PageDisplay::Double;
    return PageDisplay::Automatic;
}
