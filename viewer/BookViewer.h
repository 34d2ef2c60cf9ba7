#pragma once

#include "book/PageTable.h"
#include "book/Spreads.h"
#include "protocol/ContentResolver.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/PageLayout.h"
#include "viewer/PageNavigator.h"
#include "viewer/ReadMode.h"
#include "viewer/TextSettings.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Book;
class BookSearch;
class DocumentPresenter;
class HtmlView;
class NotePopup;
class QJsonObject;
class PageCounter;
class Paginator;
class QWebEngineProfile;
class TextPlacer;
class TextSearch;
struct BookEntry;

/// The reading area: the web view that shows the book page by page, and everything that serves,
/// lays out, counts and turns the book in it. It owns the page table and the page shown; the
/// window drives it with its commands and follows its signals (it never touches the window).
///
/// A page is one column of a document laid out in columns one page wide and high; the view shows
/// one page, or two side by side. The page shown is the first (left) page of the view.
class BookViewer : public QWidget {
    Q_OBJECT
public:
    /// `book` must outlive the viewer.
    explicit BookViewer(Book& book, QWidget* parent = nullptr);
    ~BookViewer() override;

    HtmlView* view() const { return m_view; }
    DocumentPresenter& presenter() const { return *m_presenter; }
    /// What shows pages in the view; idle once what was asked is shown.
    PageNavigator& navigator() const { return *m_navigator; }
    const PageTable& pageTable() const { return m_pages; }

    /// The page shown (the left one of two), from 1; 0 when none is, or while the page shown
    /// is not counted yet.
    int currentPage() const { return m_currentPage; }
    /// The last page the view shows: the current one, or the one beside it.
    int lastShownPage() const;
    int pageCount() const { return m_pages.count(); }
    /// True while the rest of the book is being counted: the page table holds the pages known
    /// so far and grows.
    bool isCounting() const;
    /// The pages kept for counting, each with a process of the engine.
    int measuringPages() const;
    /// True when the book is counted and nothing waits to be shown: the view shows what was
    /// asked last and no step waits for pages; settled() tells when it becomes so.
    bool isSettled() const;
    /// True while a page asked for is not shown yet: the first page of a book being opened (all
    /// of the book first when counted one by one), or a page, place, link or hit asked for.
    bool isShowing() const;
    /// The geometry of the pages in the view as it is now.
    const PageGeometry& geometry() const { return m_geometry; }

    PageDisplay pageDisplay() const { return m_layout.display(); }
    /// Shows one page, two, or as many as the view has room for; the book is counted again
    /// (from the cache when known) and the place kept.
    void setPageDisplay(PageDisplay display);

    /// Shows the first page of the book just opened and pages it. A table remembered for the
    /// same book content and pages is taken instead of counting. Otherwise only the first
    /// document is counted before page 1 is shown; the rest of the book is counted in the
    /// background and the finished table is remembered for the next time.
    void showOpenedBook();
    /// Like showOpenedBook(), but shows the page that holds the place `fraction` of the document
    /// `documentUrl` (where the reader left the book) instead of page 1, without showing page 1
    /// first.
    void showOpenedBookAt(const QString& documentUrl, double fraction);
    /// Counts every document one after another before page 1 is shown, the reference way,
    /// instead of counting in the background.
    void setSequential(bool sequential) { m_sequential = sequential; }
    /// When the page table was last completed, on the clock of firstPageShownAt(); 0 before.
    qint64 tableCompletedAt() const { return m_tableCompletedAt; }
    /// True when the last showOpenedBook() took the page table from the cache.
    bool lastTableCached() const { return m_lastTableCached; }
    /// Documents of the page table that did not load in time and stand as one page each.
    QStringList unfinishedDocuments() const;
    /// The documents the view showed, since the page table was last begun, with another number
    /// of pages than the table gives them, each once. Each is also logged as a warning under
    /// "pagolin.pages". Only documents shown in the view's size and pages the table was counted
    /// for are compared; those laid out at a size of their own and those that did not load in
    /// time are not.
    const QStringList& viewMismatches() const { return m_viewMismatches; }
    /// Turns the cache of page tables on (the default) or off for reading and writing.
    void setUseCache(bool use);
    /// How long a document may take to load before it is given up and stands as one page:
    /// `ms`, and `perMiBMs` more for each MiB of it.
    void setDocumentLoadLimitMs(int ms, int perMiBMs);
    /// When the last showOpenedBook() had shown page 1: the monotonic clock's reading, as
    /// QElapsedTimer::msecsSinceReference() gives it. 0 before any book was shown.
    qint64 firstPageShownAt() const { return m_firstPageShownAt; }

