#include "viewer/BookViewer.h"

#include "book/Book.h"
#include "book/Pagination.h"
#include "protocol/BookUrlScheme.h"
#include "protocol/ImageFitter.h"
#include "protocol/InternetProtocol.h"
#include "util/Ascii.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/HtmlView.h"
#include "viewer/PageCache.h"
#include "viewer/PageNavigator.h"
#include "viewer/Paginator.h"
#include "viewer/PagingRun.h"
#include "viewer/TextSearch.h"
#include "viewer/Zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <functional>

namespace {

/// Holds the busy cursor and keeps the viewer from painting the documents being measured.
class BusyPanel {
public:
    explicit BusyPanel(QWidget* panel) : FPanel(panel) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FPanel->setUpdatesEnabled(false);
    }
    ~BusyPanel() {
        FPanel->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget* FPanel;
};

// Documents are always measured at the middle text size.
constexpr int PagingTextSize = 2;

// Pages that measure in the background, each laid out by a process of its own: more than two
// gain little and cost memory.
constexpr int MaxMeasurers = 2;

qint64 monotonicNow() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

} // namespace

BookViewer::BookViewer(Book& book, QLineEdit& pageBox, QWidget* parent)
    : QWidget(parent), FBook(book), FResolver(book) {
    setObjectName(QStringLiteral("pnlViewer"));
    // An own profile that keeps nothing on disk: books leave no traces in a cache.
    FProfile = new QWebEngineProfile(this);
    installBookSchemes(FProfile);
    createProtocols();

    FView = new HtmlView(FProfile, this);
    FView->setObjectName(QStringLiteral("wb"));
    scbViewer = new QScrollBar(Qt::Vertical, this);
    scbViewer->setObjectName(QStringLiteral("scbViewer"));
    scbViewer->setRange(1, 50);
    scbViewer->setPageStep(1);
    scbViewer->setValue(1);
    scbViewer->setFixedWidth(18);
    scbViewer->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FView, 1);
    layout->addWidget(scbViewer);

    FPresenter = new DocumentPresenter(
        FView, [this] { return FAnchorSource ? FAnchorSource() : QString(); }, this);
    FPrinter = new DocumentPrinter(FView, this);
    FPaginator = std::make_unique<Paginator>(FBook, *FView, *FPresenter);
    FNavigator = std::make_unique<PageNavigator>(FBook, *FView, *FPresenter, pageBox, *scbViewer);
    FSearch = std::make_unique<TextSearch>(FBook, *FView, *FPresenter, *FNavigator);

    // A view that changes its size for good is paged again for the new size.
    FResizeTimer.setSingleShot(true);
    FResizeTimer.setInterval(400);
    connect(&FResizeTimer, &QTimer::timeout, this, &BookViewer::viewResized);
    FView->installEventFilter(this);

    // Until a book is open the view shows the placeholder page.
    FView->Navigate2(QStringLiteral("epub:blank"));

    // The bar turns pages when a move of it ends: a click, or the release of the dragged thumb.
    connect(scbViewer, &QScrollBar::sliderReleased, this, [this] { GoToPage(scbViewer->value()); });
    connect(scbViewer, &QScrollBar::valueChanged, this, [this](int value) {
        if (!scbViewer->isSliderDown())
            GoToPage(value);
    });
}

BookViewer::~BookViewer() {
    FGuard.clear();
    FPending.reset();
    delete FRun;
    FRun = nullptr;
    // Pages must go before the profile they were made with.
    FMeasurers.clear();
    FAlonePaginator.reset();
    delete FAloneView;
    FAloneView = nullptr;
    delete FView;
    FView = nullptr;
}

void BookViewer::createProtocols() {
    FResolver.setImageFitter([this](const QString& name, QByteArray& data) {
        return FView && FitImageToViewer(name, data, FView->height());
    });
    auto make = [this](const QString& scheme) {
        auto* protocol = new TInternetProtocol(this);
        protocol->SetProtocol(scheme);
        protocol->OnRequestStream =
            std::bind_front(&ContentResolver::HandleRequestStream, &FResolver);
        protocol->SetActive(true);
        return protocol;
    };
    FUrlHandler = make(QStringLiteral("about"));
    FHttpHandler = make(QStringLiteral("http"));
    FepubHandler = make(QStringLiteral("epub"));
}

