#pragma once

#include "protocol/ContentResolver.h"
#include "viewer/OperationGuard.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class Book;
class DocumentPresenter;
class DocumentPrinter;
class HtmlView;
class PageCache;
class PageNavigator;
class Paginator;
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

    /// Pages the book just opened and shows its first page. A table remembered for the same
    /// book content, view size, zoom and text size is taken instead of measuring; a measured
    /// table is remembered for the next time.
    void showOpenedBook();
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
    /// Shows page `index`; see PageNavigator::GoToPage.
    void GoToPage(int index);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createProtocols();
    /// Fills the page table for the view as it is now, from the cache or by measuring.
    void fillPageTable();
    /// Pages the book again when the view's size has changed, keeping the reader's place.
    void viewResized();
    /// The cache key of the book `bookFingerprint` in the view as it is now; empty when the
    /// fingerprint is.
    QByteArray pageCacheKey(const QByteArray& bookFingerprint) const;
    /// Fills the page table from the cache; false when nothing trustworthy is remembered.
    bool takeCachedTable(const QByteArray& key);
    void measureTable();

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
};