    /// The document shown and the place at the top of the page shown, as the share of the
    /// document's text before it; false when no page is shown. Just after a turn, before the
    /// view has told the place, the share of the document's pages before the page.
    bool currentPlace(QString& documentUrl, double& fraction) const;
    /// What a bookmark keeps of the page shown.
    struct ShownPage {
        QString documentUrl;
        /// The place at its top, as the share of the document's text before it.
        double place = 0;
        /// The place (see ReaderText) of the text at its top; -1 when not known.
        int textPlace = -1;
        /// The first words from its top.
        QString words;
        /// Its number; 0 while not counted.
        int page = 0;
    };
    /// Calls `done` with what is shown once the page asked for last is shown; never when no
    /// page of a document is.
    void describeShownPage(std::function<void(const ShownPage&)> done);
    /// The page that holds the place `fraction` of the document `documentUrl` as the page
    /// table tells it: the document's pages shared out by its text; 0 when the document is not
    /// counted (yet) or not in the book.
    int estimatedPageOfPlace(const QString& documentUrl, double fraction) const;
    /// Shows the page that holds the place `fraction` of the document `documentUrl`.
    void showPlace(const QString& documentUrl, double fraction);
    /// Shows the page that holds the text at `place` (see ReaderText) of the document
    /// `documentUrl`: the page the page table gives it once the places of its pages are known.
    void showTextPlace(const QString& documentUrl, int place);
    /// Asks for the places of the text of the pages of `urls` (see ReaderText) once they are
    /// counted; the page table tells when they are known.
    void placeText(const QStringList& urls);
    /// Shows page `index` and the one beside it. A page not counted yet is shown as soon as it
    /// is; the newest request for a page wins. Pages outside the book are ignored.
    void goToPage(int index);
    /// True when the open book's pages turn from right to left: the next page is to the left.
    bool isRightToLeft() const;
    /// Shows the next view of pages (`direction` 1) or the one before (-1).
    void turnPage(int direction);
    /// Whether a turn forward or back would show another page.
    bool canTurnForward() const;
    bool canTurnBack() const;
    /// Shows the last page, once the book is counted.
    void goToLastPage();
    /// The table of contents' selection moved from `before` to `now` (entries may be null; a
    /// false `nowNode` means the selection was cleared): shows the new entry's page.
    void showTocEntry(bool nowNode, const BookEntry* now, const BookEntry* before);

    /// Finds every occurrence of a text in the book.
    BookSearch& bookSearch() const { return *m_bookSearch; }
    /// Find, Find next and Find previous from the page shown.
    TextSearch& textSearch() const { return *m_search; }
    /// The document shown and the places (see ReaderText) of the text on the pages shown:
    /// from the top of the first to the top of the page after the last (INT_MAX when the
    /// document ends there). False when no page of a document is shown, or while the places of
    /// its text are not known yet.
    bool shownText(QString& documentUrl, int& from, int& to) const;
    /// Shows the document `documentUrl` with its text from `place` to `endPlace` selected, on
    /// the page that holds it.
    void showText(const QString& documentUrl, int place, int endPlace);
    /// Takes the selection away, and with it the text a search found.
    void clearSelection();
    /// True while the pages of documents where the search found text are laid out again to
    /// tell which of them holds each hit.
    bool isPlacingText() const;

    /// Shows the pages in `theme`'s colours; the pages and the place stay.
    void setReadTheme(ReadTheme theme);
    ReadTheme readTheme() const;

    /// Sets the font, line spacing, margins, justification and hyphenation of the text; the
    /// book is counted again (from the cache when known) and the place kept. The language
    /// is the open book's.
    void setTextSettings(const TextSettings& text);
    const TextSettings& textSettings() const { return m_layout.text(); }

