#include "viewer/Paginator.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "protocol/ContentResolver.h"
#include "util/Ascii.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentWait.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineSettings>

QStringList pagingDocuments(const Book& book) {
    return readingOrderUrls(book);
}

void appendMeasuredDocument(PageTable& table, const QString& url, const DocumentMeasure& m,
                            int pitch) {
    table.appendDocument(url, m.hasDocument ? m.pageCount : 0, pitch, m.textPlaces);
}

std::vector<int> TextPlacesOfPages(HtmlView& view, const PageGeometry& geometry, int pageCount) {
    const QVariantList list =
        view.evaluate(LayoutScripts::call(QStringLiteral("textPlaces"), geometry,
                                          {QString::number(pageCount)}))
            .toList();
    return TextPlacesFromScript(list, pageCount);
}

std::vector<int> TextPlacesFromScript(const QVariantList& list, int pageCount) {
    std::vector<int> places;
    if (list.size() != pageCount)
        return places;
    for (const QVariant& value : list) {
        bool ok = false;
        const int place = value.toInt(&ok);
        if (!ok || place < 0 || (!places.empty() && place < places.back()))
            return {};
        places.push_back(place);
    }
    return places;
}

Paginator::Paginator(Book& book, HtmlView& view, DocumentPresenter& presenter)
    : m_book(book), m_view(view), m_presenter(presenter) {}

void Paginator::setBrowserTextSize(int level) {
    // Level 2 of five is the middle text size: documents at their own size. Documents that do
    // not name their character set are read as UTF-8.
    m_view.page()->setZoomFactor(1.0 + 0.25 * (level - 2));
    m_view.page()->settings()->setDefaultTextEncoding(QStringLiteral("UTF-8"));
}

int Paginator::loadLimitMs(const QString& url) const {
    const qint64 size = std::max<qint64>(0, ContentResolver(m_book).declaredSizeOf(url));
    const qint64 allowance = size * m_loadLimitPerMiBMs / (1024 * 1024);
    return int(std::min<qint64>(m_loadLimitMs + allowance, std::numeric_limits<int>::max()));
}

DocumentMeasure Paginator::measureDocument(const QString& url) {
    if (m_book.rendition().of(url).fixedLayout)
        return FixedLayoutMeasure();
    DocumentMeasure m;
    m_view.Navigate2(url);
    if (!WaitForDocument(m_view, m_presenter, loadLimitMs(url))) {
        // Whatever it does, a document that never finishes must not hold up the count, and
        // what it shows can still be read.
        m.unfinished = true;
        m.hasDocument = true;
        m.pageCount = 1;
        return m;
    }
    // Presenting the document laid it out in pages and counted them.
    m.pageCount = m_presenter.shownPageCount();
    m.hasDocument = m.pageCount > 0;
    return m;
}

QStringList Paginator::paginateBook(PageTable& table, const Progress& progress) {
    QStringList unfinished;
    table.clear();
    const quint64 generation = m_book.generation();
    const QStringList urls = pagingDocuments(m_book);
    setBrowserTextSize(2);
    int measured = 0;
    for (const QString& url : urls) {
        const DocumentMeasure m = measureDocument(url);
        if (m_book.generation() != generation)
            return unfinished;
        if (m.unfinished)
            unfinished << url;
        appendMeasuredDocument(table, url, m, m_presenter.geometry().pageWidth);
        if (progress)
            progress(++measured, int(urls.size()));
    }
    return unfinished;
}
