#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/ActionTable.h"
#include "app/AppImages.h"
#include "app/BookmarkList.h"
#include "app/FileDrop.h"
#include "app/MailSender.h"
#include "app/MessageBoxes.h"
#include "app/PageInputFilter.h"
#include "app/PreferencesDialog.h"
#include "app/PropertiesDialog.h"
#include "app/ReadingPositions.h"
#include "app/RecentFiles.h"
#include "app/SearchPanel.h"
#include "app/UpdateChecker.h"
#include "app/ViewSettings.h"
#include "app/WindowPlacement.h"
#include "book/BookFormat.h"
#include "book/BookSearch.h"
#include "book/Pagination.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/PageBox.h"
#include "viewer/PaintTrace.h"
#include "viewer/ReadingPlace.h"
#include "viewer/TextSearch.h"
#include "viewer/TocEntry.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const QUrl HomeAddress(QStringLiteral("https://duckduckgo.com/"));
constexpr int ButtonWidth = 44;
constexpr int ButtonHeight = 38;
// How long a window shown maximized waits for the window manager to give it its size.
constexpr int PlacementWaitMs = 300;
QWidget* separator(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

// A caption as it is said: without the mark of its access key ("E&xit"), an "&&" a plain "&".
QString withoutAccessKey(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        out += caption.at(i);
    }
    return out;
}

// The buttons of `bar` carry the words a reader sees for their actions, for a screen reader:
// an image-only button would otherwise be known by what Qt makes of its caption.
void describeButtons(QToolBar* bar) {
    for (QAction* a : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (!button)
            continue;
        button->setAccessibleName(withoutAccessKey(a->text()));
        button->setAccessibleDescription(a->toolTip());
    }
}

} // namespace

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), m_arguments(arguments) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(Book::AppTitle);
    setWindowIcon(applicationIcon());
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // The book named on the command line is read while the window and the engine start.
    if (!m_arguments.isEmpty())
        m_preread.start(m_arguments.first());
    createActions();
    createPanels();
    createToolBars();
    createMenus();
    createRecentFiles();
    createPageInput();
    acceptBookDrops();
    placeWindow();
    updateActions();
}

MainWindow::~MainWindow() {
    // The viewer goes first: nothing may still serve or page the book while it is freed.
    delete m_viewerPanel;
    m_viewerPanel = nullptr;
    m_viewer = nullptr;
    clearTree();
}

QWidget* MainWindow::viewer() const {
    return m_viewer->view();
}

HtmlView* MainWindow::htmlView() const {
    return m_viewer->view();
}

QList<QToolBar*> MainWindow::topToolBars() const {
    return {m_fileToolBar, m_pageToolBar};
}

void MainWindow::createActions() {
    for (const ActionInfo& info : mainActions()) {
        const QString caption = tr(info.caption);
        const QString hint = tr(info.hint);
        auto* a = new QAction(caption, this);
        a->setObjectName(info.name);
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(u'&') : hint);
        a->setStatusTip(hint);
        a->setIcon(actionImage(info.image));
        a->setShortcut(info.shortcut);
        a->setCheckable(info.checkable);
        a->setVisible(info.visible);
        // Shortcuts work in full screen too, where the tool bar is hidden.
        addAction(a);
        m_actions[size_t(info.command)] = a;
        connect(a, &QAction::triggered, this, [this, a] {
            if (const auto handler = m_handlers.value(a))
                handler();
            updateActions();
        });
    }
    bind(Command::Open, [this] { chooseBookAndOpen(); });
    bind(Command::Home, [this] { goHome(); });
    bind(Command::ShowContents, [this] { toggleContents(); });
    bind(Command::FullScreen, [this] { toggleFullScreen(); });
    bind(Command::Exit, [this] { close(); });
    bind(
        Command::Properties, [this] { showBookProperties(this, m_book); },
        [this] { return m_book.isOpen(); });
    bind(
        Command::Print, [this] { printChapter(); }, [this] { return m_book.isOpen(); });
    bind(
        Command::PreviousPage, [this] { m_viewer->turnPage(-1); },
        [this] { return m_viewer->canTurnBack(); });
    bind(
        Command::NextPage, [this] { m_viewer->turnPage(1); },
        [this] { return m_viewer->canTurnForward(); });
    bind(
        Command::ZoomIn,
        [this] {
            m_viewer->zoomIn();
            saveZoom(m_viewer->zoom());
        },
        [this] { return m_viewer->canZoomIn(); });
    bind(
        Command::ZoomOut,
        [this] {
            m_viewer->zoomOut();
            saveZoom(m_viewer->zoom());
        },
        [this] { return m_viewer->canZoomOut(); });
    bind(Command::Copy, [this] { m_viewer->copy(); });
    bind(Command::Find, [this] { askAndFind(); });
    bind(Command::FindNext, [this] { findNext(1); });
    bind(Command::FindPrevious, [this] { findNext(-1); });
    bind(
        Command::MailBook, [this] { mailBook(m_book); }, [this] { return m_book.isOpen(); });
    bind(
        Command::AddBookmark, [this] { addBookmark(); },
        [this] { return m_book.isOpen() && m_viewer->currentPage() > 0; });
    bind(
        Command::RemoveBookmark, [this] { m_bookmarks->removeSelected(); },
        [this] { return m_bookmarks->hasSelection(); });
    bind(Command::Preferences, [this] { showPreferences(); });
    addZoomKeys();
}

