#include "viewer/BookViewer.h"

#include "book/Book.h"
#include "book/Pagination.h"
#include "protocol/BookUrlScheme.h"
#include "protocol/ImageFitter.h"
#include "protocol/InternetProtocol.h"
#include "util/Ascii.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/HtmlView.h"
#include "viewer/PageCache.h"
#include "viewer/PageNavigator.h"
#include "viewer/Paginator.h"
#include "viewer/TextSearch.h"
#include "viewer/Zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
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
    // The page must go before the profile it was made with.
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
    fillPageTable();
    FNavigator->GoToPage(1);
    QElapsedTimer clock;
    clock.start();
    FFirstPageShownAt = clock.msecsSinceReference();
    emit pageChanged();
}

void BookViewer::fillPageTable() {
    const QByteArray book = FUseCache ? PageCache::bookFingerprint(FBook.FCurrBook) : QByteArray();
    const QByteArray key = pageCacheKey(book);
    FPagedSize = FView->size();
    FLastTableCached = takeCachedTable(key);
    if (!FLastTableCached) {
        const quint64 generation = FBook.FGeneration;
        measureTable();
        // Only a complete run in an unchanged view is worth remembering.
        if (!key.isEmpty() && FBook.FGeneration == generation && pageCacheKey(book) == key)
            FPageCache->save(key, FBook.FPages);
    }
    if (FBook.FPageCount > 0) {
        // A shorter range moves the bar, which must not turn a page by itself.
        const QSignalBlocker quiet(scbViewer);
        scbViewer->setMaximum(FBook.FPageCount);
    }
}

void BookViewer::viewResized() {
    if (FBook.FCurrBook.isEmpty() || FBook.FPageCount == 0 || FView->size() == FPagedSize)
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
        fillPageTable();
        FBook.FCurrPage = 0;
        if (placed)
            showPlace(documentUrl, fraction);
        else
            FNavigator->GoToPage(1);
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

void BookViewer::measureTable() {
    {
        const BusyPanel busy(this);
        FPaginator->PaginateBook([this](int measured, int total) {
            if (FProgress)
                FProgress(tr("Counting pages: %1 of %2 documents").arg(measured).arg(total));
        });
    }
    if (FProgress)
        FProgress(QString());
}

bool BookViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView && event->type() == QEvent::Resize)
        FResizeTimer.start();
    return QWidget::eventFilter(watched, event);
}

bool BookViewer::currentPlace(QString& documentUrl, double& fraction) {
    if (FBook.FCurrPage < 1 || FBook.FCurrPage > FBook.FPageCount || !FView->HasDocument())
        return false;
    documentUrl = FBook.FPages[size_t(FBook.FCurrPage - 1)].href;
    const int height = FView->contentHeight();
    fraction = height > 0 ? qBound(0.0, double(FView->scrollTop()) / height, 1.0) : 0.0;
    return true;
}

void BookViewer::showPlace(const QString& documentUrl, double fraction) {
    const auto first = std::find_if(FBook.FPages.begin(), FBook.FPages.end(), [&](const auto& row) {
        return Ascii::equalsIgnoreCase(row.href, documentUrl);
    });
    if (first == FBook.FPages.end())
        return;
    const OperationGuard::Scope running(FGuard);
    FNavigator->GoToPage(first->Page);
    // The place is found again in the document as it is laid out now.
    const int y = int(fraction * FView->contentHeight());
    const int height = FView->viewHeight();
    int page = first->Page;
    for (auto row = first; row != FBook.FPages.end() && row->href == first->href; ++row) {
        if ((row->RelPage - 1) * height <= y)
            page = row->Page;
    }
    FNavigator->GoToPage(page);
    emit pageChanged();
}

void BookViewer::GoToPage(int index) {
    FGuard.whenIdle(QStringLiteral("page"), [this, index] {
        const OperationGuard::Scope running(FGuard);
        FNavigator->GoToPage(index);
        emit pageChanged();
    });
}

void BookViewer::tvTOCChanging(bool nowNode, const THRef* now, const THRef* before) {
    if (FSearching) {
        FNavigator->tvTOCChanging(nowNode, now, before);
        return;
    }
    const quint64 generation = FBook.FGeneration;
    FGuard.whenIdle(QStringLiteral("toc"), [=, this] {
        if (FBook.FGeneration != generation)
            return; // another book was opened meanwhile: its entries are not these
        const OperationGuard::Scope running(FGuard);
        FNavigator->tvTOCChanging(nowNode, now, before);
        emit pageChanged();
    });
}

bool BookViewer::findNext(QTreeWidget& tree) {
    if (FGuard.isBusy())
        return false; // the window puts a search off until the running operation has ended
    const OperationGuard::Scope running(FGuard);
    const QScopedValueRollback searching(FSearching, true);
    const bool found =
        FSearch->FindNext(tree, [&tree](QTreeWidgetItem* node) { tree.setCurrentItem(node); });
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
