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
#include <QTreeWidgetItemIterator>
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

} // namespace

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FArguments(arguments) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Book::AppTitle);
    setWindowIcon(applicationIcon());
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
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
    const QSignalBlocker quiet(tvTOC);
    tvTOC->clear();
}

QAction* MainWindow::action(const QString& name) const {
    return FActions.value(name);
}

QWidget* MainWindow::viewer() const {
    return m_viewer->view();
}

HtmlView* MainWindow::htmlView() const {
    return m_viewer->view();
}

QList<QToolBar*> MainWindow::topToolBars() const {
    return {tlbTop, tlbTop2};
}

void MainWindow::createActions() {
    for (const ActionInfo& info : mainActions()) {
        auto* a = new QAction(info.caption, this);
        a->setObjectName(info.name);
        a->setToolTip(info.hint.isEmpty() ? QString(info.caption).remove(u'&') : info.hint);
        a->setStatusTip(info.hint);
        a->setIcon(actionImage(info.image));
        a->setShortcut(info.shortcut);
        a->setCheckable(info.checkable);
        a->setVisible(info.visible);
        // Shortcuts work in full screen too, where the tool bar is hidden.
        addAction(a);
        FActions.insert(info.name, a);
        connect(a, &QAction::triggered, this, [this, a] {
            if (const auto handler = FHandlers.value(a))
                handler();
            updateActions();
        });
    }
    bind(QStringLiteral("actOpen"), [this] { actOpenExecute(); });
    bind(QStringLiteral("actHome"), [this] { actHomeExecute(); });
    bind(QStringLiteral("actShowTOC"), [this] { actShowTOCExecute(); });
    bind(QStringLiteral("actFullScreen"), [this] { actFullScreenExecute(); });
    bind(QStringLiteral("actExit"), [this] { close(); });
    bind(
        QStringLiteral("actProperties"), [this] { showBookProperties(this, FBook); },
        [this] { return FBook.isOpen(); });
    bind(
        QStringLiteral("actPrint"), [this] { actPrintExecute(); },
        [this] { return FBook.isOpen(); });
    bind(
        QStringLiteral("actPrevPage"), [this] { m_viewer->turnPage(-1); },
        [this] { return m_viewer->canTurnBack(); });
    bind(
        QStringLiteral("actNextPage"), [this] { m_viewer->turnPage(1); },
        [this] { return m_viewer->canTurnForward(); });
    bind(
        QStringLiteral("actZoomIn"),
        [this] {
            m_viewer->zoomIn();
            saveZoom(m_viewer->zoom());
        },
        [this] { return m_viewer->canZoomIn(); });
    bind(
        QStringLiteral("actZoomOut"),
        [this] {
            m_viewer->zoomOut();
            saveZoom(m_viewer->zoom());
        },
        [this] { return m_viewer->canZoomOut(); });
    bind(QStringLiteral("actCopy"), [this] { m_viewer->copy(); });
    bind(QStringLiteral("actFind"), [this] { actFindExecute(); });
    bind(QStringLiteral("actFindNext"), [this] { actFindNextExecute(1); });
    bind(QStringLiteral("actFindPrevious"), [this] { actFindNextExecute(-1); });
    bind(
        QStringLiteral("actEmail"), [this] { actEmailExecute(FBook); },
        [this] { return FBook.isOpen(); });
    bind(
        QStringLiteral("actAddBookmark"), [this] { addBookmark(); },
        [this] { return FBook.isOpen() && m_viewer->currentPage() > 0; });
    bind(
        QStringLiteral("actDelBookmark"), [this] { m_bookmarks->removeSelected(); },
        [this] { return m_bookmarks->hasSelection(); });
    bind(QStringLiteral("actPreferences"), [this] { showPreferences(); });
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
    OperationGuard& guard = m_viewer->guard();
    if (guard.isBusy()) {
        // A page turn still runs: the bookmark is for the page it shows.
        guard.whenIdle(QStringLiteral("bookmark"), [this] { addBookmark(); });
        return;
    }
    const OperationGuard::Scope running(guard);
    Bookmark b;
    if (!m_viewer->currentPlace(b.documentUrl, b.place))
        return;
    // The page is found again by the text at its top, and the caption is that text.
    QString shown;
    int to = 0;
    if (m_viewer->shownText(shown, b.textPlace, to) &&
        documentKey(shown) == documentKey(b.documentUrl))
        b.caption = m_viewer->wordsAtTextPlace(b.textPlace);
    else
        b.textPlace = -1;
    if (b.textPlace < 0)
        b.caption = m_viewer->wordsAtPlace(b.place);
    b.chapter = m_chapterTitle;
    knowBookmarkPage(b, m_viewer->currentPage());
    m_bookmarks->add(b);
    statusBar()->showMessage(QStringLiteral("Bookmark added"), 3000);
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
        ShowMessage(QStringLiteral("The bookmarked place is no longer in the book."));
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
    QAction* in = action(QStringLiteral("actZoomIn"));
    in->setShortcuts({in->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                      QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    QAction* out = action(QStringLiteral("actZoomOut"));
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

void MainWindow::bind(const QString& name, std::function<void()> execute,
                      std::function<bool()> update) {
    FHandlers.insert(action(name), std::move(execute));
    if (update)
        FUpdates.insert(action(name), std::move(update));
}

void MainWindow::updateActions() {
    // A command without a handler is disabled; one with an update rule follows it.
    for (QAction* a : std::as_const(FActions)) {
        const auto update = FUpdates.value(a);
        a->setEnabled(FHandlers.contains(a) && (!update || update()));
    }
    if (FExitFullScreenButton)
        FExitFullScreenButton->setVisible(action(QStringLiteral("actFullScreen"))->isChecked());
}

void MainWindow::createPanels() {
    pnlTOC = new QWidget;
    pnlTOC->setObjectName(QStringLiteral("pnlTOC"));
    tvTOC = new QTreeWidget;
    tvTOC->setObjectName(QStringLiteral("tvTOC"));
    tvTOC->setHeaderHidden(true);
    tvTOC->setIndentation(20);
    tvTOC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTOC->setAllColumnsShowFocus(true);
    tvTOC->setMouseTracking(true);
    QFont treeFont(QStringLiteral("Verdana"));
    treeFont.setPointSizeF(8.25);
    tvTOC->setFont(treeFont);
    // The selection stays drawn when the tree loses the focus.
    QPalette palette = tvTOC->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tvTOC->setPalette(palette);
    connect(tvTOC, &QTreeWidget::currentItemChanged, this,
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
    ToolBar1 = new QToolBar;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->addAction(action(QStringLiteral("actAddBookmark")));
    ToolBar1->addAction(action(QStringLiteral("actDelBookmark")));
    m_bookmarks = new BookmarkList([this](const Bookmark& b) { return bookmarkPage(b); });
    connect(m_bookmarks, &BookmarkList::chosen, this, &MainWindow::goToBookmark);
    connect(m_bookmarks, &BookmarkList::listChanged, this, &MainWindow::placeBookmarks);
    connect(m_bookmarks, &QListWidget::itemSelectionChanged, this, &MainWindow::updateActions);
    m_sideTabs = new QTabWidget;
    m_sideTabs->setObjectName(QStringLiteral("sideTabs"));
    m_sideTabs->setDocumentMode(true);
    m_sideTabs->addTab(tvTOC, QStringLiteral("Contents"));
    m_sideTabs->addTab(m_bookmarks, QStringLiteral("Bookmarks"));
    auto* tocLayout = new QVBoxLayout(pnlTOC);
    tocLayout->setContentsMargins(0, 0, 0, 0);
    tocLayout->setSpacing(0);
    tocLayout->addWidget(m_sideTabs);
    tocLayout->addWidget(ToolBar1);
    pnlTOC->hide();

    mmoPage = new QLineEdit(QStringLiteral("1 / 1"));
    mmoPage->setObjectName(QStringLiteral("mmoPage"));
    mmoPage->setAlignment(Qt::AlignCenter);
    mmoPage->setMaxLength(15);
    mmoPage->setFixedSize(105, ButtonHeight);
    QFont pageFont(QStringLiteral("Tahoma"));
    pageFont.setPointSizeF(18);
    mmoPage->setFont(pageFont);

    createViewerPanel();
    createSearchTab();
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(pnlTOC);
    Splitter1->addWidget(m_viewerPanel);
    Splitter1->setStretchFactor(1, 1);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (pnlTOC->isVisible())
            m_contentsWidth = pnlTOC->width();
    });
    setCentralWidget(Splitter1);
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
    connect(m_searchPanel, &SearchPanel::hitActivated, this, [this](int index) {
        m_viewer->guard().whenIdle(QStringLiteral("find"),
                                   [this, index] { m_viewer->textSearch().showHit(index); });
    });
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
    m_viewer = new BookViewer(FBook);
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
    connect(m_viewer, &BookViewer::countingFailed, this, &ShowErrorBox);
    connect(tvTOC, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                m_viewer->showTocEntry(now != nullptr, tocEntryOf(now), tocEntryOf(before));
            });
}

void MainWindow::showPageNumber() {
    const int count = m_viewer->pageCount();
    mmoPage->setText(PageBoxText(m_viewer->currentPage(), m_viewer->lastShownPage(), count,
                                 m_viewer->isCounting()));
    fitPageBoxWidth();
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
    QList<QTreeWidgetItem*> items;
    QList<int> starts;
    const PageTable& pages = m_viewer->pageTable();
    for (QTreeWidgetItemIterator it(tvTOC); *it; ++it) {
        const BookEntry* entry = tocEntryOf(*it);
        items << *it;
        starts << (entry ? pages.firstPageOf(documentUrlOf(*entry)) : 0);
    }
    const int count = m_viewer->isCounting() ? 0 : m_viewer->pageCount();
    const ReadingPlace place = ReadingPlace::of(starts, m_viewer->currentPage(),
                                                m_viewer->lastShownPage(), std::max(count, 1));
    QTreeWidgetItem* chapter = place.chapter >= 0 ? items.at(place.chapter) : nullptr;
    // An entry selected that starts where the chapter found does (a place inside the same
    // document) stays selected.
    const qsizetype selected = items.indexOf(tvTOC->currentItem());
    // Only a page turn moves the selection: an entry the reader chose or cleared stays so.
    const bool turned = m_viewer->currentPage() != m_placeSyncedPage;
    m_placeSyncedPage = m_viewer->currentPage();
    if (turned && chapter && (selected < 0 || starts.at(selected) != starts.at(place.chapter))) {
        // The tree follows the page; it must not turn the page itself.
        const QSignalBlocker quiet(tvTOC);
        tvTOC->setCurrentItem(chapter);
        tvTOC->scrollToItem(chapter);
        tvTOC->viewport()->update();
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

void MainWindow::fitPageBoxWidth() {
    // The box never narrows, so it does not jump as the numbers change.
    const int w = QFontMetrics(mmoPage->font()).horizontalAdvance(mmoPage->text() + u'_');
    if (w > mmoPage->width() - 5)
        mmoPage->setFixedWidth(w + 20);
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
    auto addButton = [this](QToolBar* bar, const char* name) {
        QAction* a = action(QString::fromLatin1(name));
        bar->addAction(a);
        if (QWidget* button = bar->widgetForAction(a))
            button->setFixedSize(ButtonWidth, ButtonHeight);
    };
    tlbTop = makeRow(QStringLiteral("tlbTop"));
    addButton(tlbTop, "actOpen");
    addButton(tlbTop, "actSave");
    addButton(tlbTop, "actShowTOC");
    addButton(tlbTop, "actEmail");
    tlbTop->addWidget(separator(8));
    addButton(tlbTop, "actPrint");
    tlbTop->addWidget(separator(8));
    addToolBarBreak(Qt::TopToolBarArea);

    tlbTop2 = makeRow(QStringLiteral("tlbTop2"));
    addButton(tlbTop2, "actPrevPage");
    addButton(tlbTop2, "actNextPage");
    tlbTop2->addWidget(mmoPage);
    tlbTop2->addWidget(separator(8));
    addButton(tlbTop2, "actZoomIn");
    addButton(tlbTop2, "actZoomOut");
    tlbTop2->addWidget(separator(8));
    addButton(tlbTop2, "actHome");
}

void MainWindow::createMenus() {
    auto hiddenItem = [](QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setVisible(false);
        a->setEnabled(false);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(action(QStringLiteral("actOpen")));
    file->addAction(action(QStringLiteral("actProperties")));
    file->addAction(action(QStringLiteral("actPrint")));
    RecentlyopenedePubfiles1 = file->addMenu(QStringLiteral("Recent ePub files"));
    RecentlyopenedePubfiles1->setObjectName(QStringLiteral("RecentlyopenedePubfiles1"));
    file->addAction(action(QStringLiteral("actExit")));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    hiddenItem(edit, QStringLiteral("Cut"));
    edit->addAction(action(QStringLiteral("actCopy")));
    hiddenItem(edit, QStringLiteral("Paste"));
    edit->addAction(action(QStringLiteral("actFind")));
    edit->addAction(action(QStringLiteral("actFindNext")));
    edit->addAction(action(QStringLiteral("actFindPrevious")));
    edit->addSeparator();
    edit->addAction(action(QStringLiteral("actPreferences")));

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    createPageDisplayMenu(view);
    createReadModeMenu(view);
    view->addAction(action(QStringLiteral("actFullScreen")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    QAction* about = help->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("About1"));
    connect(about, &QAction::triggered, this, [this] { showAboutBox(this); });
    QAction* updates = help->addAction(QStringLiteral("Check for updates"));
    updates->setObjectName(QStringLiteral("Checkforupdates1"));
    connect(updates, &QAction::triggered, this, [this] { Checkforupdates1Click(this); });

    // The bar item that leaves full screen stands at the right end of the menu bar.
    ExitFullScreen = new QAction(QStringLiteral("F11 - Exit full screen"), this);
    ExitFullScreen->setObjectName(QStringLiteral("ExitFullScreen"));
    connect(ExitFullScreen, &QAction::triggered, this,
            [this] { action(QStringLiteral("actFullScreen"))->trigger(); });
    FExitFullScreenButton = new QToolButton(menuBar());
    FExitFullScreenButton->setDefaultAction(ExitFullScreen);
    FExitFullScreenButton->setAutoRaise(true);
    FExitFullScreenButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FExitFullScreenButton->setFocusPolicy(Qt::NoFocus);
    menuBar()->setCornerWidget(FExitFullScreenButton, Qt::TopRightCorner);
    FExitFullScreenButton->hide();
}

void MainWindow::createPageDisplayMenu(QMenu* view) {
    QMenu* menu = view->addMenu(QStringLiteral("Page display"));
    menu->setObjectName(QStringLiteral("pageDisplayMenu"));
    auto* group = new QActionGroup(this);
    const std::pair<PageDisplay, QString> choices[] = {
        {PageDisplay::Automatic, QStringLiteral("Automatic")},
        {PageDisplay::Single, QStringLiteral("Single page")},
        {PageDisplay::Double, QStringLiteral("Double page")},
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
    QMenu* menu = view->addMenu(QStringLiteral("Read mode"));
    menu->setObjectName(QStringLiteral("readModeMenu"));
    auto* group = new QActionGroup(this);
    for (ReadMode mode : ReadModes::all()) {
        QAction* a = menu->addAction(ReadModes::caption(mode));
        a->setObjectName(QStringLiteral("readMode_") + ReadModes::name(mode));
        a->setCheckable(true);
        a->setChecked(mode == m_readMode);
        group->addAction(a);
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
    FMRU = new TadpMRU(this);
    FMRU->setRegistryPath(QStringLiteral("Software/EPub"));
    FMRU->setParentMenuItem(RecentlyopenedePubfiles1);
    // A click only opens: the list is neither reordered nor saved.
    FMRU->setOnClick([this](QObject*, const QString& fileName) { OpenBook(fileName); });
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    PaintTrace::mark("window");
    keepOnScreen();
    // A maximized window is shown at its normal size first and given the whole screen by the
    // window manager a moment later. The book waits for that size (or a short while, for a
    // window manager that never sends it): pages counted for the passing size would be thrown
    // away, and their table would be the one cached.
    const QRect whole = isFullScreen() ? screen()->geometry() : screen()->availableGeometry();
    m_awaitingPlacement = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                          frameGeometry().size() != whole.size();
    if (m_awaitingPlacement)
        QTimer::singleShot(PlacementWaitMs, this, &MainWindow::windowPlaced);
    else
        QTimer::singleShot(0, this, &MainWindow::windowPlaced);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PaintTrace::mark("resize", QStringLiteral("%1x%2").arg(width()).arg(height()));
    if (m_awaitingPlacement && event->oldSize().isValid() && event->size() != event->oldSize())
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
        FormShow();
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    }
    updateActions();
}

void MainWindow::FormShow() {
    if (FArguments.isEmpty())
        return;
    openAndRemember(FArguments.first());
}

void MainWindow::OpenBook(const QString& path) {
    openNow(path, false);
}

void MainWindow::openAndRemember(const QString& path) {
    openNow(path, true);
}

void MainWindow::acceptBookDrops() {
    // Parts of the window that take no drops themselves leave them to the window.
    setAcceptDrops(true);
    qApp->installEventFilter(new FileDropFilter(this, [this](const QList<QUrl>& urls) {
        const QString path = DroppedBookFile(urls);
        if (path.isEmpty()) {
            ShowMessage(Book::UnknownFormatMessage);
            return;
        }
        try {
            openAndRemember(path);
        } catch (const std::exception& e) {
            ShowErrorBox(QString::fromUtf8(e.what()));
        }
    }));
}

void MainWindow::openNow(const QString& path, bool remember) {
    OperationGuard& guard = m_viewer->guard();
    PaintTrace::mark("open", guard.isBusy() ? QStringLiteral("later") : QString());
    if (guard.isBusy()) {
        // The running operation still uses the book: open once it has ended.
        guard.whenIdle(QStringLiteral("open"), [this, path, remember] {
            try {
                openNow(path, remember);
            } catch (const std::exception& e) {
                ShowErrorBox(QString::fromUtf8(e.what()));
            }
        });
        return;
    }
    const OperationGuard::Scope running(guard);
    QElapsedTimer clock;
    clock.start();
    FOpenMs = FPaginateMs = FOpenEndedAt = 0;
    // The book is read beside the open one, which stays as it is when the new one cannot be
    // opened: an error reaches the caller, a book of unknown format is only reported.
    Book opened;
    if (opened.openBook(path) == OpenResult::UnknownFormat) {
        ShowMessage(opened.unknownFormatMessage());
        return;
    }
    requireReadablePages(opened);
    PaintTrace::mark("book");
    FOpenMs = clock.restart();
    FOpenEndedAt = clock.msecsSinceReference();

    rememberPlace();
    {
        // Tree items point at the entries about to be freed.
        const QSignalBlocker quiet(tvTOC);
        tvTOC->clear();
    }
    FBook.replaceWith(std::move(opened));
    m_findText.clear();
    FOpenFolder = QFileInfo(path).absolutePath();
    m_bookmarks->setBook(QFileInfo(path).absoluteFilePath());
    m_placeSyncedPage = -1;
    showBookState();
    if (remember) {
        FMRU->AddItem(path);
        FMRU->SaveMRU();
    }
    showPageProgression();
    if (const auto place = ReadingPositions().find(path))
        m_viewer->showOpenedBookAt(place->documentUrl, place->fraction);
    else
        m_viewer->showOpenedBook();
    FPaginateMs = clock.elapsed();
    if (FBook.isProtected())
        ShowMessage(Book::ProtectedMessage);
    const QString missing = FBook.missingDocumentsMessage();
    if (!missing.isEmpty())
        ShowMessage(missing);
    updateActions();
}

void MainWindow::rememberPlace() {
    ReadingPosition place;
    if (!FBook.filePath().isEmpty() && m_viewer->currentPlace(place.documentUrl, place.fraction))
        ReadingPositions().remember(FBook.filePath(), place);
}

void MainWindow::showBookState() {
    SetBookCaption();
    fillTree();
    // The text to find goes with the book.
    m_searchPanel->setRequest(findRequest());
    showSearchNote(QString());
    updateActions();
}

void MainWindow::SetBookCaption() {
    setWindowTitle(FBook.caption());
}

void MainWindow::fillTree() {
    const QSignalBlocker quiet(tvTOC);
    tvTOC->clear();
    std::function<void(QTreeWidgetItem*, const TocNode&)> add = [&](QTreeWidgetItem* parent,
                                                                    const TocNode& node) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvTOC);
        item->setText(0, node.text);
        setTocEntry(item, node.entry);
        for (const auto& child : node.children)
            add(item, *child);
    };
    for (const auto& root : FBook.toc().roots())
        add(nullptr, *root);
}

QString MainWindow::openDialogFolder() const {
    // The folder of the last book opened (in this run, else the first of the recent books),
    // else the user's documents, else the home folder.
    QString last = FOpenFolder;
    if (last.isEmpty() && !FMRU->items().isEmpty())
        last = QFileInfo(FMRU->items().first()).absolutePath();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void MainWindow::actOpenExecute() {
    const QString path =
        chooseBookFile ? chooseBookFile()
                       : QFileDialog::getOpenFileName(this, QString(), openDialogFolder(),
                                                      QStringLiteral("EPub file book (*.epub)"),
                                                      nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty())
        return;
    FOpenFolder = QFileInfo(path).absolutePath();
    openAndRemember(path);
}

void MainWindow::actShowTOCExecute() {
    pnlTOC->setHidden(!pnlTOC->isHidden());
    action(QStringLiteral("actShowTOC"))->setChecked(!pnlTOC->isHidden());
    if (pnlTOC->isHidden())
        htmlView()->webView()->setFocus();
}

void MainWindow::actFullScreenExecute() {
    QAction* fullScreen = action(QStringLiteral("actFullScreen"));
    // The action's check state was toggled by the trigger: it is the mode now wanted.
    if (fullScreen->isChecked()) {
        m_maximizedBeforeFullScreen = isMaximized();
        tlbTop->hide();
        tlbTop2->hide();
        showFullScreen();
    } else {
        // Leaving full screen gives the window back as it was before.
        tlbTop->show();
        tlbTop2->show();
        if (m_maximizedBeforeFullScreen)
            showMaximized();
        else
            showNormal();
    }
}

FindRequest MainWindow::findRequest() const {
    return {m_findText, m_viewer->textSearch().options()};
}

void MainWindow::actFindExecute() {
    if (!FBook.isOpen())
        return;
    const std::optional<FindRequest> request =
        askFindText ? askFindText(findRequest()) : FindDialog::ask(this, findRequest());
    if (request)
        find(*request);
}

void MainWindow::find(const FindRequest& request) {
    if (!FBook.isOpen())
        return;
    m_findText = request.text;
    m_searchPanel->setRequest(request);
    // The list shows every hit where the reader can see it.
    if (!pnlTOC->isHidden())
        m_sideTabs->setCurrentWidget(m_searchPanel);
    // A search asked for while another operation waits runs once that one has ended.
    m_viewer->guard().whenIdle(QStringLiteral("find"), [this, request] {
        m_viewer->textSearch().find(request.text, request.options);
        updateActions();
    });
}

void MainWindow::actFindNextExecute(int direction) {
    m_viewer->guard().whenIdle(QStringLiteral("find"), [this, direction] {
        // With nothing typed, the text selected is looked for.
        QString text = m_findText;
        if (text.isEmpty() && FBook.isOpen()) {
            const OperationGuard::Scope running(m_viewer->guard());
            text = htmlView()->selectionText();
        }
        m_viewer->textSearch().findNext(text, m_viewer->textSearch().options(), direction);
        updateActions();
    });
}

void MainWindow::actPrintExecute() {
    switch (m_viewer->print()) {
    case PrintStart::NoPrinter:
        offerPdf();
        break;
    case PrintStart::Failed:
        ShowError(QStringLiteral("The chapter could not be printed."));
        break;
    case PrintStart::Started:
    case PrintStart::NoDocument:
        break;
    }
}

void MainWindow::offerPdf() {
    const QMessageBox::StandardButton answer =
        AskQuestion(QStringLiteral("No printer is set up. Save the chapter as a PDF file instead?"),
                    QMessageBox::Save | QMessageBox::Cancel);
    if (answer != QMessageBox::Save)
        return;
    const QFileInfo book(FBook.filePath());
    const QString suggested =
        QDir(openDialogFolder()).filePath(book.completeBaseName() + QStringLiteral(".pdf"));
    const QString path =
        choosePdfFile ? choosePdfFile(suggested)
                      : QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), suggested,
                                                     QStringLiteral("PDF file (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!m_viewer->printToPdf(path))
        ShowError(QStringLiteral("The PDF file %1 could not be written.").arg(path));
}

void MainWindow::actHomeExecute() {
    openUrl(HomeAddress);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    OperationGuard& guard = m_viewer->guard();
    if (guard.isBusy()) {
        // Closing now would free what the running operation uses: close once it has ended.
        event->ignore();
        guard.whenIdle(QStringLiteral("close"), [this] { close(); });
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
    Splitter1->setSizes({m_contentsWidth, std::max(1, width() - m_contentsWidth)});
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
    p.contentsWidth = pnlTOC->isVisible() ? pnlTOC->width() : m_contentsWidth;
    saveWindowPlacement(p);
}

void MainWindow::showPageProgression() {
    QAction* previous = action(QStringLiteral("actPrevPage"));
    QAction* next = action(QStringLiteral("actNextPage"));
    const bool rightToLeft = m_viewer->isRightToLeft();
    // The images of the left and right arrows, as the action table gives them.
    static const int LeftArrow = 4;
    static const int RightArrow = 3;
    previous->setIcon(actionImage(rightToLeft ? RightArrow : LeftArrow));
    next->setIcon(actionImage(rightToLeft ? LeftArrow : RightArrow));
    QAction* before = nullptr; // what follows the two arrows on the tool bar
    const QList<QAction*> actions = tlbTop2->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i) != previous && actions.at(i) != next) {
            before = actions.at(i);
            break;
        }
    }
    tlbTop2->removeAction(previous);
    tlbTop2->removeAction(next);
    tlbTop2->insertAction(before, rightToLeft ? next : previous);
    tlbTop2->insertAction(before, rightToLeft ? previous : next);
    for (QAction* a : {previous, next}) {
        if (QWidget* button = tlbTop2->widgetForAction(a))
            button->setFixedSize(ButtonWidth, ButtonHeight);
    }
}

void MainWindow::createPageInput() {
    PageInputFilter::Targets targets{htmlView()->webView(), mmoPage, m_viewerPanel, tvTOC};
    PageInputFilter::Commands commands{
        [this] { action(QStringLiteral("actPrevPage"))->trigger(); },
        [this] { action(QStringLiteral("actNextPage"))->trigger(); },
        [this] { m_viewer->goToPage(1); },
        [this] { m_viewer->goToLastPage(); },
        [this] { action(QStringLiteral("actFind"))->trigger(); },
        [this] { return m_viewer->isRightToLeft(); },
    };
    qApp->installEventFilter(new PageInputFilter(targets, commands, this));
    mmoPage->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mmoPage)
        return pageBoxEvent(event);
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::pageBoxEvent(QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Select after the click that gave the focus has placed the caret.
        QTimer::singleShot(0, mmoPage, &QLineEdit::selectAll);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        m_viewer->goToPage(PageFromBoxText(mmoPage->text(), m_viewer->currentPage()));
        return true;
    }
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !PageBoxAcceptsChar(text.at(0));
}