void BookViewer::setAnchorSource(std::function<QString()> source) {
    FAnchorSource = std::move(source);
}

void BookViewer::setProgressReporter(std::function<void(const QString&)> reporter) {
    FProgress = std::move(reporter);
}

void BookViewer::showOpenedBook() {
    FTableCompletedAt = 0;
    FFirstPageShownAt = 0;
    QByteArray key;
    if (beginTable(key))
        FNavigator->GoToPage(1);
    else
        showFirstDocumentThenCount(key);
    if (FFirstPageShownAt == 0)
        FFirstPageShownAt = monotonicNow();
    emit pageChanged();
}

bool BookViewer::beginTable(QByteArray& key) {
    stopCounting();
    FPending.reset();
    FPlaceToShow.reset();
    key = currentCacheKey();
    FPagedSize = FView->size();
    FLastTableCached = takeCachedTable(key);
    if (!FLastTableCached && !FSequential)
        return false;
    if (!FLastTableCached)
        measureTable(key);
    tableCompleted();
    return true;
}

bool BookViewer::isCounting() const {
    return FRun && FRun->isRunning();
}

QByteArray BookViewer::currentCacheKey() const {
    return FUseCache ? pageCacheKey(PageCache::bookFingerprint(FBook.FCurrBook)) : QByteArray();
}

void BookViewer::showFirstDocumentThenCount(const QByteArray& key) {
    FBook.FPages.clear();
    FBook.FPageCount = 0;
    const QStringList urls = PagingDocuments(FBook);
    FPaginator->SetBrowserTextSize(PagingTextSize);
    if (!urls.isEmpty()) {
        // The first document is measured where it is shown: page 1 needs nothing else.
        const quint64 generation = FBook.FGeneration;
        const DocumentMeasure m = FPaginator->measureDocument(urls.first());
        if (FBook.FGeneration != generation)
            return;
        AppendMeasuredDocument(FBook, urls.first(), m);
    }
    // Page 1 is shown before the count starts, marked as a count still growing.
    const QStringList rest = urls.mid(1);
    FNavigator->setCounting(!rest.isEmpty());
    if (FBook.FPageCount > 0) {
        FNavigator->GoToPage(1);
        FFirstPageShownAt = monotonicNow();
    }
    startCounting(rest, int(urls.size() - rest.size()), key);
    if (FBook.FPageCount == 0)
        GoToPage(1); // the first document has no page: page 1 comes with a later one
}

void BookViewer::startCounting(const QStringList& urls, int measuredBefore, const QByteArray& key) {
    FRunKey = key;
    FRunOffset = measuredBefore;
    if (urls.isEmpty()) {
        countingFinished();
        return;
    }
    if (FMeasurers.empty()) {
        const int cores = std::clamp(QThread::idealThreadCount(), 1, MaxMeasurers);
        for (int i = 0; i < cores; ++i)
            FMeasurers.push_back(std::make_unique<FrameMeasurer>(FProfile));
    }
    QList<FrameMeasurer*> measurers;
    for (const auto& measurer : FMeasurers) {
        measurer->setFrameSize(FView->size());
        measurers << measurer.get();
    }
    FRun = new PagingRun(
        FBook, measurers, [this](const QString& url) { return measureAlone(url); }, urls, this);
    connect(FRun, &PagingRun::grown, this, &BookViewer::tableGrown);
    connect(FRun, &PagingRun::finished, this, &BookViewer::countingFinished);
    connect(FRun, &PagingRun::failed, this, [this](const QString& message) {
        stopCounting();
        tableCompleted();
        emit countingFailed(message);
    });
    FNavigator->setCounting(true);
    updateScrollRange();
    FNavigator->showPageNumber();
    FRun->start();
}