void MainWindow::showPreferences() {
    PreferencesDialog dialog({m_viewer->textSettings(), m_viewer->zoom()}, this);
    connect(&dialog, &PreferencesDialog::changed, this, &MainWindow::applyTextChoice);
    if (preferencesShown)
        preferencesShown(dialog);
    else
        dialog.exec();
}

void MainWindow::applyTextChoice(const TextChoice& choice) {
    m_viewer->setTextSettings(choice.text);
    m_viewer->setZoom(choice.zoom);
    saveTextSettings(m_viewer->textSettings());
    saveZoom(m_viewer->zoom());
    updateActions();
}

void MainWindow::addBookmark() {
    // The bookmark is for the page shown once the page asked for last is.
    m_viewer->describeShownPage([this](const BookViewer::ShownPage& page) {
        Bookmark b;
        b.documentUrl = page.documentUrl;
        b.place = page.place;
        b.textPlace = page.textPlace;
        b.caption = page.words;
        b.chapter = m_chapterTitle;
        knowBookmarkPage(b, page.page);
        m_bookmarks->add(b);
        statusBar()->showMessage(tr("Bookmark added"), 3000);
    });
}

void MainWindow::placeBookmarks() {
    QStringList urls;
    for (const Bookmark& b : m_bookmarks->bookmarks())
        if (b.textPlace >= 0 && !urls.contains(b.documentUrl))
            urls << b.documentUrl;
    m_viewer->placeText(urls);
}

void MainWindow::goToBookmark(const Bookmark& bookmark) {
    if (!m_viewer->isCounting() &&
        m_viewer->estimatedPageOfPlace(bookmark.documentUrl, bookmark.place) == 0) {
        showMessage(tr("The bookmarked place is no longer in the book."));
        return;
    }
    m_goingToBookmark = bookmark;
    if (bookmark.textPlace >= 0)
        m_viewer->showTextPlace(bookmark.documentUrl, bookmark.textPlace);
    else
        m_viewer->showPlace(bookmark.documentUrl, bookmark.place);
}

QByteArray MainWindow::layoutStamp() const {
    return m_viewer->geometry().key() + QByteArray::number(m_viewer->pageCount());
}

int MainWindow::bookmarkPage(const Bookmark& b) const {
    // Exact once the places of its document's pages are known.
    if (b.textPlace >= 0) {
        if (const int page = m_viewer->pageTable().pageOfPlace(b.documentUrl, b.textPlace))
            return page;
    }
    if (m_knownBookmarkPages.first == layoutStamp()) {
        const auto it = m_knownBookmarkPages.second.constFind({b.documentUrl, b.place});
        if (it != m_knownBookmarkPages.second.cend())
            return *it;
    }
    return m_viewer->estimatedPageOfPlace(b.documentUrl, b.place);
}

void MainWindow::knowBookmarkPage(const Bookmark& b, int page) {
    if (m_viewer->isCounting() || page < 1)
        return;
    if (m_knownBookmarkPages.first != layoutStamp())
        m_knownBookmarkPages = {layoutStamp(), {}};
    m_knownBookmarkPages.second.insert({b.documentUrl, b.place}, page);
}