    void zoomIn();
    void zoomOut();
    /// Sets the zoom (kept between ZoomMinStored and ZoomMax) and pages the book again for it.
    void setZoom(float zoom);
    /// Back to the documents' own size.
    void zoomReset();
    float zoom() const { return float(m_layout.zoom()); }
    bool canZoomIn() const;
    bool canZoomOut() const;
    void copy();
    /// Prints the document shown on the default printer; see DocumentPrinter.
    PrintStart print();
    /// Writes the document shown to `path` as a PDF file once the page asked for is shown, and
    /// calls `done` with whether it was written.
    void printToPdf(const QString& path, std::function<void(bool)> done);
    DocumentPrinter& printer() const { return *m_printer; }
    /// The pop-up that shows notes; null before the first note.
    NotePopup* notePopup() const { return m_notePopup; }

signals:
    /// The page shown, the page count or the counting state changed.
    void pageChanged();
    /// Progress of the count ("Counting pages: 3 of 40 documents"); empty when it is done.
    void countingProgress(const QString& text);
    /// Counting the book failed; the pages counted so far stay.
    void countingFailed(const QString& message);
    /// A link to a note was clicked: the note `text` is shown in a pop-up beside the link,
    /// whose area in the view is `link`; the page stays.
    void noteShown(const QString& text, const QRect& link);
    /// The process of the engine that drew the page stopped; `message` says whether the page
    /// was loaded again at the reader's place.
    void rendererRestarted(const QString& message);
    /// The view shows the page asked for last (see isShowing()).
    void viewShown();
    /// The book is counted and the view shows what was asked last (see isSettled()).
    void settled();
    /// The places of the text of the pages of more documents are in the page table.
    void textPlaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Has the resolver shrink pictures taller than a page's text.
    void fitImagesToPages();
    /// The open book's language, for hyphenation.
    void takeBookLanguage();
    /// The geometry for the view as it is now, given to the view and the counter.
    void takeGeometry();
    /// Starts a table for the view as it is now: takes it from the cache when it can (true);
    /// `key` is the table's cache key either way.
    bool beginTable(QByteArray& key);
    /// Counts the whole book one document after another before anything is shown, the
    /// reference way; the table is remembered under `key`.
    void countOneByOne(const QByteArray& key);
    void endBusyCursor();
    /// Tells settled() soon when the viewer is settled then.
    void noteSettled();
    /// Counts the first document where it is shown and the rest of the book in the background.
    /// `showFirst` shows the first page instead of page 1 (a place in the first document).
    void showFirstDocumentThenCount(const QByteArray& key, std::function<void()> showFirst = {});
    void startCounting(const QStringList& urls, int countedBefore, const QByteArray& key);
    void stopCounting();
    void countGrown();
    void showProgress();
    void countFinished();
    /// The table is complete: the progress says so.
    void tableCompleted();
    /// Pages the book again for the geometry the view has now, keeping the reader's place.
    void pageAgain();
    /// Sets the page shown and tells the window.
    void setCurrentPage(int page);
    /// Shows page `index` now: the page must be counted.
    void showPageNow(int index);
    /// A target in the document of `url`, in its spread when it is a page of its own size.
    PageTarget targetIn(const QString& url) const;
    /// The page shown, as a target in its document.
    PageTarget shownPageTarget() const;
    /// The document and the page (from 0) in it that the reader is at; false at none.
    bool shownPosition(QString& documentUrl, int& index) const;
    /// The view shows page `index` (from 0) of `documentUrl`: its place is asked for.
    void pageShown(const QString& documentUrl, int index);
    /// Asks for the places of the pages of the documents with hits of the search, from the
    /// document shown on.
    void placeSearchHits();
    /// After a link of the book was followed: shows the page that holds its target.
    void followLink();
    /// The page's script reported `message`: a link inside the book was clicked.
    void scriptMessage(const QString& message);
    /// Shows the note a script reported beside its link.
    void showNote(const QJsonObject& report);
    /// Shows the page that holds the target of the link to `url`, a URL of the book.
    void followLinkTo(const QString& url);
    /// The view shows page `start` (from 0) of `documentUrl`, found by a request: its page
    /// number is set, or follows once the document is counted.
    void documentPageShown(const QString& documentUrl, int start);
    /// The first page of the view that holds page `page`.
    int viewStart(int page) const;
    /// True when page `page` is a document laid out at a size of its own.
    bool isFixedPage(int page) const;
    /// Where page `page`, laid out at a size of its own, stands among the pages shown two side
    /// by side; partner and first are page numbers.
    SpreadPlace spreadPlaceOf(int page) const;
    /// Places page `page` of `target`, when it is laid out at a size of its own, in its spread.
    void spreadOf(int page, PageTarget& target) const;
    /// Runs `action` once `ready` holds or counting has ended; replaces an earlier step.
    void whenCounted(std::function<bool()> ready, std::function<void()> action);
    void runPendingStep();
    /// The view has presented a document: its pages are compared with the table's count of it
    /// now, or once the count has reached it.
    void documentPresented();
    /// The view's renderer stopped: the page shown is loaded again at the same place, unless it
    /// stopped too often of late.
    void rendererEnded();
    /// True when the renderer may be started again: it has not stopped MaxRestartsPerMinute
    /// times within the last minute.
    bool mayRestartRenderer();
    /// Compares the pages of the document presented last with the table's count of it, once the
    /// table has counted it.
    void checkShownPages();
    /// True when the view lays out `url` as the table's count did: in the same pages of the
    /// same size, a document of pages that flow.
    bool pagesComparable(const QString& url) const;