void BookViewer::stopCounting() {
    if (FRun) {
        FRun->stop();
        FRun->deleteLater();
        FRun = nullptr;
    }
    FNavigator->setCounting(false);
}

void BookViewer::tableGrown() {
    updateScrollRange();
    FNavigator->showPageNumber();
    if (FProgress && FRun)
        FProgress(tr("Counting pages: %1 of %2 documents")
                      .arg(FRunOffset + FRun->measured())
                      .arg(FRunOffset + FRun->total()));
    emit pageChanged();
    QTimer::singleShot(0, this, &BookViewer::runPendingStep);
}

void BookViewer::countingFinished() {
    // Only a complete run is worth remembering; it was measured for the view size of its key.
    if (!FRunKey.isEmpty()) {
        if (!FPageCache)
            FPageCache = std::make_unique<PageCache>();
        FPageCache->save(FRunKey, FBook.FPages);
    }
    stopCounting();
    tableCompleted();
    emit pageChanged();
    QTimer::singleShot(0, this, &BookViewer::runPendingStep);
    QTimer::singleShot(0, this, &BookViewer::releaseMeasurers);
}

void BookViewer::releaseMeasurers() {
    // Each measuring page keeps a process of the engine; reading needs none of them.
    FGuard.whenIdle(QStringLiteral("release"), [this] {
        if (isCounting())
            return;
        FMeasurers.clear();
        FAlonePaginator.reset();
        delete FAloneView;
        FAloneView = nullptr;
    });
}

void BookViewer::tableCompleted() {
    FTableCompletedAt = monotonicNow();
    updateScrollRange();
    FNavigator->showPageNumber();
    if (FProgress)
        FProgress(QString());
}

void BookViewer::updateScrollRange() {
    if (FBook.FPageCount > 0) {
        // A shorter range moves the bar, which must not turn a page by itself.
        const QSignalBlocker quiet(scbViewer);
        scbViewer->setMaximum(FBook.FPageCount);
    }
}

DocumentMeasure BookViewer::measureAlone(const QString& url) {
    const OperationGuard::Scope running(FGuard);
    if (!FAloneView) {
        FAloneView = new HtmlView(FProfile);
        FAloneView->setAttribute(Qt::WA_DontShowOnScreen);
        auto* presenter = new DocumentPresenter(FAloneView, {}, FAloneView);
        FAlonePaginator = std::make_unique<Paginator>(FBook, *FAloneView, *presenter);
        FAlonePaginator->SetBrowserTextSize(PagingTextSize);
    }
    FAloneView->resize(FMeasurers.empty() ? FView->size() : FMeasurers.front()->frameSize());
    FAloneView->show();
    return FAlonePaginator->measureDocument(url);
}

bool BookViewer::documentCounted(const QString& url) const {
    return !isCounting() || FRun->hasMeasured(url);
}

void BookViewer::whenCounted(std::function<bool()> ready, std::function<void()> action) {
    if (!isCounting() || ready()) {
        FPending.reset();
        action();
        return;
    }
    FPending = PendingStep{std::move(ready), std::move(action)};
}

void BookViewer::runPendingStep() {
    if (!FPending || (isCounting() && !FPending->ready()))
        return;
    std::function<void()> action = std::move(FPending->action);
    FPending.reset();
    FGuard.whenIdle(QStringLiteral("page"), action);
}

void BookViewer::viewResized() {
    if (FBook.FCurrBook.isEmpty() || FView->size() == FPagedSize)
        return;
    if (FBook.FPageCount == 0 && !isCounting())
        return;
    FGuard.whenIdle(QStringLiteral("resize"), [this] {
        if (FBook.FCurrBook.isEmpty() || FView->size() == FPagedSize)
            return;
        const OperationGuard::Scope running(FGuard);
        // Pages are one view high: a view of another size needs another table. The text at
        // the top of the view stays in view.
        QString documentUrl;
        double fraction = 0;
        const bool placed = currentPlace(documentUrl, fraction);
        QByteArray key;
        if (!beginTable(key)) {
            FBook.FPages.clear();
            FBook.FPageCount = 0;
            startCounting(PagingDocuments(FBook), 0, key);
        }
        FBook.FCurrPage = 0;
        if (placed)
            showPlace(documentUrl, fraction);
        else
            GoToPage(1);
        FNavigator->showPageNumber();
        emit pageChanged();
    });
}