void MainWindow::addZoomKeys() {
    // Besides the keypad's, the keys every reader and browser zooms with.
    QAction* in = action(Command::ZoomIn);
    in->setShortcuts({in->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                      QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    QAction* out = action(Command::ZoomOut);
    out->setShortcuts({out->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    auto* actualSize = new QAction(tr("Actual size"), this);
    actualSize->setObjectName(QStringLiteral("zoomReset"));
    actualSize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    addAction(actualSize);
    connect(actualSize, &QAction::triggered, this, [this] {
        m_viewer->zoomReset();
        saveZoom(m_viewer->zoom());
        updateActions();
    });
}

void MainWindow::bind(Command command, std::function<void()> execute,
                      std::function<bool()> update) {
    m_handlers.insert(action(command), std::move(execute));
    if (update)
        m_updates.insert(action(command), std::move(update));
}

void MainWindow::updateActions() {
    // A command without a handler is disabled; one with an update rule follows it.
    for (QAction* a : std::as_const(m_actions)) {
        const auto update = m_updates.value(a);
        a->setEnabled(m_handlers.contains(a) && (!update || update()));
    }
    if (m_exitFullScreenButton)
        m_exitFullScreenButton->setVisible(action(Command::FullScreen)->isChecked());
}

void MainWindow::createPanels() {
    m_contentsPanel = new QWidget;
    m_contentsPanel->setObjectName(QStringLiteral("contentsPanel"));
    m_contentsTree = new QTreeWidget;
    m_contentsTree->setObjectName(QStringLiteral("contentsTree"));
    m_contentsTree->setHeaderHidden(true);
    m_contentsTree->setIndentation(20);
    m_contentsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_contentsTree->setAllColumnsShowFocus(true);
    m_contentsTree->setMouseTracking(true);
    QFont treeFont(QStringLiteral("Verdana"));
    treeFont.setPointSizeF(8.25);
    m_contentsTree->setFont(treeFont);
    // The selection stays drawn when the tree loses the focus.
    QPalette palette = m_contentsTree->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_contentsTree->setPalette(palette);
    connect(m_contentsTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                // Single-expand: the branch selected before closes as the new one opens.
                for (QTreeWidgetItem* i = before; i; i = i->parent()) {
                    bool shared = false;
                    for (QTreeWidgetItem* j = now; j && !shared; j = j->parent())
                        shared = (i == j);
                    if (!shared)
                        i->setExpanded(false);
                }
                if (now)
                    now->setExpanded(true);
            });
    m_bookmarkToolBar = new QToolBar;
    m_bookmarkToolBar->setObjectName(QStringLiteral("bookmarkToolBar"));
    m_bookmarkToolBar->addAction(action(Command::AddBookmark));
    m_bookmarkToolBar->addAction(action(Command::RemoveBookmark));
    m_bookmarks = new BookmarkList([this](const Bookmark& b) { return bookmarkPage(b); });
    connect(m_bookmarks, &BookmarkList::chosen, this, &MainWindow::goToBookmark);
    connect(m_bookmarks, &BookmarkList::listChanged, this, &MainWindow::placeBookmarks);
    connect(m_bookmarks, &QListWidget::itemSelectionChanged, this, &MainWindow::updateActions);
    m_sideTabs = new QTabWidget;
    m_sideTabs->setObjectName(QStringLiteral("sideTabs"));
    m_sideTabs->setDocumentMode(true);
    m_sideTabs->addTab(m_contentsTree, tr("Contents"));
    m_sideTabs->addTab(m_bookmarks, tr("Bookmarks"));
    auto* tocLayout = new QVBoxLayout(m_contentsPanel);
    tocLayout->setContentsMargins(0, 0, 0, 0);
    tocLayout->setSpacing(0);
    tocLayout->addWidget(m_sideTabs);
    tocLayout->addWidget(m_bookmarkToolBar);
    m_contentsPanel->hide();

    m_pageBox = new PageBox(ButtonHeight);
    m_pageBox->setText(QStringLiteral("1 / 1"));
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setAlignment(Qt::AlignCenter);
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPointSizeF(18);
    m_pageBox->setFont(pageFont);

    createViewerPanel();
    createSearchTab();
    m_contentsSplitter = new QSplitter(Qt::Horizontal);
    m_contentsSplitter->setObjectName(QStringLiteral("contentsSplitter"));
    m_contentsSplitter->setHandleWidth(4);
    m_contentsSplitter->setChildrenCollapsible(false);
    m_contentsSplitter->addWidget(m_contentsPanel);
    m_contentsSplitter->addWidget(m_viewerPanel);
    m_contentsSplitter->setStretchFactor(1, 1);
    connect(m_contentsSplitter, &QSplitter::splitterMoved, this, [this] {
        if (m_contentsPanel->isVisible())
            m_contentsWidth = m_contentsPanel->width();
    });
    setCentralWidget(m_contentsSplitter);
}

void MainWindow::createSearchTab() {
    m_searchPanel = new SearchPanel(m_viewer->bookSearch(), m_viewer->pageTable());
    m_sideTabs->addTab(m_searchPanel, tr("Search"));
    // Three tabs share the narrow panel: they shrink, shortening their names, rather than
    // hide one behind scroll buttons.
    m_sideTabs->tabBar()->setUsesScrollButtons(false);
    m_sideTabs->tabBar()->setElideMode(Qt::ElideRight);
    for (int tab = 0; tab < m_sideTabs->count(); ++tab)
        m_sideTabs->setTabToolTip(tab, m_sideTabs->tabText(tab));
    TextSearch& search = m_viewer->textSearch();
    connect(m_searchPanel, &SearchPanel::searchRequested, this, &MainWindow::find);
    connect(m_searchPanel, &SearchPanel::hitActivated, this,
            [this](int index) { m_viewer->textSearch().showHit(index); });
    connect(&search, &TextSearch::hitShown, m_searchPanel, &SearchPanel::markHit);
    connect(&search, &TextSearch::message, this, &MainWindow::showSearchNote);
}

void MainWindow::createSearchNote() {
    // Beside what the status bar says for a while (the count's progress), not in its place.
    m_searchNote = new QLabel;
    m_searchNote->setObjectName(QStringLiteral("searchNote"));
    statusBar()->addPermanentWidget(m_searchNote);
    m_searchNoteTimer = new QTimer(this);
    m_searchNoteTimer->setSingleShot(true);
    m_searchNoteTimer->setInterval(10000);
    connect(m_searchNoteTimer, &QTimer::timeout, m_searchNote, &QLabel::clear);
}

void MainWindow::keepStatusBarHeight() {
    // The bar keeps the height it has with text in it, whatever it says: a bar that grew with
    // its first text would make the view smaller, and the book would be counted for a size
    // that it had just left (and its table cached under a size that depends on when a text
    // came).
    m_placeLabel->setText(QStringLiteral("0%"));
    statusBar()->showMessage(QStringLiteral("0"));
    const int height = statusBar()->sizeHint().height();
    statusBar()->clearMessage();
    m_placeLabel->clear();
    statusBar()->setFixedHeight(height);
}

void MainWindow::showSearchNote(const QString& text) {
    m_searchNote->setText(text);
    if (text.isEmpty())
        m_searchNoteTimer->stop();
    else
        m_searchNoteTimer->start();
}

QString MainWindow::searchNote() const {
    return m_searchNote->text();
}

void MainWindow::createViewerPanel() {
    m_viewerPanel = new QWidget;
    m_viewerPanel->setObjectName(QStringLiteral("viewerPanel"));
    m_viewer = new BookViewer(m_book);
    m_viewer->setPageDisplay(loadPageDisplay());
    m_viewer->setTextSettings(loadTextSettings());
    m_viewer->setZoom(loadZoom());
    m_readMode = loadReadMode();
    applyReadMode();
    m_pageScrollBar = new QScrollBar(Qt::Vertical);
    m_pageScrollBar->setObjectName(QStringLiteral("pageScrollBar"));
    m_pageScrollBar->setRange(1, 50);
    m_pageScrollBar->setPageStep(1);
    m_pageScrollBar->setValue(1);
    m_pageScrollBar->setFixedWidth(18);
    m_pageScrollBar->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(m_viewerPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_viewer, 1);
    layout->addWidget(m_pageScrollBar);
    // The bar turns pages when a move of it ends: a click, or the release of the dragged thumb.
    connect(m_pageScrollBar, &QScrollBar::sliderReleased, this,
            [this] { m_viewer->goToPage(m_pageScrollBar->value()); });
    connect(m_pageScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_pageScrollBar->isSliderDown())
            m_viewer->goToPage(value);
    });
    // The status bar is there from the start: made by the first progress text, it would take
    // its height from the view just as the book is counted for that view.
    statusBar();
    createSearchNote();
    connect(m_viewer, &BookViewer::countingProgress, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    m_placeLabel = new QLabel;
    m_placeLabel->setObjectName(QStringLiteral("readingPlace"));
    statusBar()->addPermanentWidget(m_placeLabel);
    keepStatusBarHeight();
    // A bookmark's page follows the table: counted, counted again, or its text placed.
    const PageTable& table = m_viewer->pageTable();
    connect(&table, &PageTable::changed, this, &MainWindow::placeBookmarks);
    connect(&table, &PageTable::placesChanged, m_bookmarks, &BookmarkList::refreshPages);
    connect(m_viewer, &BookViewer::pageChanged, this, &MainWindow::showPageNumber);
    connect(m_viewer, &BookViewer::pageChanged, this, &MainWindow::showReadingPlace);
    connect(m_viewer, &BookViewer::pageChanged, this, &MainWindow::updateActions);
    connect(m_viewer, &BookViewer::countingFailed, this, &showErrorBox);
    connect(m_viewer, &BookViewer::rendererRestarted, this,
            [this](const QString& message) { statusBar()->showMessage(message); });
    connect(m_contentsTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                m_viewer->showTocEntry(now != nullptr, tocEntryOf(now), tocEntryOf(before));
            });
}

void MainWindow::showPageNumber() {
    const int count = m_viewer->pageCount();
    m_pageBox->showPages(m_viewer->currentPage(), m_viewer->lastShownPage(), count,
                         m_viewer->isCounting());
    // The bar must not turn a page by itself when its range or value is set.
    const QSignalBlocker quiet(m_pageScrollBar);
    if (count > 0)
        m_pageScrollBar->setMaximum(count);
    if (m_viewer->currentPage() > 0)
        m_pageScrollBar->setValue(m_viewer->currentPage());
}

void MainWindow::showReadingPlace() {
    // The chapters are the contents' entries in tree order, each starting on its document's
    // first page.
    const QList<int> starts = m_chapters.starts(m_viewer->pageTable());
    const int count = m_viewer->isCounting() ? 0 : m_viewer->pageCount();
    const ReadingPlace place = ReadingPlace::of(starts, m_viewer->currentPage(),
                                                m_viewer->lastShownPage(), std::max(count, 1));
    QTreeWidgetItem* chapter = place.chapter >= 0 ? m_chapters.item(place.chapter) : nullptr;
    // An entry selected that starts where the chapter found does (a place inside the same
    // document) stays selected.
    const int selected = m_chapters.indexOf(m_contentsTree->currentItem());
    // Only a page turn moves the selection: an entry the reader chose or cleared stays so.
    const bool turned = m_viewer->currentPage() != m_placeSyncedPage;
    m_placeSyncedPage = m_viewer->currentPage();
    if (turned && chapter && (selected < 0 || starts.at(selected) != starts.at(place.chapter))) {
        // The tree follows the page; it must not turn the page itself.
        const QSignalBlocker quiet(m_contentsTree);
        m_contentsTree->setCurrentItem(chapter);
        m_contentsTree->scrollToItem(chapter);
        m_contentsTree->viewport()->update();
    }
    m_chapterTitle = chapter ? chapter->text(0).simplified() : QString();
    // The page a bookmark was shown on is its page for as long as the layout lasts; until then
    // the page table's estimate stands.
    if (m_goingToBookmark && m_viewer->isSettled() && m_viewer->currentPage() > 0) {
        knowBookmarkPage(*m_goingToBookmark, m_viewer->currentPage());
        m_goingToBookmark.reset();
    }
    m_bookmarks->refreshPages();
    m_placeLabel->setText(place.text(chapter ? chapter->text(0) : QString(),
                                     m_viewer->currentPage() > 0 && count > 0));
}

void MainWindow::createToolBars() {
    auto makeRow = [this](const QString& name) {
        auto* bar = new QToolBar(this);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(32, 32));
        bar->setContentsMargins(2, 0, 0, 0);
        bar->toggleViewAction()->setEnabled(false);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    auto addButton = [this](QToolBar* bar, Command command) {
        QAction* a = action(command);
        bar->addAction(a);
        if (QWidget* button = bar->widgetForAction(a))
            button->setFixedSize(ButtonWidth, ButtonHeight);
    };
    m_fileToolBar = makeRow(QStringLiteral("fileToolBar"));
    addButton(m_fileToolBar, Command::Open);
    addButton(m_fileToolBar, Command::Save);
    addButton(m_fileToolBar, Command::ShowContents);
    addButton(m_fileToolBar, Command::MailBook);
    m_fileToolBar->addWidget(separator(8));
    addButton(m_fileToolBar, Command::Print);
    m_fileToolBar->addWidget(separator(8));
    addToolBarBreak(Qt::TopToolBarArea);

    m_pageToolBar = makeRow(QStringLiteral("pageToolBar"));
    addButton(m_pageToolBar, Command::PreviousPage);
    addButton(m_pageToolBar, Command::NextPage);
    m_pageToolBar->addWidget(m_pageBox);
    m_pageToolBar->addWidget(separator(8));
    addButton(m_pageToolBar, Command::ZoomIn);
    addButton(m_pageToolBar, Command::ZoomOut);
    m_pageToolBar->addWidget(separator(8));
    addButton(m_pageToolBar, Command::Home);
    m_pageBox->setAccessibleName(tr("Page"));
    for (QToolBar* bar : {m_fileToolBar, m_pageToolBar, m_bookmarkToolBar})
        describeButtons(bar);
}

void MainWindow::createMenus() {
    auto hiddenItem = [](QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setVisible(false);
        a->setEnabled(false);
        return a;
    };
    QMenu* file = menuBar()->addMenu(tr("File"));
    file->addAction(action(Command::Open));
    file->addAction(action(Command::Properties));
    file->addAction(action(Command::Print));
    m_recentFilesMenu = file->addMenu(tr("Recent ePub files"));
    m_recentFilesMenu->setObjectName(QStringLiteral("recentFilesMenu"));
    file->addAction(action(Command::Exit));

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    hiddenItem(edit, tr("Cut"));
    edit->addAction(action(Command::Copy));
    hiddenItem(edit, tr("Paste"));
    edit->addAction(action(Command::Find));
    edit->addAction(action(Command::FindNext));
    edit->addAction(action(Command::FindPrevious));
    edit->addSeparator();
    edit->addAction(action(Command::Preferences));

    QMenu* view = menuBar()->addMenu(tr("View"));
    createPageDisplayMenu(view);
    createReadModeMenu(view);
    view->addAction(action(Command::FullScreen));

    QMenu* help = menuBar()->addMenu(tr("Help"));
    QAction* about = help->addAction(tr("About"));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, [this] { showAboutBox(this); });
    QAction* updates = help->addAction(tr("Check for updates"));
    updates->setObjectName(QStringLiteral("checkForUpdates"));
    connect(updates, &QAction::triggered, this, [this] { checkForUpdates(this); });

    // The bar item that leaves full screen stands at the right end of the menu bar.
    m_exitFullScreen = new QAction(tr("F11 - Exit full screen"), this);
    m_exitFullScreen->setObjectName(QStringLiteral("exitFullScreen"));
    connect(m_exitFullScreen, &QAction::triggered, this,
            [this] { action(Command::FullScreen)->trigger(); });
    m_exitFullScreenButton = new QToolButton(menuBar());
    m_exitFullScreenButton->setDefaultAction(m_exitFullScreen);
    m_exitFullScreenButton->setAutoRaise(true);
    m_exitFullScreenButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_exitFullScreenButton->setFocusPolicy(Qt::NoFocus);
    menuBar()->setCornerWidget(m_exitFullScreenButton, Qt::TopRightCorner);
    m_exitFullScreenButton->hide();
}