    Book& m_book;
    QWebEngineProfile* m_profile = nullptr;
    /// What the profile's scheme handler serves: this viewer's book.
    ContentResolver m_resolver;
    HtmlView* m_view = nullptr;
    DocumentPresenter* m_presenter = nullptr;
    DocumentPrinter* m_printer = nullptr;
    NotePopup* m_notePopup = nullptr;
    PageTable m_pages;
    PageLayout m_layout;
    PageGeometry m_geometry;
    QSize m_pagedSize;
    int m_currentPage = 0;
    /// The last page shown before a document outside the reading order.
    int m_pageLeft = 0;
    std::unique_ptr<Paginator> m_paginator;
    PageNavigator* m_navigator = nullptr;
    std::unique_ptr<PageCounter> m_counter;
    std::unique_ptr<BookSearch> m_bookSearch;
    std::unique_ptr<TextSearch> m_search;
    std::unique_ptr<TextPlacer> m_placer;
    bool m_lastTableCached = false;
    bool m_sequential = false;
    /// True once a book has been shown: the view's page then has a process that holds it.
    bool m_viewHasShownBook = false;
    qint64 m_firstPageShownAt = 0;
    /// Set while a book's first document is measured and shown, before its count starts.
    bool m_countStarting = false;
    qint64 m_tableCompletedAt = 0;
    QTimer m_resizeTimer;
    /// A step that waits for pages not counted yet.
    struct PendingStep {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    std::optional<PendingStep> m_pending;
    /// While the place shown is not counted yet: its document and page (from 0) in it.
    std::optional<std::pair<QString, int>> m_uncountedPlace;
    /// The place at the top of the page shown, as the view told it.
    struct ShownPlace {
        QString documentUrl;
        int index = 0;
        double fraction = 0;
    };
    std::optional<ShownPlace> m_shownPlace;
    quint64 m_pagesShown = 0;
    /// True while the view has not told the place of the page shown last.
    bool m_placePending = false;
    /// The places of the text of the pages of a document shown that the table does not place.
    std::optional<std::pair<QString, std::vector<int>>> m_viewTextPlaces;
    /// Counts the tables begun: a step of an older one does nothing.
    quint64 m_tables = 0;
    QByteArray m_oneByOneKey;
    bool m_busyCursor = false;
    bool m_settledNoted = false;
    /// The place a new layout keeps: taken at the first change of layout and kept through the
    /// next ones until the reader moves, so that a change and its undoing come back to it.
    std::optional<std::pair<QString, double>> m_layoutPlace;
    /// The document presented last while its pages are not compared with the table's yet.
    QString m_uncheckedDocument;
    QStringList m_viewMismatches;
    /// When the view's renderer was last started again, on the monotonic clock.
    QList<qint64> m_rendererRestarts;
};