QByteArray BookViewer::pageCacheKey(const QByteArray& bookFingerprint) const {
    return PageCache::keyOf(bookFingerprint, FView->size(), FPresenter->FZoom, PagingTextSize);
}

bool BookViewer::takeCachedTable(const QByteArray& key) {
    if (key.isEmpty())
        return false;
    if (!FPageCache)
        FPageCache = std::make_unique<PageCache>();
    // Every row is checked against the book's documents: build their set once.
    QSet<QString> documents;
    for (const auto& entry : FBook.FItems)
        documents.insert(Ascii::lower(PageUrl(*entry)));
    const auto isDocument = [&documents](const QString& url) {
        return documents.contains(Ascii::lower(url));
    };
    std::optional<std::vector<TPageInfo>> pages = FPageCache->load(key, isDocument);
    if (!pages)
        return false;
    FBook.FPages = std::move(*pages);
    FBook.FPageCount = int32_t(FBook.FPages.size());
    // The view is left as a measuring run leaves it.
    FPaginator->SetBrowserTextSize(PagingTextSize);
    return true;
}

void BookViewer::measureTable(const QByteArray& key) {
    const quint64 generation = FBook.FGeneration;
    {
        const BusyPanel busy(this);
        FPaginator->PaginateBook([this](int measured, int total) {
            if (FProgress)
                FProgress(tr("Counting pages: %1 of %2 documents").arg(measured).arg(total));
        });
    }
    // Only a complete run in an unchanged view is worth remembering.
    if (!key.isEmpty() && FBook.FGeneration == generation && currentCacheKey() == key)
        FPageCache->save(key, FBook.FPages);
}

bool BookViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView && event->type() == QEvent::Resize)
        FResizeTimer.start();
    return QWidget::eventFilter(watched, event);
}

bool BookViewer::currentPlace(QString& documentUrl, double& fraction) {
    if (FBook.FCurrPage == 0 && FPlaceToShow) {
        // The place is not counted yet; the view has not moved from it.
        documentUrl = FPlaceToShow->first;
        fraction = FPlaceToShow->second;
        return true;
    }
    if (FBook.FCurrPage < 1 || FBook.FCurrPage > FBook.FPageCount || !FView->HasDocument())
        return false;
    documentUrl = FBook.FPages[size_t(FBook.FCurrPage - 1)].href;
    const int height = FView->contentHeight();
    fraction = height > 0 ? qBound(0.0, double(FView->scrollTop()) / height, 1.0) : 0.0;
    return true;
}

void BookViewer::showPlace(const QString& documentUrl, double fraction) {
    if (!documentCounted(documentUrl)) {
        // Its pages are not counted yet: the page number follows once they are.
        FBook.FCurrPage = 0;
        FNavigator->showPageNumber();
        FPlaceToShow = std::make_pair(documentUrl, fraction);
        whenCounted([this, documentUrl] { return documentCounted(documentUrl); },
                    [this, documentUrl, fraction] { showPlace(documentUrl, fraction); });
        return;
    }
    FPlaceToShow.reset();
    const auto& pages = FBook.FPages;
    const auto first = std::find_if(pages.begin(), pages.end(), [&](const auto& row) {
        return Ascii::equalsIgnoreCase(row.href, documentUrl);
    });
    if (first == pages.end())
        return;
    // Rows are only ever appended while pages are shown: indexes stay valid, iterators do not.
    const size_t firstIndex = size_t(first - pages.begin());
    const OperationGuard::Scope running(FGuard);
    FNavigator->GoToPage(first->Page);
    // The place is found again in the document as it is laid out now.
    const int y = int(fraction * FView->contentHeight());
    const int height = FView->viewHeight();
    const QString href = pages[firstIndex].href;
    int page = pages[firstIndex].Page;
    for (size_t i = firstIndex; i < pages.size() && pages[i].href == href; ++i) {
        if ((pages[i].RelPage - 1) * height <= y)
            page = pages[i].Page;
    }
    FNavigator->GoToPage(page);
    emit pageChanged();
}