void MainWindow::createPageDisplayMenu(QMenu* view) {
    QMenu* menu = view->addMenu(tr("Page display"));
    menu->setObjectName(QStringLiteral("pageDisplayMenu"));
    auto* group = new QActionGroup(this);
    const std::pair<PageDisplay, QString> choices[] = {
        {PageDisplay::Automatic, tr("Automatic")},
        {PageDisplay::Single, tr("Single page")},
        {PageDisplay::Double, tr("Double page")},
    };
    for (const auto& [display, caption] : choices) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(display == m_viewer->pageDisplay());
        group->addAction(a);
        m_pageDisplayActions.insert(display, a);
        connect(a, &QAction::triggered, this, [this, display] { setPageDisplay(display); });
    }
}

void MainWindow::createReadModeMenu(QMenu* view) {
    QMenu* menu = view->addMenu(tr("Read mode"));
    menu->setObjectName(QStringLiteral("readModeMenu"));
    auto* group = new QActionGroup(this);
    for (ReadMode mode : ReadModes::all()) {
        QAction* a = menu->addAction(ReadModes::caption(mode));
        a->setObjectName(QStringLiteral("readMode_") + ReadModes::name(mode));
        a->setCheckable(true);
        a->setChecked(mode == m_readMode);
        group->addAction(a);
        m_readModeActions.insert(mode, a);
        connect(a, &QAction::triggered, this, [this, mode] { setReadMode(mode); });
    }
}

