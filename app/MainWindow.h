#pragma once

#include "app/ActionTable.h"
#include "app/BookPreread.h"
#include "app/Bookmarks.h"
#include "app/ContentsChapters.h"
#include "app/FindDialog.h"
#include "book/Book.h"
#include "viewer/PageBox.h"
#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class QAction;
class BookmarkList;
class PreferencesDialog;
struct TextChoice;
class QLabel;
class QTabWidget;
class QMenu;
class QScrollBar;
class QSplitter;
class QToolBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class BookViewer;
class HtmlView;
class SearchPanel;
class RecentFiles;

/// The reader's one window: tool bar, menus, table of contents, viewer. It owns the open book
/// and wires the parts together; their logic lives in book/, protocol/ and viewer/.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// `arguments` is the command line after the program name; the first one names a book
    /// that is opened when the window is first shown.
    explicit MainWindow(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// Opens the book file at `path` in place of the open book, pages it and shows its first
    /// page. A book that cannot be opened changes nothing: its error reaches the caller, a book
    /// of unknown format is reported in a box. Asked for while another operation waits, the
    /// open is made once that operation has ended.
    void openBook(const QString& path);

    const Book& book() const { return m_book; }
    QAction* action(Command command) const { return m_actions[size_t(command)]; }
    /// The View > Read mode item that chooses `mode`.
    QAction* readModeAction(ReadMode mode) const { return m_readModeActions.value(mode); }
    QTreeWidget* tree() const { return m_contentsTree; }
    QWidget* tocPanel() const { return m_contentsPanel; }
    /// The tabs of the side panel: the contents and the search.
    QTabWidget* sideTabs() const { return m_sideTabs; }
    SearchPanel* searchPanel() const { return m_searchPanel; }
    /// What the status bar says of the last search; empty when it says nothing.
    QString searchNote() const;
    QWidget* viewer() const;
    HtmlView* htmlView() const;
    BookViewer* bookViewer() const { return m_viewer; }
    BookmarkList* bookmarkList() const { return m_bookmarks; }
    /// The panel of the viewer and its scroll bar of pages.
    QWidget* viewerPanel() const { return m_viewerPanel; }
    QScrollBar* pageScrollBar() const { return m_pageScrollBar; }
    PageBox* pageBox() const { return m_pageBox; }
    QMenu* recentFilesMenu() const { return m_recentFilesMenu; }
    QToolButton* exitFullScreenButton() const { return m_exitFullScreenButton; }
    QList<QToolBar*> topToolBars() const;
    /// Sets the text Find next looks for.
    void setFindText(const QString& text) { m_findText = text; }
    /// The text the last search looked for; a newly opened book starts without one.
    const QString& findText() const { return m_findText; }
    /// The text Find next looks for and how it must match.
    FindRequest findRequest() const;
    /// How long the last open took to read the book and to page it, in milliseconds.
    qint64 lastOpenMs() const { return m_openMs; }
    qint64 lastPaginateMs() const { return m_paginateMs; }
    /// When the last open of the book model ended, as QElapsedTimer::msecsSinceReference()
    /// gives it; 0 before any.
    qint64 lastOpenEndedAt() const { return m_openEndedAt; }
    /// The folder the Open dialog starts in: that of the last book opened, else the user's
    /// documents folder, else the home folder.
    QString openDialogFolder() const;
    /// Brings every command's enabled and checked state up to date.
    void updateActions();

    /// Test hooks: the Open dialog's choice, and the opener of web addresses.
    std::function<QString()> chooseBookFile;
    std::function<void(const QUrl&)> openUrl;
    /// Test hook: where to save the PDF offered when there is no printer, given the suggested
    /// path; empty when cancelled.
    std::function<QString(const QString& suggested)> choosePdfFile;
    /// Test hook: the Find box; returns nothing when cancelled.
    std::function<std::optional<FindRequest>(const FindRequest& initial)> askFindText;
    /// Test hook: shows the Preferences dialog in place of running it modally.
    std::function<void(PreferencesDialog& dialog)> preferencesShown;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void addZoomKeys();
    void createToolBars();
    void createMenus();
    void createPanels();
    void createViewerPanel();
    void bind(Command command, std::function<void()> execute, std::function<bool()> update = {});
    void createRecentFiles();
    /// Gives the window the size and place kept from the last run, else two thirds of the
    /// screen; both within a screen.
    void placeWindow();
    /// Moves the shown window, frame included, inside a screen where it stands out of it.
    void keepOnScreen();
    /// Keeps the window's size, place, state and the contents panel's width for the next run.
    void keepPlacement();
    /// Opens `path` and, when the book is open afterwards, puts it at the top of the recent files.
    void openAndRemember(const QString& path);
    /// A book file dropped on the window opens as File > Open opens it; anything else dropped
    /// is reported as a book of unknown format.
    void acceptBookDrops();
    void openNow(const QString& path, bool remember);
    void showBookState();
    /// Keeps the place the reader has reached in the open book for the next time.
    void rememberPlace();
    void createPageInput();
    /// An entry of the contents, the bookmarks or the search list that shows a page, chosen by
    /// a click or Enter, hands the keys to the page: they turn it at once. Moving in a list with
    /// the arrows leaves the keys there.
    void focusPageOnChoice();
    void focusPage();
    /// Tab goes from the side panel to the page box, then to the page.
    void orderTabs();
    /// Points the page arrows of the tool bar the way the open book's pages turn: in a book read
    /// from right to left, the next page's arrow points left and comes first.
    void showPageProgression();
    bool pageBoxEvent(QEvent* event);
    /// The page box and the scroll bar follow the page shown and the page count.
    void showPageNumber();
    /// The chapter of the page shown selected in the contents, and the place in the status bar.
    void showReadingPlace();
    /// Adds a bookmark at the page shown.
    void addBookmark();
    /// Asks for the places of the text on the pages of the bookmarked documents, which give
    /// the bookmarks their pages.
    void placeBookmarks();
    /// Shows the page of `bookmark`, or says its place is gone.
    void goToBookmark(const Bookmark& bookmark);
    /// A bookmark's page: the page it was added on or last shown on in the layout of now, else
    /// the page table's estimate.
    int bookmarkPage(const Bookmark& b) const;
    void knowBookmarkPage(const Bookmark& b, int page);
    /// What a page number holds for: the pages' geometry and the page count.
    QByteArray layoutStamp() const;
    /// The Preferences dialog; its changes are applied to the page shown at once and kept.
    void showPreferences();
    void applyTextChoice(const TextChoice& choice);
    void createPageDisplayMenu(QMenu* view);
    void setPageDisplay(PageDisplay display);
    void createReadModeMenu(QMenu* view);
    void setReadMode(ReadMode mode);
    /// Shows the pages in the theme of the read mode chosen.
    void applyReadMode();
    static bool desktopIsDark();

    void openCommandLineBook();
    /// Opens the book of the command line once the window has its size on the screen.
    void windowPlaced();
    void chooseBookAndOpen();
    void toggleContents();
    void toggleFullScreen();
    void goHome();
    void printChapter();
    /// Tells that there is no printer and offers to save the chapter as a PDF file instead.
    void offerPdf();
    void askAndFind();
    void findNext(int direction);
    void createSearchTab();
    void createSearchNote();
    /// Searches the book for `request` and goes to the first hit from the page shown.
    void find(const FindRequest& request);
    void showSearchNote(const QString& text);
    void keepStatusBarHeight();
    void showCaption();
    void fillTree();
    void clearTree();

    Book m_book;
    QString m_findText;
    QStringList m_arguments;
    BookPreread m_preread;
    bool m_shown = false;
    /// Set from the show until the window manager has given a maximized window its size.
    bool m_awaitingPlacement = false;
    /// The size the window was shown at, which the window manager's placement changes.
    QSize m_shownSize;
    bool m_openedArguments = false;
    qint64 m_openMs = 0;
    qint64 m_paginateMs = 0;
    qint64 m_openEndedAt = 0;
    /// The folder of the last book opened or chosen in this run.
    QString m_openFolder;

    std::array<QAction*, CommandCount> m_actions{};
    QHash<QAction*, std::function<void()>> m_handlers;
    QHash<QAction*, std::function<bool()>> m_updates;
    RecentFiles* m_recentFiles = nullptr;
    QToolBar* m_fileToolBar = nullptr;
    QToolBar* m_pageToolBar = nullptr;
    PageBox* m_pageBox = nullptr;
    QWidget* m_contentsPanel = nullptr;
    QTreeWidget* m_contentsTree = nullptr;
    QTabWidget* m_sideTabs = nullptr;
    SearchPanel* m_searchPanel = nullptr;
    QLabel* m_searchNote = nullptr;
    QTimer* m_searchNoteTimer = nullptr;
    QLabel* m_placeLabel = nullptr;
    /// The chapter of the page shown, as the contents name it.
    QString m_chapterTitle;
    ContentsChapters m_chapters;
    /// The page shown when the contents last followed it.
    int m_placeSyncedPage = -1;
    BookmarkList* m_bookmarks = nullptr;
    /// Pages known exactly for bookmarks (by document and place), and the layout they hold for.
    std::pair<QByteArray, QHash<std::pair<QString, double>, int>> m_knownBookmarkPages;
    /// The bookmark being gone to, until its page is shown.
    std::optional<Bookmark> m_goingToBookmark;
    QToolBar* m_bookmarkToolBar = nullptr;
    QSplitter* m_contentsSplitter = nullptr;
    BookViewer* m_viewer = nullptr;
    QWidget* m_viewerPanel = nullptr;
    QScrollBar* m_pageScrollBar = nullptr;
    QHash<PageDisplay, QAction*> m_pageDisplayActions;
    QHash<ReadMode, QAction*> m_readModeActions;
    ReadMode m_readMode = ReadMode::FollowDesktop;
    /// Whether the window was maximized before full screen, to come back to it.
    bool m_maximizedBeforeFullScreen = false;
    /// The width of the table of contents' panel when it is shown.
    int m_contentsWidth = 225;
    /// The frame the window manager draws around the window, as last seen.
    QMargins m_frameMargins;
    QMenu* m_recentFilesMenu = nullptr;
    QAction* m_exitFullScreen = nullptr;
    QToolButton* m_exitFullScreenButton = nullptr;
};
