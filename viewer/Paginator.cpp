#include "viewer/Paginator.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "protocol/ContentResolver.h"
#include "util/Ascii.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/PageNavigator.h"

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

std::vector<int> textPlacesFromScript(const QVariantList& list, int pageCount) {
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

Paginator::Paginator(Book& book, HtmlView& view, PageNavigator& navigator,
                     DocumentPresenter& presenter)
    : m_book(book), m_view(view), m_navigator(navigator), m_presenter(presenter) {}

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

void Paginator::measureDocument(const QString& url, Measured done, std::function<void()> dropped) {
    if (m_book.rendition().of(url).fixedLayout) {
        done(fixedLayoutMeasure());
        return;
    }
    PageTarget target;
    target.documentUrl = url;
    target.by = PageTarget::By::Nothing;
    target.loadLimitMs = loadLimitMs(url);
    target.dropped = std::move(dropped);
    m_navigator.show(target, [this, done = std::move(done)](const PageNavigator::Shown& shown) {
        DocumentMeasure m;
        if (!shown.loaded) {
            // Whatever it does, a document that never finishes must not hold up the count, and
            // what it shows can still be read.
            m.unfinished = true;
            m.hasDocument = true;
            m.pageCount = 1;
            done(m);
            return;
        }
        // Laid out once more: a document shown already may have been laid out for other pages
        // since, and the answer of that layout may still be on its way.
        m_presenter.relayout([this, done] {
            DocumentMeasure m;
            m.pageCount = m_presenter.shownPageCount();
            m.hasDocument = m.pageCount > 0;
            done(m);
        });
    });
}

/// A count of the whole book under way.
struct Paginator::BookRun {
    PageTable* table = nullptr;
    Progress progress;
    std::function<void(const QStringList&)> done;
    QStringList urls;
    QStringList unfinished;
    quint64 generation = 0;
    int next = 0;
};

void Paginator::paginateBook(PageTable& table, const Progress& progress,
                             std::function<void(const QStringList&)> done) {
    auto run = std::make_shared<BookRun>();
    run->table = &table;
    run->progress = progress;
    run->done = std::move(done);
    run->urls = pagingDocuments(m_book);
    run->generation = m_book.generation();
    table.clear();
    setBrowserTextSize(2);
    measureNext(run);
}

void Paginator::measureNext(const std::shared_ptr<BookRun>& run) {
    // Pages laid out at a size of their own are known without the view: taken one after
    // another here, not one call deeper each.
    while (run->next < run->urls.size() &&
           m_book.rendition().of(run->urls.at(run->next)).fixedLayout) {
        appendMeasuredDocument(*run->table, run->urls.at(run->next), fixedLayoutMeasure(),
                               m_presenter.geometry().pageWidth);
        ++run->next;
        if (run->progress)
            run->progress(run->next, int(run->urls.size()));
    }
    if (run->next >= run->urls.size()) {
        run->done(run->unfinished);
        return;
    }
    const QString url = run->urls.at(run->next);
    measureDocument(url, [this, run, url](const DocumentMeasure& m) {
        if (m_book.generation() != run->generation)
            return;
        if (m.unfinished)
            run->unfinished << url;
        appendMeasuredDocument(*run->table, url, m, m_presenter.geometry().pageWidth);
        ++run->next;
        if (run->progress)
            run->progress(run->next, int(run->urls.size()));
        measureNext(run);
    });
}