void MainWindow::setReadMode(ReadMode mode) {
    m_readMode = mode;
    saveReadMode(mode);
    applyReadMode();
}

bool MainWindow::desktopIsDark() {
    // The desktop's colour scheme shows in the application's palette: dark windows, light text.
    const QPalette palette = QApplication::palette();
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

void MainWindow::applyReadMode() {
    m_viewer->setReadTheme(ReadModes::theme(m_readMode, desktopIsDark()));
}

void MainWindow::changeEvent(QEvent* event) {
    // "Follow the desktop" follows it while the program runs too.
    if (m_viewer && (event->type() == QEvent::PaletteChange ||
                     event->type() == QEvent::ApplicationPaletteChange))
        applyReadMode();
    QMainWindow::changeEvent(event);
}

void MainWindow::setPageDisplay(PageDisplay display) {
    m_pageDisplayActions.value(display)->setChecked(true);
    savePageDisplay(display);
    m_viewer->setPageDisplay(display);
}

void MainWindow::createRecentFiles() {
    m_recentFiles = new RecentFiles(this);
    m_recentFiles->setRegistryPath(QStringLiteral("Software/EPub"));
    m_recentFiles->setParentMenu(m_recentFilesMenu);
    // A click only opens: the list is neither reordered nor saved.
    m_recentFiles->setOnClick([this](QObject*, const QString& fileName) { openBook(fileName); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    PaintTrace::mark("window");
    keepOnScreen();
    // A maximized window is shown at its normal size first and given the whole screen by the
    // window manager a moment later. The book waits for that size (or a short while, for a
    // window manager that never sends it): pages counted for the passing size would be thrown
    // away, and their table would be the one cached.
    const QRect whole = isFullScreen() ? screen()->geometry() : screen()->availableGeometry();
    m_awaitingPlacement = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                          frameGeometry().size() != whole.size();
    m_shownSize = size();
    if (m_awaitingPlacement)
        QTimer::singleShot(PlacementWaitMs, this, &MainWindow::windowPlaced);
    else
        QTimer::singleShot(0, this, &MainWindow::windowPlaced);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PaintTrace::mark("resize", QStringLiteral("%1x%2").arg(width()).arg(height()));
    // The window's own size, not the event's: resize events are merged, and the one that
    // arrives may still carry the size the window was shown at.
    if (m_awaitingPlacement && size() != m_shownSize)
        QTimer::singleShot(0, this, &MainWindow::windowPlaced);
}

void MainWindow::windowPlaced() {
    // Once: the first of the resize and the time limit opens the book.
    if (m_openedArguments)
        return;
    m_openedArguments = true;
    m_awaitingPlacement = false;
    // Open after the window has appeared, so a slow book never keeps it from showing.
    try {
        openCommandLineBook();
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
    }
    updateActions();
}

void MainWindow::openCommandLineBook() {
    if (m_arguments.isEmpty())
        return;
    openAndRemember(m_arguments.first());
}

void MainWindow::openBook(const QString& path) {
    openNow(path, false);
}

void MainWindow::openAndRemember(const QString& path) {
    openNow(path, true);
}

void MainWindow::acceptBookDrops() {
    // Parts of the window that take no drops themselves leave them to the window.
    setAcceptDrops(true);
    qApp->installEventFilter(new FileDropFilter(this, [this](const QList<QUrl>& urls) {
        const QString path = droppedBookFile(urls);
        if (path.isEmpty()) {
            showMessage(Book::UnknownFormatMessage);
            return;
        }
        try {
            openAndRemember(path);
        } catch (const std::exception& e) {
            showErrorBox(QString::fromUtf8(e.what()));
        }
    }));
}

void MainWindow::openNow(const QString& path, bool remember) {
    PaintTrace::mark("open");
    QElapsedTimer clock;
    clock.start();
    m_openMs = m_paginateMs = m_openEndedAt = 0;
    // The book is read beside the open one, which stays as it is when the new one cannot be
    // opened: an error reaches the caller, a book of unknown format is only reported.
    BookPreread::Read read = m_preread.take(path);
    if (!read.book) {
        read.book = std::make_unique<Book>();
        read.result = read.book->openBook(path);
    }
    Book& opened = *read.book;
    if (read.result == OpenResult::UnknownFormat) {
        showMessage(opened.unknownFormatMessage());
        return;
    }
    requireReadablePages(opened);
    PaintTrace::mark("book");
    m_openMs = clock.restart();
    m_openEndedAt = clock.msecsSinceReference();

    rememberPlace();
    // Tree items point at the entries about to be freed.
    clearTree();
    m_book.replaceWith(std::move(opened));
    m_findText.clear();
    m_openFolder = QFileInfo(path).absolutePath();
    m_bookmarks->setBook(QFileInfo(path).absoluteFilePath());
    m_placeSyncedPage = -1;
    showBookState();
    if (remember) {
        m_recentFiles->addFile(path);
        m_recentFiles->save();
    }
    showPageProgression();
    if (const auto place = ReadingPositions().find(path))
        m_viewer->showOpenedBookAt(place->documentUrl, place->fraction);
    else
        m_viewer->showOpenedBook();
    m_paginateMs = clock.elapsed();
    if (m_book.isProtected())
        showMessage(Book::ProtectedMessage);
    const QString missing = m_book.missingDocumentsMessage();
    if (!missing.isEmpty())
        showMessage(missing);
    updateActions();
}

void MainWindow::rememberPlace() {
    ReadingPosition place;
    if (!m_book.filePath().isEmpty() && m_viewer->currentPlace(place.documentUrl, place.fraction))
        ReadingPositions().remember(m_book.filePath(), place);
}

void MainWindow::showBookState() {
    showCaption();
    fillTree();
    // The text to find goes with the book.
    m_searchPanel->setRequest(findRequest());
    showSearchNote(QString());
    updateActions();
}

void MainWindow::showCaption() {
    setWindowTitle(m_book.caption());
}

void MainWindow::clearTree() {
    const QSignalBlocker quiet(m_contentsTree);
    m_contentsTree->clear();
    m_chapters.clear();
}

void MainWindow::fillTree() {
    clearTree();
    const QSignalBlocker quiet(m_contentsTree);
    std::function<void(QTreeWidgetItem*, const TocNode&)> add = [&](QTreeWidgetItem* parent,
                                                                    const TocNode& node) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contentsTree);
        item->setText(0, node.text);
        setTocEntry(item, node.entry);
        m_chapters.append(item, node.entry);
        for (const auto& child : node.children)
            add(item, *child);
    };
    for (const auto& root : m_book.toc().roots())
        add(nullptr, *root);
}

QString MainWindow::openDialogFolder() const {
    // The folder of the last book opened (in this run, else the first of the recent books),
    // else the user's documents, else the home folder.
    QString last = m_openFolder;
    if (last.isEmpty() && !m_recentFiles->items().isEmpty())
        last = QFileInfo(m_recentFiles->items().first()).absolutePath();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void MainWindow::chooseBookAndOpen() {
    const QString path = chooseBookFile
                             ? chooseBookFile()
                             : QFileDialog::getOpenFileName(
                                   this, QString(), openDialogFolder(),
                                   tr("E-books (%1);;All files (*)").arg(bookFileNamePatterns()),
                                   nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty())
        return;
    m_openFolder = QFileInfo(path).absolutePath();
    openAndRemember(path);
}

void MainWindow::toggleContents() {
    m_contentsPanel->setHidden(!m_contentsPanel->isHidden());
    action(Command::ShowContents)->setChecked(!m_contentsPanel->isHidden());
    if (m_contentsPanel->isHidden())
        htmlView()->webView()->setFocus();
}

void MainWindow::toggleFullScreen() {
    QAction* fullScreen = action(Command::FullScreen);
    // The action's check state was toggled by the trigger: it is the mode now wanted.
    if (fullScreen->isChecked()) {
        m_maximizedBeforeFullScreen = isMaximized();
        m_fileToolBar->hide();
        m_pageToolBar->hide();
        showFullScreen();
    } else {
        // Leaving full screen gives the window back as it was before.
        m_fileToolBar->show();
        m_pageToolBar->show();
        if (m_maximizedBeforeFullScreen)
            showMaximized();
        else
            showNormal();
    }
}

FindRequest MainWindow::findRequest() const {
    return {m_findText, m_viewer->textSearch().options()};
}

void MainWindow::askAndFind() {
    if (!m_book.isOpen())
        return;
    const std::optional<FindRequest> request =
        askFindText ? askFindText(findRequest()) : FindDialog::ask(this, findRequest());
    if (request)
        find(*request);
}

void MainWindow::find(const FindRequest& request) {
    if (!m_book.isOpen())
        return;
    m_findText = request.text;
    m_searchPanel->setRequest(request);
    // The list shows every hit where the reader can see it.
    if (!m_contentsPanel->isHidden())
        m_sideTabs->setCurrentWidget(m_searchPanel);
    // From the page asked for last, once it is shown.
    m_viewer->navigator().whenIdle([this, request] {
        m_viewer->textSearch().find(request.text, request.options);
        updateActions();
    });
}

void MainWindow::findNext(int direction) {
    const auto findText = [this, direction](const QString& text) {
        m_viewer->textSearch().findNext(text, m_viewer->textSearch().options(), direction);
        updateActions();
    };
    m_viewer->navigator().whenIdle([this, findText] {
        // With nothing typed, the text selected is looked for.
        if (!m_findText.isEmpty() || !m_book.isOpen())
            findText(m_findText);
        else
            htmlView()->selectionText(findText);
    });
}

void MainWindow::printChapter() {
    switch (m_viewer->print()) {
    case PrintStart::NoPrinter:
        offerPdf();
        break;
    case PrintStart::Failed:
        showError(tr("The chapter could not be printed."));
        break;
    case PrintStart::Started:
    case PrintStart::NoDocument:
        break;
    }
}

void MainWindow::offerPdf() {
    const QMessageBox::StandardButton answer =
        askQuestion(tr("No printer is set up. Save the chapter as a PDF file instead?"),
                    QMessageBox::Save | QMessageBox::Cancel);
    if (answer != QMessageBox::Save)
        return;
    const QFileInfo book(m_book.filePath());
    const QString suggested =
        QDir(openDialogFolder()).filePath(book.completeBaseName() + QStringLiteral(".pdf"));
    const QString path = choosePdfFile
                             ? choosePdfFile(suggested)
                             : QFileDialog::getSaveFileName(this, tr("Save as PDF"), suggested,
                                                            tr("PDF file (*.pdf)"));
    if (path.isEmpty())
        return;
    m_viewer->printToPdf(path, [this, path](bool written) {
        if (!written)
            showError(tr("The PDF file %1 could not be written.").arg(path));
    });
}

void MainWindow::goHome() {
    openUrl(HomeAddress);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (htmlView()->isPrinting()) {
        // The engine still writes the page out: the window closes once it has.
        event->ignore();
        connect(htmlView(), &HtmlView::printingEnded, this, &QWidget::close,
                Qt::SingleShotConnection);
        return;
    }
    rememberPlace();
    keepPlacement();
    QMainWindow::closeEvent(event);
}

namespace {

// The free areas of the screens, and which of them is the primary screen's.
QList<QRect> screenAreas(int& primary) {
    QList<QRect> screens;
    primary = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            primary = int(screens.size());
        screens << screen->availableGeometry();
    }
    return screens;
}

} // namespace

void MainWindow::placeWindow() {
    int primary = 0;
    const QList<QRect> screens = screenAreas(primary);
    QRect area;
    const std::optional<WindowPlacement> kept = loadWindowPlacement();
    if (kept) {
        area = fitWindowArea(kept->area, kept->frame, screens, primary);
        m_frameMargins = kept->frame;
        if (kept->contentsWidth > 0)
            m_contentsWidth = kept->contentsWidth;
    } else if (!screens.isEmpty()) {
        area = firstWindowArea(screens.at(primary));
    }
    if (area.isValid())
        setGeometry(area);
    m_contentsSplitter->setSizes({m_contentsWidth, std::max(1, width() - m_contentsWidth)});
    // After the geometry, which would end a maximized state; the area is the one the window
    // comes back to.
    if (kept && kept->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::keepOnScreen() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    // The frame is known only once the window is shown: a window placed with a smaller frame
    // in mind may stand out of its screen.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    int primary = 0;
    const QRect fitted = fitWindowArea(inner, frame, screenAreas(primary), primary);
    if (fitted != inner)
        setGeometry(fitted);
}

void MainWindow::keepPlacement() {
    WindowPlacement p;
    p.maximized = isFullScreen() ? m_maximizedBeforeFullScreen : isMaximized();
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    if (normal) {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        m_frameMargins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    p.area = normal || !normalGeometry().isValid() ? geometry() : normalGeometry();
    p.frame = m_frameMargins;
    p.contentsWidth = m_contentsPanel->isVisible() ? m_contentsPanel->width() : m_contentsWidth;
    saveWindowPlacement(p);
}

void MainWindow::showPageProgression() {
    QAction* previous = action(Command::PreviousPage);
    QAction* next = action(Command::NextPage);
    const bool rightToLeft = m_viewer->isRightToLeft();
    // The images of the left and right arrows, as the action table gives them.
    static const int LeftArrow = 4;
    static const int RightArrow = 3;
    previous->setIcon(actionImage(rightToLeft ? RightArrow : LeftArrow));
    next->setIcon(actionImage(rightToLeft ? LeftArrow : RightArrow));
    QAction* before = nullptr; // what follows the two arrows on the tool bar
    const QList<QAction*> actions = m_pageToolBar->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i) != previous && actions.at(i) != next) {
            before = actions.at(i);
            break;
        }
    }
    m_pageToolBar->removeAction(previous);
    m_pageToolBar->removeAction(next);
    m_pageToolBar->insertAction(before, rightToLeft ? next : previous);
    m_pageToolBar->insertAction(before, rightToLeft ? previous : next);
    for (QAction* a : {previous, next}) {
        if (QWidget* button = m_pageToolBar->widgetForAction(a))
            button->setFixedSize(ButtonWidth, ButtonHeight);
    }
    // The arrows' buttons are new.
    describeButtons(m_pageToolBar);
}

