#include "viewer/BookViewer.h"

#include "book/Book.h"
#include "book/BookSearch.h"
#include "book/BookUrls.h"
#include "book/Pagination.h"
#include "protocol/BookUrlScheme.h"
#include "protocol/ImageFitter.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/NotePopup.h"
#include "viewer/PageCounter.h"
#include "viewer/PageNavigator.h"
#include "viewer/Paginator.h"
#include "viewer/PaintTrace.h"
#include "viewer/TextPlacer.h"
#include "viewer/TextSearch.h"
#include "viewer/Zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(pagesLog, "pagolin.pages")

// A renderer that stops again and again is started again this often in a minute at most.
constexpr int MaxRestartsPerMinute = 3;
constexpr qint64 MinuteMs = 60 * 1000;

qint64 monotonicNow() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

} // namespace

BookViewer::BookViewer(Book& book, QWidget* parent)
    : QWidget(parent), m_book(book), m_resolver(book) {
    setObjectName(QStringLiteral("viewerPanel"));
    // An own profile that keeps nothing on disk: books leave no traces in a cache.
    m_profile = new QWebEngineProfile(this);
    fitImagesToPages();
    installBookSchemes(m_profile, m_resolver);

    m_view = new HtmlView(m_profile, this);
    m_view->setObjectName(QStringLiteral("bookView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    PaintTrace::watchPaints(m_view->webView());

    m_presenter = new DocumentPresenter(m_view, this);
    m_printer = new DocumentPrinter(m_view, this);
    // A link to a note shows the note beside it instead of leaving the page.
    LayoutScripts::installLinks(m_view->page()->scripts());
    connect(m_view, &HtmlView::scriptMessage, this, &BookViewer::scriptMessage);
    m_navigator = new PageNavigator(*m_view, *m_presenter, this);
    m_paginator = std::make_unique<Paginator>(m_book, *m_view, *m_navigator, *m_presenter);
    m_counter = std::make_unique<PageCounter>(m_book, m_pages, m_profile);
    m_bookSearch = std::make_unique<BookSearch>(m_book);
    m_search = std::make_unique<TextSearch>(*this, *m_bookSearch);
    m_placer = std::make_unique<TextPlacer>(m_pages, m_profile);
    // The hits get their pages once their documents are counted.
    connect(m_bookSearch.get(), &BookSearch::hitsInserted, this, &BookViewer::placeSearchHits);
    connect(&m_pages, &PageTable::changed, this, &BookViewer::placeSearchHits);
    // Places found for a complete table are remembered with it for the next open.
    connect(m_placer.get(), &TextPlacer::batchDone, this, &BookViewer::textPlaced);
    connect(m_placer.get(), &TextPlacer::batchDone, this, [this] {
        if (!isCounting() && !m_placer->isBusy() && m_view->size() == m_pagedSize)
            m_counter->remember(m_counter->keyFor(m_pagedSize, m_geometry));
    });
    connect(m_counter.get(), &PageCounter::grown, this, &BookViewer::countGrown);
    connect(m_counter.get(), &PageCounter::finished, this, &BookViewer::countFinished);
    connect(m_counter.get(), &PageCounter::failed, this, [this](const QString& message) {
        endBusyCursor();
        tableCompleted();
        emit pageChanged();
        emit countingFailed(message);
        noteSettled();
    });
    connect(&m_pages, &PageTable::changed, this, &BookViewer::pageChanged);
    // Every document shown is a check of the count: the view pages it as the count did.
    connect(m_presenter, &DocumentPresenter::documentPresented, this,
            &BookViewer::documentPresented);
    connect(&m_pages, &PageTable::changed, this, &BookViewer::checkShownPages);
    connect(m_view, &HtmlView::rendererEnded, this, &BookViewer::rendererEnded);
    // A document the reader did not ask for through the viewer: a link followed in the book.
    connect(m_view, &HtmlView::documentComplete, this, [this] {
        if (!m_navigator->isLoading())
            followLink();
    });
    connect(m_navigator, &PageNavigator::idle, this, &BookViewer::noteSettled);
    connect(&m_pages, &PageTable::changed, this, &BookViewer::noteSettled);

    // A view that changes its size for good is paged again for the new size.
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(250);
    connect(&m_resizeTimer, &QTimer::timeout, this, &BookViewer::pageAgain);
    m_view->installEventFilter(this);

    // Until a book is open the view shows the placeholder page.
    m_view->navigate(PlaceholderUrl);
}

BookViewer::~BookViewer() {
    m_navigator->cancel();
    m_pending.reset();
    endBusyCursor();
    // Pages must go before the profile they were made with.
    m_placer.reset();
    m_counter.reset();
    delete m_view;
    m_view = nullptr;
    // The profile's scheme handler and interceptor read m_resolver, which goes before the
    // widget's children do.
    delete m_profile;
    m_profile = nullptr;
}

void BookViewer::fitImagesToPages() {
    // A picture is never taller than a page's text.
    m_resolver.setImageFitter([this](const QString& name, QByteArray& data) {
        // Pages laid out at a size of their own place their pictures by pixels: a picture
        // shrunk for the view would no longer fill its place. Such pages are scaled whole.
        if (m_book.rendition().hasFixedLayout())
            return false;
        const int height =
            m_geometry.isValid() ? m_geometry.textArea().height() : (m_view ? m_view->height() : 0);
        return height > 0 && fitImageToViewer(name, data, height);
    });
}

void BookViewer::setDocumentLoadLimitMs(int ms, int perMiBMs) {
    m_paginator->setLoadLimitMs(ms, perMiBMs);
    m_counter->setLoadLimitMs(ms, perMiBMs);
}

void BookViewer::setUseCache(bool use) {
    m_counter->setUseCache(use);
}

int BookViewer::lastShownPage() const {
    if (m_currentPage < 1 || m_geometry.pages < 2 || m_currentPage >= m_pages.count())
        return m_currentPage;
    if (isFixedPage(m_currentPage)) {
        const SpreadPlace place = spreadPlaceOf(m_currentPage);
        return std::max(m_currentPage, place.partner);
    }
    // The page beside it belongs to the same document, or the right half stays empty.
    return m_pages.row(m_currentPage + 1).relPage > 1 ? m_currentPage + 1 : m_currentPage;
}

int BookViewer::viewStart(int page) const {
    if (page < 1 || page > m_pages.count() || m_geometry.pages < 2)
        return page;
    if (isFixedPage(page))
        return spreadPlaceOf(page).first;
    // A document's first page always stands on the left.
    return (m_pages.row(page).relPage - 1) % 2 == 1 ? page - 1 : page;
}

bool BookViewer::isFixedPage(int page) const {
    return page >= 1 && page <= m_pages.count() &&
           m_book.rendition().of(m_pages.row(page).href).fixedLayout;
}

SpreadPlace BookViewer::spreadPlaceOf(int page) const {
    // Spreads pair the pages of a run of such pages from its start; the page after this one
    // may be its partner.
    int first = page;
    while (first > 1 && isFixedPage(first - 1))
        --first;
    const int last = isFixedPage(page + 1) ? page + 1 : page;
    std::vector<PageSpread> spreads;
    for (int p = first; p <= last; ++p)
        spreads.push_back(m_book.rendition().of(m_pages.row(p).href).spread);
    SpreadPlace place = pairSpreads(spreads, isRightToLeft())[size_t(page - first)];
    place.first += first;
    if (place.partner >= 0)
        place.partner += first;
    return place;
}

void BookViewer::spreadOf(int page, PageTarget& target) const {
    if (!isFixedPage(page))
        return;
    if (m_geometry.pages < 2) {
        target.spreadSide = QStringLiteral("center");
        return;
    }
    const SpreadPlace place = spreadPlaceOf(page);
    target.spreadSide = place.side == PageSpread::Left    ? QStringLiteral("left")
                        : place.side == PageSpread::Right ? QStringLiteral("right")
                                                          : QStringLiteral("center");
    if (place.partner > 0)
        target.spreadPartner = m_pages.row(place.partner).href;
}

bool BookViewer::isRightToLeft() const {
    return m_book.rendition().isRightToLeft();
}

int BookViewer::measuringPages() const {
    return m_counter->measuringPages();
}

bool BookViewer::isCounting() const {
    return m_countStarting || m_counter->isCounting();
}

bool BookViewer::isSettled() const {
    return !isCounting() && !m_pending && m_navigator->isIdle() && !m_placePending;
}

bool BookViewer::isShowing() const {
    return m_countStarting || !m_navigator->isIdle() || m_placePending ||
           (m_pending && m_currentPage == 0 && !m_uncountedPlace);
}

void BookViewer::noteSettled() {
    // Told once the events of the moment are handled: a step may start the next request.
    if (m_settledNoted)
        return;
    m_settledNoted = true;
    QTimer::singleShot(0, this, [this] {
        m_settledNoted = false;
        if (!isShowing())
            emit viewShown();
        if (isSettled())
            emit settled();
    });
}

void BookViewer::takeGeometry() {
    m_pagedSize = m_view->size();
    const PageGeometry before = m_geometry;
    m_geometry = m_layout.geometry(m_pagedSize);
    m_presenter->setGeometry(m_geometry);
    // The document shown is laid out again at once; those loaded later are laid out so.
    if (!(m_geometry == before))
        m_presenter->relayout();
}

void BookViewer::setCurrentPage(int page) {
    m_currentPage = page;
    if (page > 0)
        m_uncountedPlace.reset();
    emit pageChanged();
}

void BookViewer::showOpenedBook() {
    showOpenedBookAt(QString(), 0);
}

void BookViewer::showOpenedBookAt(const QString& documentUrl, double fraction) {
    // What the view was asked for the last book is not shown.
    m_navigator->cancel();
    // Every book's documents have the same URLs. The view would take the last book's document
    // for this one's, and a process of the engine keeps the style sheets, pictures and fonts it
    // has loaded by URL: the view and the measuring pages would lay this book out with what
    // they kept of the one before. Clearing the profile's cache also empties what its
    // processes keep in memory, so they can go on with the next book.
    if (m_viewHasShownBook) {
        m_view->forgetDocument();
        m_profile->clearHttpCache();
    }
    m_viewHasShownBook = true;
    m_tableCompletedAt = 0;
    m_firstPageShownAt = 0;
    m_currentPage = 0;
    m_pageLeft = 0;
    m_layoutPlace.reset();
    m_shownPlace.reset();
    m_placePending = false;
    m_viewTextPlaces.reset();
    m_search->reset();
    m_bookSearch->clear();
    m_presenter->setFixedDocuments(m_book.rendition().fixedDocuments().keys());
    m_layout.setRightToLeft(isRightToLeft());
    m_counter->bookOpened();
    takeBookLanguage();
    QByteArray key;
    const QStringList urls = pagingDocuments(m_book);
    const bool atPlace = !documentUrl.isEmpty() && !urls.isEmpty() &&
                         documentKey(documentUrl) != documentKey(urls.first());
    const auto show = [this, documentUrl, fraction] {
        if (documentUrl.isEmpty())
            goToPage(1);
        else
            showPlace(documentUrl, fraction);
    };
    if (beginTable(key)) {
        show();
    } else if (m_sequential) {
        // Every document is counted before anything is shown.
        countOneByOne(key);
        whenCounted([] { return false; }, show);
    } else if (atPlace) {
        // The place's page number follows once its document is counted.
        m_pages.clear();
        startCounting(urls, 0, key);
        showPlace(documentUrl, fraction);
    } else {
        // The place in the first document is shown once it is counted, in place of page 1.
        showFirstDocumentThenCount(key, documentUrl.isEmpty() ? std::function<void()>() : show);
    }
    emit pageChanged();
}

bool BookViewer::beginTable(QByteArray& key) {
    stopCounting();
    ++m_tables;
    m_pending.reset();
    m_uncountedPlace.reset();
    takeGeometry();
    m_placer->setGeometry(m_pagedSize, m_geometry);
    m_counter->forgetUnfinished();
    m_viewMismatches.clear();
    m_paginator->setBrowserTextSize(PagingTextSize);
    key = m_counter->keyFor(m_pagedSize, m_geometry);
    m_lastTableCached = m_counter->takeCached(key);
    PaintTrace::mark(m_lastTableCached ? "cached" : "uncached",
                     QStringLiteral("%1x%2").arg(m_pagedSize.width()).arg(m_pagedSize.height()));
    if (m_lastTableCached)
        tableCompleted();
    return m_lastTableCached;
}

void BookViewer::countOneByOne(const QByteArray& key) {
    m_pages.clear();
    m_oneByOneKey = key;
    if (!m_busyCursor) {
        m_busyCursor = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_counter->startOneByOne(m_pagedSize, m_geometry);
    showProgress();
}

void BookViewer::endBusyCursor() {
    if (!m_busyCursor)
        return;
    m_busyCursor = false;
    QApplication::restoreOverrideCursor();
}

void BookViewer::showFirstDocumentThenCount(const QByteArray& key,
                                            std::function<void()> showFirst) {
    m_pages.clear();
    // The table is incomplete from here on, though its count starts only with page 1 shown.
    m_countStarting = true;
    const QStringList urls = pagingDocuments(m_book);
    if (urls.isEmpty()) {
        m_countStarting = false;
        startCounting({}, 0, key);
        return;
    }
    const quint64 table = m_tables;
    // The first document is counted where it is shown: page 1 needs nothing else.
    m_paginator->measureDocument(
        urls.first(),
        [=, this](const DocumentMeasure& m) {
            if (table != m_tables)
                return;
            if (m.unfinished)
                m_counter->noteUnfinished(urls.first());
            appendMeasuredDocument(m_pages, urls.first(), m, m_geometry.pageWidth);
            const auto count = [=, this] {
                if (table != m_tables)
                    return;
                m_countStarting = false; // a count that ends at once finds the table complete
                startCounting(urls.mid(1), 1, key);
            };
            if (m_pages.count() == 0) {
                count();
                goToPage(1); // the first document has no page: page 1 comes with a later one
                return;
            }
            // Page 1 goes before the count, whose measuring pages would share the processor with
            // it; but a page of its own size stands in a spread with the next document's page,
            // which the count gives at once.
            const auto show = [this, showFirst] {
                if (showFirst)
                    showFirst();
                else
                    showPageNow(1);
            };
            if (isFixedPage(1)) {
                count();
                show();
                return;
            }
            show();
            m_navigator->whenIdle(count);
        },
        [this, urls, key, table] {
            // The reader asked for another page first: the whole book is counted in the background.
            if (table != m_tables)
                return;
            m_countStarting = false;
            m_pages.clear();
            startCounting(urls, 0, key);
        });
}

void BookViewer::startCounting(const QStringList& urls, int countedBefore, const QByteArray& key) {
    m_counter->start(urls, countedBefore, key, m_pagedSize, m_geometry);
    if (isCounting())
        showProgress();
    emit pageChanged();
}

void BookViewer::showProgress() {
    emit countingProgress(tr("Counting pages: %1 of %2 documents")
                              .arg(m_counter->measured())
                              .arg(m_counter->total()));
}

QStringList BookViewer::unfinishedDocuments() const {
    return m_counter->unfinished();
}

void BookViewer::stopCounting() {
    m_counter->stop();
    m_countStarting = false;
    endBusyCursor();
}

void BookViewer::countGrown() {
    showProgress();
    emit pageChanged();
    QTimer::singleShot(0, this, &BookViewer::runPendingStep);
}

void BookViewer::countFinished() {
    if (m_busyCursor) {
        // Counted one by one: the table is worth remembering for a view that kept its size.
        endBusyCursor();
        if (m_view->size() == m_pagedSize)
            m_counter->remember(m_oneByOneKey);
    }
    tableCompleted();
    emit pageChanged();
    QTimer::singleShot(0, this, &BookViewer::runPendingStep);
    noteSettled();
}

void BookViewer::tableCompleted() {
    m_tableCompletedAt = monotonicNow();
    PaintTrace::mark("table", QString::number(m_pages.count()));
    emit countingProgress(QString());
    // A table completed before the book's first page is shown (one remembered from an earlier
    // open) waits for that page: the open reads the text once the page is there.
    if (m_firstPageShownAt != 0)
        m_bookSearch->readAhead();
}

void BookViewer::whenCounted(std::function<bool()> ready, std::function<void()> action) {
    if (!isCounting() || ready()) {
        m_pending.reset();
        action();
        return;
    }
    m_pending = PendingStep{std::move(ready), std::move(action)};
}

void BookViewer::runPendingStep() {
    if (!m_pending || (isCounting() && !m_pending->ready()))
        return;
    std::function<void()> action = std::move(m_pending->action);
    m_pending.reset();
    action();
    noteSettled();
}

void BookViewer::documentPresented() {
    m_uncheckedDocument =
        isBookDocumentUrl(m_view->locationUrl()) ? m_navigator->shownDocument() : QString();
    checkShownPages();
}

void BookViewer::checkShownPages() {
    if (m_uncheckedDocument.isEmpty())
        return;
    const QString url = m_uncheckedDocument;
    const int counted = m_pages.pageCountOf(url);
    if (counted == 0)
        return; // not counted yet (or not in the reading order): compared once it is
    m_uncheckedDocument.clear();
    // The presenter counted the pages as it laid the document out: no script runs here.
    const int shown = m_presenter->shownPageCount();
    if (shown == counted || !pagesComparable(url))
        return;
    const QString href = m_pages.row(m_pages.firstPageOf(url)).href;
    if (m_viewMismatches.contains(href))
        return;
    m_viewMismatches << href;
    qCWarning(pagesLog, "%s has %d pages in the view but %d in the page table", qPrintable(href),
              shown, counted);
}

bool BookViewer::pagesComparable(const QString& url) const {
    if (!m_presenter->m_loaded || m_presenter->shownPageCount() == 0 || !m_navigator->shows(url))
        return false;
    // A view whose size or pages changed lays out for a table still to come.
    if (!(m_presenter->geometry() == m_geometry) || m_view->size() != m_pagedSize)
        return false;
    // Such documents stand in the table as one page each without being measured.
    if (m_book.rendition().of(url).fixedLayout)
        return false;
    const QString key = documentKey(url);
    return std::none_of(
        m_counter->unfinished().cbegin(), m_counter->unfinished().cend(),
        [&key](const QString& unfinished) { return documentKey(unfinished) == key; });
}

void BookViewer::rendererEnded() {
    if (!mayRestartRenderer()) {
        // The document is gone; the reader's next page loads it, as a new page of the view.
        PageTarget placeholder;
        placeholder.documentUrl = PlaceholderUrl;
        placeholder.by = PageTarget::By::Nothing;
        m_navigator->show(placeholder);
        emit rendererRestarted(tr("The page's renderer stopped again; the page was not reloaded. "
                                  "Turn the page or open the book again to go on reading."));
        return;
    }
    // A document being loaded for the reader comes in a process of its own.
    if (!m_navigator->isLoading()) {
        // The place is the page shown: the document laid out again in the same pages has the
        // same columns. The dead page cannot be asked for the place of its text.
        PageTarget target = shownPageTarget();
        if (!target.documentUrl.isEmpty()) {
            target.reload = true;
            const quint64 generation = m_book.generation();
            m_navigator->show(target, [this, generation](const PageNavigator::Shown&) {
                emit rendererRestarted(tr("The page's renderer stopped; the page was reloaded."));
                // A new renderer may lay the document out before it has the view's size, which
                // leaves the page turned back to the first: it is turned once more when drawn.
                m_view->whenDrawn([this, generation] {
                    if (m_book.generation() == generation && m_navigator->isIdle())
                        m_navigator->show(shownPageTarget());
                });
            });
            return;
        }
    }
    emit rendererRestarted(tr("The page's renderer stopped; the page was reloaded."));
}

PageTarget BookViewer::shownPageTarget() const {
    PageTarget target;
    if (shownPosition(target.documentUrl, target.index) && m_currentPage > 0)
        spreadOf(m_currentPage, target);
    return target;
}

bool BookViewer::mayRestartRenderer() {
    const qint64 now = monotonicNow();
    m_rendererRestarts.removeIf([now](qint64 at) { return now - at >= MinuteMs; });
    if (m_rendererRestarts.size() >= MaxRestartsPerMinute)
        return false;
    m_rendererRestarts << now;
    return true;
}

bool BookViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize)
        m_resizeTimer.start();
    return QWidget::eventFilter(watched, event);
}

void BookViewer::describeShownPage(std::function<void(const ShownPage&)> done) {
    // After a page still being shown, not before it.
    m_navigator->whenIdle([this, done = std::move(done)] {
        ShownPage page;
        page.page = m_currentPage;
        int index = 0;
        if (!m_view->hasDocument() || !shownPosition(page.documentUrl, index))
            return;
        // Asked after what the page's showing asked of the view: its answers are in by then.
        m_navigator->placeOfPage(index, [this, page, done](double place) mutable {
            if (place < 0)
                return;
            page.place = place;
            // The page is found again by the text at its top, and the caption is that text.
            QString shown;
            int to = 0;
            const bool placed = shownText(shown, page.textPlace, to) &&
                                documentKey(shown) == documentKey(page.documentUrl);
            if (!placed)
                page.textPlace = -1;
            const QString script =
                placed
                    ? LayoutScripts::call(QStringLiteral("wordsAtTextPlace"), m_geometry,
                                          {QString::number(page.textPlace), QStringLiteral("12")})
                    : LayoutScripts::call(
                          QStringLiteral("wordsAtPlace"), m_geometry,
                          {QString::number(page.place, 'g', 12), QStringLiteral("12")});
            m_view->run(script, [page, done](const QVariant& words) mutable {
                page.words = words.toString();
                done(page);
            });
        });
    });
}

int BookViewer::estimatedPageOfPlace(const QString& documentUrl, double fraction) const {
    const int first = m_pages.firstPageOf(documentUrl);
    const int count = m_pages.pageCountOf(documentUrl);
    if (first == 0 || count == 0)
        return 0;
    // The place is the share of the text before it; a tiny step keeps a place that is the top
    // of a page from falling onto the page before through rounding.
    const int index = int(std::floor(std::clamp(fraction, 0.0, 1.0) * count + 1e-6));
    return first + std::min(count - 1, index);
}

void BookViewer::setReadTheme(ReadTheme theme) {
    m_presenter->setTheme(theme);
}

ReadTheme BookViewer::readTheme() const {
    return m_presenter->theme();
}

void BookViewer::setTextSettings(const TextSettings& text) {
    TextSettings wanted = text;
    wanted.language = m_layout.text().language;
    if (wanted == m_layout.text())
        return;
    m_layout.setText(wanted);
    pageAgain();
}

void BookViewer::takeBookLanguage() {
    // The package names the language as a tag ("en", "pt-BR"); anything else is not one.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    const QString language = m_book.language().trimmed();
    TextSettings text = m_layout.text();
    text.language = tag.match(language).hasMatch() ? language : QString();
    m_layout.setText(text);
}

void BookViewer::setPageDisplay(PageDisplay display) {
    if (display == m_layout.display())
        return;
    m_layout.setDisplay(display);
    pageAgain();
}

void BookViewer::pageAgain() {
    const PageGeometry wanted = m_layout.geometry(m_view->size());
    if (m_book.filePath().isEmpty() || (m_view->size() == m_pagedSize && wanted == m_geometry)) {
        if (m_book.filePath().isEmpty())
            takeGeometry();
        return;
    }
    // The text at the top of the page shown stays in view.
    if (!m_layoutPlace) {
        QString documentUrl;
        double fraction = 0;
        if (currentPlace(documentUrl, fraction))
            m_layoutPlace = std::make_pair(documentUrl, fraction);
    }
    const auto place = m_layoutPlace;
    const auto show = [this, place] {
        if (place)
            showPlace(place->first, place->second);
        else
            goToPage(1);
    };
    QByteArray key;
    const bool cached = beginTable(key);
    m_currentPage = 0;
    if (cached) {
        show();
    } else if (m_sequential) {
        countOneByOne(key);
        whenCounted([] { return false; }, show);
    } else {
        m_pages.clear();
        startCounting(pagingDocuments(m_book), 0, key);
        show();
    }
    // The place is kept through this change and the next ones until the reader moves.
    m_layoutPlace = place;
    emit pageChanged();
}

bool BookViewer::shownPosition(QString& documentUrl, int& index) const {
    if (m_currentPage >= 1 && m_currentPage <= m_pages.count()) {
        const PageInfo& row = m_pages.row(m_currentPage);
        documentUrl = row.href;
        index = row.relPage - 1;
        return true;
    }
    if (m_currentPage == 0 && m_uncountedPlace) {
        // The page number is not counted yet; the view shows the page.
        documentUrl = m_uncountedPlace->first;
        index = m_uncountedPlace->second;
        return true;
    }
    return false;
}

bool BookViewer::currentPlace(QString& documentUrl, double& fraction) const {
    int index = 0;
    if (!m_view->hasDocument() || !shownPosition(documentUrl, index))
        return false;
    if (m_shownPlace && m_shownPlace->index == index &&
        documentKey(m_shownPlace->documentUrl) == documentKey(documentUrl)) {
        fraction = m_shownPlace->fraction;
        return true;
    }
    // The page was asked for a moment ago and its place is not told yet: the share of the
    // document's pages before it comes close.
    const int pages = m_pages.pageCountOf(documentUrl) > 0 ? m_pages.pageCountOf(documentUrl)
                                                           : m_presenter->shownPageCount();
    if (pages <= 0)
        return false;
    fraction = std::clamp(double(index) / pages, 0.0, 1.0);
    return true;
}

void BookViewer::pageShown(const QString& documentUrl, int index) {
    if (m_firstPageShownAt == 0) {
        m_firstPageShownAt = monotonicNow();
        // The book's text is read on the search's thread meanwhile, so that a search needs no
        // document from the book file; a book being counted is read once the count is done, so
        // that the two do not share the processor and the memory.
        if (!isCounting())
            m_bookSearch->readAhead();
    }
    // The place at the top of the page is what a restart, a new layout or a bookmark keeps.
    const quint64 shown = ++m_pagesShown;
    m_placePending = true;
    m_navigator->placeOfPage(index, [this, documentUrl, index, shown](double fraction) {
        if (shown != m_pagesShown)
            return;
        m_placePending = false;
        if (fraction >= 0)
            m_shownPlace = ShownPlace{documentUrl, index, fraction};
        noteSettled();
    });
    // The places of the text of each page, for a search from the page shown, unless the page
    // table knows them.
    if (m_pages.hasTextPlaces(documentUrl) ||
        (m_viewTextPlaces && documentKey(m_viewTextPlaces->first) == documentKey(documentUrl)))
        return;
    m_viewTextPlaces.reset();
    m_navigator->textPlaces([this, documentUrl, shown](const std::vector<int>& places) {
        if (places.empty() || !m_navigator->shows(documentUrl))
            return;
        m_viewTextPlaces = std::make_pair(documentUrl, places);
        if (m_pages.pageCountOf(documentUrl) == int(places.size()))
            m_pages.setTextPlaces(documentUrl, places);
    });
}

void BookViewer::showPlace(const QString& documentUrl, double fraction) {
    PageTarget target = targetIn(documentUrl);
    target.by = PageTarget::By::Place;
    target.place = fraction;
    m_navigator->show(target, [this](const PageNavigator::Shown& shown) {
        documentPageShown(m_navigator->shownDocument(), shown.index);
        PaintTrace::mark("place");
    });
}

PageTarget BookViewer::targetIn(const QString& url) const {
    PageTarget target;
    target.documentUrl = QUrl(url).adjusted(QUrl::RemoveFragment).toString();
    // A page laid out at a size of its own is shown in its spread.
    const int page = m_pages.firstPageOf(target.documentUrl);
    if (page > 0 && isFixedPage(page) && m_counter->hasCounted(target.documentUrl))
        spreadOf(page, target);
    return target;
}

void BookViewer::showTextPlace(const QString& documentUrl, int place) {
    m_layoutPlace.reset();
    PageTarget target = targetIn(documentUrl);
    target.by = PageTarget::By::TextPlace;
    target.textPlace = place;
    m_navigator->show(target, [this](const PageNavigator::Shown& shown) {
        documentPageShown(m_navigator->shownDocument(), shown.index);
    });
}

void BookViewer::placeText(const QStringList& urls) {
    QStringList counted;
    for (const QString& url : urls)
        if (m_pages.firstPageOf(url) > 0 && !m_pages.hasTextPlaces(url))
            counted << url;
    if (!counted.isEmpty())
        m_placer->request(counted);
}

void BookViewer::documentPageShown(const QString& documentUrl, int start) {
    pageShown(documentUrl, start);
    const int first = m_pages.firstPageOf(documentUrl);
    if (m_counter->hasCounted(documentUrl) && first > 0) {
        // A page laid out at a size of its own stands in its spread, which may start with the
        // page before it.
        const int page =
            isFixedPage(first) ? viewStart(first) : m_pages.pageOf(documentUrl, start + 1);
        setCurrentPage(page);
        return;
    }
    // Its pages are not counted yet (or it is not in the reading order): the page number
    // follows once they are.
    if (m_currentPage > 0)
        m_pageLeft = m_currentPage;
    m_currentPage = 0;
    m_uncountedPlace = std::make_pair(documentUrl, start);
    emit pageChanged();
    if (!m_counter->hasCounted(documentUrl)) {
        whenCounted([this, documentUrl] { return m_counter->hasCounted(documentUrl); },
                    [this, documentUrl, start] {
                        if (m_uncountedPlace && m_navigator->shows(documentUrl))
                            setCurrentPage(m_pages.pageOf(documentUrl, start + 1));
                    });
    }
}

void BookViewer::followLink() {
    if (!isBookDocumentUrl(m_view->locationUrl()))
        return;
    m_layoutPlace.reset();
    // The engine scrolled to the link's target wherever it lay: show the whole page that holds
    // it, and its number.
    PageTarget target = targetIn(m_navigator->shownDocument());
    target.by = PageTarget::By::Element;
    target.element = QUrl(m_view->locationUrl()).fragment();
    m_navigator->show(target, [this](const PageNavigator::Shown& shown) {
        documentPageShown(m_navigator->shownDocument(), shown.index);
    });
}

void BookViewer::scriptMessage(const QString& message) {
    static const QString note = QStringLiteral("pagolin:note ");
    static const QString link = QStringLiteral("pagolin:link ");
    const QString kind = message.startsWith(note)   ? note
                         : message.startsWith(link) ? link
                                                    : QString();
    if (kind.isEmpty())
        return;
    const QJsonObject report = QJsonDocument::fromJson(message.mid(kind.size()).toUtf8()).object();
    if (kind == note)
        showNote(report);
    else
        followLinkTo(report.value(QStringLiteral("url")).toString());
}

void BookViewer::showNote(const QJsonObject& report) {
    const QRect link(report.value(QStringLiteral("left")).toInt(),
                     report.value(QStringLiteral("top")).toInt(),
                     report.value(QStringLiteral("width")).toInt(),
                     report.value(QStringLiteral("height")).toInt());
    if (!m_notePopup)
        m_notePopup = new NotePopup(this);
    m_notePopup->showNote(report.value(QStringLiteral("html")).toString(), link, m_view->webView());
    emit noteShown(report.value(QStringLiteral("text")).toString(), link);
}

void BookViewer::followLinkTo(const QString& url) {
    if (!isBookDocumentUrl(url))
        return;
    m_layoutPlace.reset();
    // The document is shown from its start and turned to the target's page: the engine does
    // not scroll to the target by itself, which would show part of two pages.
    PageTarget target = targetIn(url);
    target.by = PageTarget::By::Element;
    target.element = QUrl(url).fragment();
    m_navigator->show(target, [this](const PageNavigator::Shown& shown) {
        documentPageShown(m_navigator->shownDocument(), shown.index);
    });
}

void BookViewer::showPageNow(int index) {
    const int page = viewStart(index);
    if (page < 1 || page > m_pages.count() || page == m_currentPage)
        return;
    // Set at once: a turn asked for meanwhile counts from the page being reached.
    m_currentPage = page;
    m_uncountedPlace.reset();
    PageTarget target = targetIn(m_pages.row(page).href);
    target.index = m_pages.row(page).relPage - 1;
    spreadOf(page, target);
    const QString url = target.documentUrl;
    m_navigator->show(target, [this, page, url](const PageNavigator::Shown& shown) {
        pageShown(url, shown.index);
        PaintTrace::mark("page", QString::number(page));
    });
    emit pageChanged();
}

void BookViewer::goToPage(int index) {
    m_layoutPlace.reset();
    // The newest request for a page wins over one still waiting for its page to be counted.
    whenCounted([this, index] { return index <= m_pages.count(); },
                [this, index] { showPageNow(index); });
}

void BookViewer::turnPage(int direction) {
    PaintTrace::mark("turn", QString::number(direction));
    m_layoutPlace.reset();
    if (m_currentPage == 0 && m_pending) {
        // The page shown is not counted yet: the turn follows once it is.
        std::function<void()> before = std::move(m_pending->action);
        m_pending->action = [this, before, direction] {
            before();
            turnPage(direction);
        };
        return;
    }
    if (m_currentPage == 0 && m_uncountedPlace) {
        // A document outside the reading order: a turn goes back to the page left for it.
        goToPage(std::max(1, m_pageLeft));
        return;
    }
    goToPage(direction > 0 ? lastShownPage() + 1 : viewStart(m_currentPage - 1));
}

bool BookViewer::canTurnForward() const {
    if (m_currentPage == 0)
        return isCounting() || (m_uncountedPlace && !m_pages.isEmpty());
    return lastShownPage() < m_pages.count() || isCounting();
}

bool BookViewer::canTurnBack() const {
    if (m_currentPage == 0)
        return m_uncountedPlace && !m_pages.isEmpty();
    return m_currentPage > 1;
}

void BookViewer::goToLastPage() {
    whenCounted([] { return false; }, [this] { goToPage(m_pages.count()); });
}

void BookViewer::showTocEntry(bool nowNode, const BookEntry* now, const BookEntry*) {
    m_layoutPlace.reset();
    if (!now) {
        if (!nowNode) {
            m_pending.reset();
            PageTarget placeholder;
            placeholder.documentUrl = PlaceholderUrl;
            placeholder.by = PageTarget::By::Nothing;
            m_navigator->show(placeholder);
        }
        return;
    }
    // Only text is kept: the entry goes with its book.
    const QString url = documentUrlOf(*now);
    const QString anchor = now->anchor;
    const auto show = [this, url, anchor] {
        PageTarget target = targetIn(url);
        target.by = PageTarget::By::Element;
        target.element = anchor;
        m_navigator->show(target, [this, url](const PageNavigator::Shown& shown) {
            documentPageShown(url, shown.index);
        });
    };
    if (url.isEmpty() || m_counter->hasCounted(url)) {
        m_pending.reset();
        show();
        return;
    }
    // An entry whose document is not counted yet is shown once it is, with its page number.
    whenCounted([this, url] { return m_counter->hasCounted(url); }, show);
}

bool BookViewer::shownText(QString& documentUrl, int& from, int& to) const {
    int index = 0;
    if (!shownPosition(documentUrl, index) || !m_navigator->shows(documentUrl))
        return false;
    std::vector<int> places;
    const int first = m_pages.firstPageOf(documentUrl);
    if (first > 0 && m_pages.row(first).textPlace >= 0) {
        for (int page = first; page < first + m_pages.pageCountOf(documentUrl); ++page)
            places.push_back(m_pages.row(page).textPlace);
    } else if (m_viewTextPlaces &&
               documentKey(m_viewTextPlaces->first) == documentKey(documentUrl)) {
        // Not counted yet, or not placed: the view told.
        places = m_viewTextPlaces->second;
    }
    if (index >= int(places.size()))
        return false;
    from = places[size_t(index)];
    const size_t after = size_t(index + std::max(1, m_geometry.pages));
    to = after < places.size() ? places[after] : INT_MAX;
    return true;
}

bool BookViewer::isPlacingText() const {
    return m_placer->isBusy();
}

void BookViewer::placeSearchHits() {
    const std::vector<BookHit>& hits = m_bookSearch->hits();
    if (hits.empty())
        return;
    const std::vector<SearchDocument>& documents = m_bookSearch->documents();
    std::vector<bool> found(documents.size(), false);
    for (const BookHit& hit : hits)
        found[size_t(hit.document)] = true;
    int shown = 0;
    if (m_currentPage >= 1 && m_currentPage <= m_pages.count())
        shown = std::max(0, m_bookSearch->documentOf(m_pages.row(m_currentPage).href));
    QStringList urls;
    for (size_t i = 0; i < documents.size(); ++i) {
        const SearchDocument& document = documents[(size_t(shown) + i) % documents.size()];
        if (found[(size_t(shown) + i) % documents.size()] && document.paged &&
            m_pages.firstPageOf(document.url) > 0 && !m_pages.hasTextPlaces(document.url))
            urls << document.url;
    }
    if (!urls.isEmpty())
        m_placer->request(urls);
}

void BookViewer::showText(const QString& documentUrl, int place, int endPlace) {
    m_layoutPlace.reset();
    m_pending.reset(); // a page still waiting to be counted is no longer wanted
    PageTarget target = targetIn(documentUrl);
    target.by = PageTarget::By::Selection;
    target.textPlace = place;
    target.endPlace = endPlace;
    m_navigator->show(target, [this](const PageNavigator::Shown& shown) {
        documentPageShown(m_navigator->shownDocument(), shown.index);
        emit pageChanged();
    });
}

void BookViewer::clearSelection() {
    // After a hit still being shown, not before it.
    m_navigator->whenIdle([this] { m_view->clearSelection(); });
}

void BookViewer::zoomIn() {
    if (!m_book.isOpen() || !m_view->hasDocument())
        return;
    setZoom(zoomStep(zoom(), ZoomInFactor));
}

void BookViewer::zoomOut() {
    if (!m_book.isOpen() || !m_view->hasDocument())
        return;
    setZoom(zoomStep(zoom(), ZoomOutFactor));
}

void BookViewer::zoomReset() {
    setZoom(1.0f);
}

void BookViewer::setZoom(float zoom) {
    const float limited = zoomStep(zoom, 1.0f);
    if (double(limited) == m_layout.zoom())
        return;
    m_layout.setZoom(limited);
    pageAgain();
}

bool BookViewer::canZoomIn() const {
    return zoomInEnabled(zoom());
}

bool BookViewer::canZoomOut() const {
    return zoomOutEnabled(zoom());
}

void BookViewer::copy() {
    m_view->copy();
}

PrintStart BookViewer::print() {
    return m_printer->printDocument();
}

void BookViewer::printToPdf(const QString& path, std::function<void(bool)> done) {
    // Once the page asked for is shown: what is written is the document the reader sees.
    m_navigator->whenIdle(
        [this, path, done = std::move(done)] { m_view->printToPdf(path, std::move(done)); });
}
