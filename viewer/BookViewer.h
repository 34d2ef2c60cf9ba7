#pragma once

#include "protocol/ContentResolver.h"
#include "viewer/OperationGuard.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Book;
class DocumentPresenter;
class DocumentPrinter;
class FrameMeasurer;
class HtmlView;
class PageCache;
class PageNavigator;
class Paginator;
class PagingRun;
struct DocumentMeasure;
class QLineEdit;
class QScrollBar;
class QTreeWidget;
class QWebEngineProfile;
class TextSearch;
class THRef;
class TInternetProtocol;

/// The viewer panel: the web view that shows the book, with its scroll bar of pages, and
/// everything that serves, pages and turns the book in it. The window owns it and drives it
/// with its commands.
class BookViewer : public QWidget {
    Q_OBJECT
public:
    /// `book` and `pageBox` must outlive the viewer.
    BookViewer(Book& book, QLineEdit& pageBox, QWidget* parent = nullptr);
    ~BookViewer() override;

    HtmlView* view() const { return FView; }
    QScrollBar* scrollBar() const { return scbViewer; }
    DocumentPresenter& presenter() const { return *FPresenter; }
    OperationGuard& guard() { return FGuard; }

    /// Supplies the anchor of the table-of-contents entry selected.
    void setAnchorSource(std::function<QString()> source);
    /// Receives progress texts while the book is paged (an empty text when done).
    void setProgressReporter(std::function<void(const QString&)> reporter);

    /// Shows the first page of the book just opened and pages it. A table remembered for the
    /// same book content, view size, zoom and text size is taken instead of measuring.
    /// Otherwise only the first document is measured before page 1 is shown; the rest of the
    /// book is counted in the background (see isCounting()) and the finished table is
    /// remembered for the next time.
    void showOpenedBook();
    /// True while the rest of the book is being counted: the page table holds the pages known
    /// so far and grows.
    bool isCounting() const;
    /// Measures every document one after another before page 1 is shown, the reference way,
    /// instead of counting in the background.
    void setSequential(bool sequential) { FSequential = sequential; }
    /// When the page table was last completed, on the clock of firstPageShownAt(); 0 before.
    qint64 tableCompletedAt() const { return FTableCompletedAt; }
    /// True when the last showOpenedBook() took the page table from the cache.
    bool lastTableCached() const { return FLastTableCached; }
    /// Turns the cache of page tables on (the default) or off for reading and writing.
    void setUseCache(bool use) { FUseCache = use; }
    /// When the last showOpenedBook() had shown page 1: the monotonic clock's reading, as
    /// QElapsedTimer::msecsSinceReference() gives it. 0 before any book was shown.
    qint64 firstPageShownAt() const { return FFirstPageShownAt; }
    /// The document shown and the place in it, as a fraction of the document's height; false
    /// when no page is shown.
    bool currentPlace(QString& documentUrl, double& fraction);
    /// Shows the page that holds the place `fraction` of the document `documentUrl`.
    void showPlace(const QString& documentUrl, double fraction);
    /// Shows page `index`; see PageNavigator::GoToPage. A page not counted yet is shown as soon
    /// as it is. The newest request for a page wins.
    void GoToPage(int index);
    /// Turns `delta` pages from the page shown.
    void turnPage(int delta);
    /// Shows the last page, once the book is counted.
    void goToLastPage();
    void tvTOCChanging(bool nowNode, const THRef* now, const THRef* before);

    /// Finds the book's find text from the entry selected in `tree` onwards; see TextSearch.
    /// Returns true when it was found.
    bool findNext(QTreeWidget& tree);

    void zoomIn();
    void zoomOut();
    bool canZoomIn() const;
    bool canZoomOut() const;
    void copy();
    void print();

signals:
    /// The page shown or the page count changed.
    void pageChanged();
    /// Counting the book failed; the pages counted so far stay.
    void countingFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createProtocols();
    /// The cache key of the open book in the view as it is now (empty when not cached).
    QByteArray currentCacheKey() const;
    /// Shows the first document at once and counts the rest in the background.
    void showFirstDocumentThenCount(const QByteArray& key);
    /// Starts a table for the view as it is now: ends a count and the steps waiting for it, and
    /// takes the table from the cache or, one by one, measures it. False when neither was done
    /// and the table is to be counted; `key` is the table's cache key either way.
    bool beginTable(QByteArray& key);
    /// Starts counting `urls` in the background, after `measuredBefore` documents already in the
    /// table; the finished table is saved under `key`.
    void startCounting(const QStringList& urls, int measuredBefore, const QByteArray& key);
    void stopCounting();
    void tableGrown();
    void countingFinished();
    /// The table is complete: the scroll bar, the page box and the progress show it.
    void tableCompleted();
    /// Frees the pages that measured the book once it is counted.
    void releaseMeasurers();
    /// Measures one document the one-by-one way in a view of its own that is never shown.
    DocumentMeasure measureAlone(const QString& url);
    /// True when `url`'s pages are in the table, or it is not among the documents counted.
    bool documentCounted(const QString& url) const;
    /// Runs `action` once `ready` holds or counting has ended; replaces an earlier step.
    void whenCounted(std::function<bool()> ready, std::function<void()> action);
    void runPendingStep();
    void updateScrollRange();
    /// Pages the book again when the view's size has changed, keeping the reader's place.
    void viewResized();
    /// The cache key of the book `bookFingerprint` in the view as it is now; empty when the
    /// fingerprint is.
    QByteArray pageCacheKey(const QByteArray& bookFingerprint) const;
    /// Fills the page table from the cache; false when nothing trustworthy is remembered.
    bool takeCachedTable(const QByteArray& key);
    void measureTable(const QByteArray& key);

    Book& FBook;
    QWebEngineProfile* FProfile = nullptr;
    ContentResolver FResolver;
    TInternetProtocol* FUrlHandler = nullptr;
    TInternetProtocol* FHttpHandler = nullptr;
    TInternetProtocol* FepubHandler = nullptr;
    HtmlView* FView = nullptr;
    QScrollBar* scbViewer = nullptr;
    DocumentPresenter* FPresenter = nullptr;
    DocumentPrinter* FPrinter = nullptr;
    std::unique_ptr<Paginator> FPaginator;
    std::unique_ptr<PageNavigator> FNavigator;
    std::unique_ptr<TextSearch> FSearch;
    /// True while the search itself selects entries: their documents are shown at once.
    bool FSearching = false;
    std::function<QString()> FAnchorSource;
    std::function<void(const QString&)> FProgress;
    OperationGuard FGuard;
    std::unique_ptr<PageCache> FPageCache;
    bool FUseCache = true;
    bool FLastTableCached = false;
    qint64 FFirstPageShownAt = 0;
    QSize FPagedSize;
    QTimer FResizeTimer;

    bool FSequential = false;
    /// The pages that measure in the background, one per processor core (at most two).
    std::vector<std::unique_ptr<FrameMeasurer>> FMeasurers;
    PagingRun* FRun = nullptr;
    QByteArray FRunKey;
    /// Pages counted before the run started (the first document's).
    int FRunOffset = 0;
    qint64 FTableCompletedAt = 0;
    /// The view and the way documents are measured alone, made when first needed.
    HtmlView* FAloneView = nullptr;
    std::unique_ptr<Paginator> FAlonePaginator;
    /// A step that waits for pages not counted yet.
    struct PendingStep {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    std::optional<PendingStep> FPending;
    /// While the place to return to is not counted yet: that place.
    std::optional<std::pair<QString, double>> FPlaceToShow;
};