void BookViewer::GoToPage(int index) {
    const auto go = [this, index] {
        FGuard.whenIdle(QStringLiteral("page"), [this, index] {
            const OperationGuard::Scope running(FGuard);
            FNavigator->GoToPage(index);
            emit pageChanged();
        });
    };
    // The newest request for a page wins over one still waiting for its page to be counted.
    whenCounted([this, index] { return index <= FBook.FPageCount; }, go);
}

void BookViewer::turnPage(int delta) {
    if (FBook.FCurrPage == 0 && FPending) {
        // The page shown is not counted yet: the turn follows once it is.
        std::function<void()> before = std::move(FPending->action);
        FPending->action = [this, before, delta] {
            before();
            GoToPage(FBook.FCurrPage + delta);
        };
        return;
    }
    GoToPage(FBook.FCurrPage + delta);
}

void BookViewer::goToLastPage() {
    whenCounted([] { return false; }, [this] { GoToPage(FBook.FPageCount); });
}

void BookViewer::tvTOCChanging(bool nowNode, const THRef* now, const THRef* before) {
    if (FSearching) {
        FNavigator->tvTOCChanging(nowNode, now, before);
        return;
    }
    const quint64 generation = FBook.FGeneration;
    const auto select = [=, this](const THRef* shownBefore) {
        FGuard.whenIdle(QStringLiteral("toc"), [=, this] {
            if (FBook.FGeneration != generation)
                return; // another book was opened meanwhile: its entries are not these
            const OperationGuard::Scope running(FGuard);
            FNavigator->tvTOCChanging(nowNode, now, shownBefore);
            emit pageChanged();
        });
    };
    const QString url = now ? QStringLiteral("epub://local/") + now->filename : QString();
    if (url.isEmpty() || documentCounted(url)) {
        FPending.reset();
        select(before);
        return;
    }
    // An entry whose document is not counted yet is shown once it is, with its page number.
    // Entries chosen meanwhile may have been skipped: the document is loaded whatever was
    // chosen before.
    whenCounted([this, url] { return documentCounted(url); }, [select] { select(nullptr); });
}

bool BookViewer::findNext(QTreeWidget& tree) {
    if (FGuard.isBusy())
        return false; // the window puts a search off until the running operation has ended
    const OperationGuard::Scope running(FGuard);
    const QScopedValueRollback searching(FSearching, true);
    const bool found =
        FSearch->FindNext(tree, [&tree](QTreeWidgetItem* node) { tree.setCurrentItem(node); });
    if (found && isCounting()) {
        // Found in a document not counted yet: its page number follows once it is.
        const QString shown = FView->page()->url().toString(QUrl::RemoveFragment);
        if (!documentCounted(shown)) {
            FBook.FCurrPage = 0;
            FNavigator->showPageNumber();
            whenCounted([this, shown] { return documentCounted(shown); },
                        [this, shown] {
                            const OperationGuard::Scope running(FGuard);
                            FNavigator->syncPageFromScroll(shown, true);
                            emit pageChanged();
                        });
        }
    }
    emit pageChanged();
    return found;
}

void BookViewer::zoomIn() {
    FPresenter->ApplyZoom(ZoomInFactor, FBook.BookIsOpen());
}

void BookViewer::zoomOut() {
    FPresenter->ApplyZoom(ZoomOutFactor, FBook.BookIsOpen());
}

bool BookViewer::canZoomIn() const {
    return ZoomInEnabled(FPresenter->FZoom);
}

bool BookViewer::canZoomOut() const {
    return ZoomOutEnabled(FPresenter->FZoom);
}

void BookViewer::copy() {
    FView->Copy();
}

void BookViewer::print() {
    FPrinter->PrintDocument();
}