void MainWindow::createPageInput() {
    PageInputFilter::Targets targets{htmlView()->webView(), m_pageBox, m_viewerPanel,
                                     m_contentsTree};
    PageInputFilter::Commands commands{
        [this] { action(Command::PreviousPage)->trigger(); },
        [this] { action(Command::NextPage)->trigger(); },
        [this] { m_viewer->goToPage(1); },
        [this] { m_viewer->goToLastPage(); },
        [this] { action(Command::Find)->trigger(); },
        [this] { return m_viewer->isRightToLeft(); },
    };
    qApp->installEventFilter(new PageInputFilter(targets, commands, this));
    m_pageBox->installEventFilter(this);
    focusPageOnChoice();
    orderTabs();
    // The engine gives the view the widget that takes its keys once it shows a page.
    htmlView()->webView()->installEventFilter(this);
}

void MainWindow::focusPageOnChoice() {
    connect(m_contentsTree, &QTreeWidget::clicked, this, &MainWindow::focusPage);
    connect(m_contentsTree, &QTreeWidget::activated, this, &MainWindow::focusPage);
    connect(m_bookmarks, &BookmarkList::chosen, this, &MainWindow::focusPage);
    connect(m_searchPanel, &SearchPanel::hitActivated, this, &MainWindow::focusPage);
}

void MainWindow::focusPage() {
    htmlView()->webView()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::orderTabs() {
    // The view takes no focus itself; the widget the engine gives it does.
    QWidget* view = htmlView()->webView();
    QWidget* page = view->focusProxy() ? view->focusProxy() : view;
    setTabOrder(m_sideTabs->tabBar(), m_contentsTree);
    setTabOrder(m_contentsTree, m_bookmarks);
    // The search panel's own widgets keep their order, from its field to its list.
    setTabOrder(m_bookmarks, m_searchPanel->field());
    setTabOrder(m_searchPanel->list(), m_pageBox);
    setTabOrder(m_pageBox, page);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageBox)
        return pageBoxEvent(event);
    if (watched == htmlView()->webView() && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, &MainWindow::orderTabs); // once it is the view's focus proxy
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::pageBoxEvent(QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Select after the click that gave the focus has placed the caret.
        QTimer::singleShot(0, m_pageBox, &QLineEdit::selectAll);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        m_viewer->goToPage(pageFromBoxText(m_pageBox->text(), m_viewer->currentPage()));
        return true;
    }
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !pageBoxAcceptsChar(text.at(0));
}
