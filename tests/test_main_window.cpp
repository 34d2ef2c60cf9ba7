/*
 * Widget-level tests of MainWindow. They cover command enabling, captions, shortcuts and
 * screen-reader names, full screen, and where the keys go. They also cover opening from the
 * command line, the Open command and drops, what failed opens leave behind, and recovery from a
 * renderer crash. Further tests check that the web engine serves each book and window its own
 * content, what is kept in settings between runs, printing without a printer, and error-box
 * punctuation. The books are small EPUB files built with EpubWriter in a BookFolder. Dialogs are
 * replaced by assigning the window's function members and by recording message boxes. Slots that
 * use settings delete SettingsStore's file before and after, so runs do not see each other's
 * recent files or placement.
 */
#include "app/BookmarkList.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/SearchPanel.h"
#include "app/SettingsStore.h"
#include "app/WindowPlacement.h"
#include "book/BookSearch.h"
#include "tests/BrokenBooks.h"
#include "tests/EngineTestMain.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <csignal>
#include <sys/types.h>

namespace {

// Two spine documents and an NCX whose "One" entry has the child "Inside", so the tree shows two
// top-level entries and the first has one child.
QString sampleBook(BookFolder& folder, const QString& name = QStringLiteral("book.epub")) {
    EpubWriter w;
    w.container("OEBPS/content.opf")
        .add("OEBPS/content.opf",
             opfXml("<dc:title>Sample</dc:title>",
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"c2\" href=\"c2.xhtml\"/>",
                    "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>"))
        .add("OEBPS/toc.ncx", ncxXml(navPoint("One", "c1.xhtml", navPoint("Inside", "c1.xhtml#a")) +
                                     navPoint("Two", "c2.xhtml")))
        .add("OEBPS/c1.xhtml", xhtml("<p id=\"a\">One</p>"))
        .add("OEBPS/c2.xhtml", xhtml("<p>Two</p>"));
    return folder.write(w, name);
}

/// A book of one document, c1.xhtml, whose text is `colour` and whose style sheet, style.css,
/// gives its text that colour.
QString styledBook(BookFolder& folder, const QByteArray& colour, const QString& name) {
    EpubWriter w;
    w.container("content.opf");
    w.add("content.opf",
          opfXml("<dc:title>Styled</dc:title>",
                 "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>",
                 "<itemref idref=\"c1\"/>"));
    w.add("c1.xhtml", xhtml("<p>" + colour + "</p>",
                            "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\"/>"));
    // The colour is given in rgb() form because that is how getComputedStyle reports it, so both
    // halves of TextAndColour read e.g. "rgb(255, 0, 0) rgb(255, 0, 0)".
    w.add("style.css", "p { color: " + colour + " }");
    return folder.write(w, name);
}

/// A book of two documents, c0.xhtml and c1.xhtml, of `lines` lines each (see linesChapter()).
QString twoLongChapters(BookFolder& folder, int lines) {
    // The second document is built with "Word" so a test can tell from the shown text that the
    // page is in c1.xhtml.
    const auto [manifest, spine] = manyDocuments(2, "c");
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Two</dc:title>", manifest, spine))
        .add("c0.xhtml", linesChapter(lines))
        .add("c1.xhtml", linesChapter(lines, -1, "Word"));
    return folder.write(w);
}

/// Ends the process that draws `view`'s page, as a crash would.
bool killRenderer(HtmlView& view) {
    // renderProcessPid is 0 when no renderer runs; the pid > 0 guard matters because kill with pid
    // 0 would signal this whole process group.
    const qint64 pid = view.page()->renderProcessPid();
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

const QString PageReloaded = QStringLiteral("The page's renderer stopped; the page was reloaded.");
const QString PageNotReloaded = QStringLiteral(
    "The page's renderer stopped again; the page was not reloaded. Turn the page or open the "
    "book again to go on reading.");

/// The text of a styledBook() document and the colour it is shown in.
const QString TextAndColour = QStringLiteral("document.querySelector('p').textContent + ' ' + "
                                             "getComputedStyle(document.querySelector('p')).color");

/// Loads `url` in a page of its own on `profile` and returns what `js` gives there.
QString loadAndEvaluate(QWebEngineProfile* profile, const QUrl& url, const QString& js) {
    // A page of its own on the profile, so the answer shows what that profile's scheme handler
    // serves, whatever the window's view has loaded.
    QWebEnginePage page(profile);
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    // A timed-out or failed load gives a marker text, so the comparison fails with a readable
    // value.
    if (!finished.wait(60000) || !finished.first().first().toBool())
        return QStringLiteral("(not loaded)");
    QString result = QStringLiteral("(no answer)");
    bool done = false;
    // ApplicationWorld keeps the script apart from page scripts, but it still sees the DOM and
    // computed styles.
    page.runJavaScript(js, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    // If the callback never runs, the result stays "(no answer)".
    waitUntil([&] { return done; }, 60000);
    return result;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void commandsWithoutHandlersAreDisabled_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("enabledWithBook");
        // Adds one row per command, all sharing the same expected states without and with an open
        // book.
        const auto rows = [](std::initializer_list<std::pair<const char*, Command>> commands,
                             bool enabled, bool enabledWithBook) {
            for (const auto& [name, command] : commands)
                QTest::newRow(name) << command << enabled << enabledWithBook;
        };
        rows({{"open", Command::Open},
              {"home", Command::Home},
              {"show contents", Command::ShowContents},
              {"full screen", Command::FullScreen},
              {"exit", Command::Exit}},
             true, true);
        // Remove bookmark waits for a bookmark to be selected.
        rows({{"save", Command::Save},
              {"remove bookmark", Command::RemoveBookmark},
              {"recent files", Command::RecentFiles}},
             false, false);
        rows({{"mail book", Command::MailBook},
              {"properties", Command::Properties},
              {"print", Command::Print},
              {"add bookmark", Command::AddBookmark}},
             false, true);
    }
    void commandsWithoutHandlersAreDisabled() {
        QFETCH(Command, command);
        QFETCH(bool, enabled);
        QFETCH(bool, enabledWithBook);
        BookFolder folder;
        MainWindow w;
        w.show();
        // Checked on an empty window first and then after a book is open; Save stays hidden in
        // both states.
        QCOMPARE(w.action(command)->isEnabled(), enabled);
        openShown(w, sampleBook(folder));
        QCOMPARE(w.action(command)->isEnabled(), enabledWithBook);
        QVERIFY(!w.action(Command::Save)->isVisible());
    }

    void commandsCarryCaptionHintAndShortcut() {
        MainWindow w;
        QCOMPARE(w.action(Command::Open)->text(), QString("Open"));
        QCOMPARE(w.action(Command::Open)->toolTip(), QString("Open new book"));
        QCOMPARE(w.action(Command::Open)->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(w.action(Command::FindNext)->shortcut(), QKeySequence(Qt::Key_F3));
        // Zoom in is bound to the keypad plus with Ctrl, so the keypad modifier must be part of
        // the expected sequence.
        QCOMPARE(
            w.action(Command::ZoomIn)->shortcut(),
            QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
        QVERIFY(!w.action(Command::Print)->icon().isNull());
        QVERIFY(!w.action(Command::MailBook)->icon().isNull());
        QCOMPARE(w.action(Command::Exit)->shortcut(), QKeySequence("Ctrl+Q"));
    }

    // A screen reader names every tool bar button by the words a reader sees for its action,
    // and says its tool tip; no action shows its object name. A book read from right to left
    // puts new arrow buttons on the bar, named the same way.
    void toolBarButtonsCarryReadableNames() {
        BookFolder folder;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // QVERIFY inside the lambda only returns from the lambda, hence the currentTestFailed()
        // check after the first call.
        const auto checkButtons = [&w](const QString& when) {
            const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
            QVERIFY(bars.size() >= 3);
            QStringList names;
            for (QToolBar* bar : bars) {
                for (QAction* a : bar->actions()) {
                    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
                    if (!button)
                        continue;
                    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(button);
                    QVERIFY(said);
                    const QString name = said->text(QAccessible::Name);
                    names << name;
                    // An "act" prefix would mean the object name was read out, and an "&" would
                    // mean a mnemonic marker leaked into the name.
                    QVERIFY2(!name.isEmpty() && !name.startsWith("act") && !name.contains(u'&'),
                             qPrintable(when + ": " + a->objectName() + " is said as " + name));
                    QCOMPARE(said->text(QAccessible::Description), a->toolTip());
                }
            }
            QVERIFY2(names.contains("Previous page") && names.contains("Next page") &&
                         names.contains("Open"),
                     qPrintable(when + ": " + names.join(", ")));
        };
        checkButtons("a new window");
        if (QTest::currentTestFailed())
            return;
        for (QAction* a : w.findChildren<QAction*>()) {
            // Mnemonic markers are removed before comparing the caption with the object name.
            const QString shown = QString(a->text()).remove(u'&');
            QVERIFY2(shown.isEmpty() || shown != a->objectName(), qPrintable(shown));
            QVERIFY2(!QRegularExpression("^act[A-Z]").match(shown).hasMatch(), qPrintable(shown));
        }
        // The replace swaps opfXml's spine tag for one with page-progression-direction="rtl",
        // which makes the book read from right to left.
        openShown(w,
                  folder.write(EpubWriter()
                                   .container("content.opf")
                                   .add("content.opf",
                                        opfXml("<dc:title>Right to left</dc:title>",
                                               "<item id=\"c1\" href=\"c1.xhtml\" "
                                               "media-type=\"application/xhtml+xml\"/>",
                                               "<itemref idref=\"c1\"/>")
                                            .replace("<spine toc=\"ncx\">",
                                                     "<spine page-progression-direction=\"rtl\">"))
                                   .add("c1.xhtml", xhtml("<p>One</p>"))));
        QVERIFY(w.bookViewer()->isRightToLeft());
        checkButtons("a book read from right to left");
    }

    void ctrlQQuits() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Ctrl+Q triggers Exit, which closes the window.
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!w.isVisible());
    }

    // Full screen and back gives the window as it was: maximized, or restored.
    void fullScreenAndBackKeepsTheWindowState_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximized") << true;
        QTest::newRow("restored") << false;
    }
    void fullScreenAndBackKeepsTheWindowState() {
        QFETCH(bool, maximized);
        MainWindow w;
        if (maximized)
            w.showMaximized();
        else
            w.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction* fullScreen = w.action(Command::FullScreen);
        fullScreen->trigger();
        // In full screen the top tool bars are hidden, the exit button shows and the menu bar
        // stays.
        QVERIFY(w.windowState() & Qt::WindowFullScreen);
        QVERIFY(fullScreen->isChecked());
        for (QToolBar* bar : w.topToolBars())
            QVERIFY(bar->isHidden());
        QVERIFY(w.exitFullScreenButton()->isVisible());
        QVERIFY(w.menuBar()->isVisible());

        // The bar item leaves full screen like F11.
        w.exitFullScreenButton()->click();
        QCOMPARE(w.windowState(), maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        QVERIFY(!fullScreen->isChecked());
        for (QToolBar* bar : w.topToolBars())
            QVERIFY(!bar->isHidden());
        QVERIFY(w.exitFullScreenButton()->isHidden());
    }

    void hidingTheContentsMovesFocusToTheViewer() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.tocPanel()->isHidden());
        w.action(Command::ShowContents)->trigger();
        QVERIFY(!w.tocPanel()->isHidden());
        // The focus is put in the tree first, so hiding the panel must move it away; the viewer
        // itself or a child of it, such as the web view, may take it.
        w.tree()->setFocus();
        w.action(Command::ShowContents)->trigger();
        QVERIFY(w.tocPanel()->isHidden());
        WAIT_VERIFY(w.viewer()->hasFocus() ||
                    w.viewer()->isAncestorOf(QApplication::focusWidget()));
        // Showing it again leaves the focus where it was.
        QWidget* before = QApplication::focusWidget();
        w.action(Command::ShowContents)->trigger();
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // A chapter, a bookmark or a hit chosen by a click or Enter hands the keys to the page: the
    // page keys turn it at once. Moving in the contents with the arrows keeps the keys there;
    // Tab goes from the contents to the page box, then to the page.
    void choosingAnEntryHandsThePageKeysToThePage() {
        BookFolder folder;
        ReaderWindow r;
        // Three pages' worth of lines per chapter; the third chapter is twice as long and holds
        // the "Needle" words the search finds.
        const int lines = 3 * r.linesPerPage();
        EpubWriter book;
        book.container("content.opf")
            .add(
                "content.opf",
                opfXml("<dc:title>Keys</dc:title>",
                       "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                       "<item id=\"c1\" href=\"c1.xhtml\"/><item id=\"c2\" href=\"c2.xhtml\"/>"
                       "<item id=\"c3\" href=\"c3.xhtml\"/>",
                       "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"))
            .add("toc.ncx", ncxXml(navPoint("One", "c1.xhtml") + navPoint("Two", "c2.xhtml") +
                                   navPoint("Three", "c3.xhtml")))
            .add("c1.xhtml", linesChapter(lines))
            .add("c2.xhtml", linesChapter(lines))
            .add("c3.xhtml", linesChapter(2 * lines, -1, "Needle"));
        openCounted(r.window, folder.write(book));
        r.window.action(Command::ShowContents)->trigger();
        QTreeWidget* tree = r.window.tree();
        // A step counts as done only when the viewer has settled and no search is running.
        const auto settled = [&r] {
            return r.viewer().isSettled() && !r.viewer().bookSearch().isRunning();
        };
        // The click waits until the list is visible and the item's centre lies inside its
        // viewport, or the click would miss it.
        const auto click = [&](QAbstractItemView* list, const QModelIndex& index) {
            // A panel just shown is laid out from the event loop.
            WAIT_VERIFY(list->isVisible() &&
                        list->viewport()->rect().contains(list->visualRect(index).center()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(index).center());
            WAIT_VERIFY(settled());
        };
        // The page keys sent to the widget that has the keys turn the page shown.
        const auto turnsByKeys = [&](const QString& step) {
            // Three keys forward and two back, so after all five keys the page is one past where
            // it started; each key must move it by exactly one.
            for (const Qt::Key key :
                 {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Left, Qt::Key_PageUp}) {
                const int before = r.page();
                const int expected =
                    before + (key == Qt::Key_Left || key == Qt::Key_PageUp ? -1 : 1);
                QTest::keyClick(r.window.focusWidget(), key);
                WAIT_VERIFY(settled());
                QVERIFY2(r.page() == expected, qPrintable(QString("%1, key %2: page %3, not %4")
                                                              .arg(step)
                                                              .arg(QKeySequence(key).toString())
                                                              .arg(r.page())
                                                              .arg(expected)));
            }
        };
        // Each chapter fills `pages` pages, so e.g. with 3 pages the second chapter starts on page
        // 4.
        const int pages = r.pagesOf(lines);

        click(tree, tree->model()->index(1, 0));
        QCOMPARE(r.page(), pages + 1);
        turnsByKeys("a click in the contents");

        // Up and Down move in the tree, which keeps the keys; Enter hands them to the page.
        tree->setFocus();
        // Moving in the tree with Down shows "Three" at once, on page 2 * pages + 1, while the
        // focus stays in the tree.
        QTest::keyClick(tree, Qt::Key_Down);
        WAIT_VERIFY(settled());
        QCOMPARE(tree->currentItem(), tree->topLevelItem(2));
        QCOMPARE(r.page(), 2 * pages + 1);
        QTest::keyClick(tree, Qt::Key_Up);
        WAIT_VERIFY(settled());
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        QCOMPARE(r.window.focusWidget(), tree);
        // Return hands the keys to the page; the turns below would fail if the tree kept them.
        QTest::keyClick(tree, Qt::Key_Return);
        turnsByKeys("Enter in the contents");

        // Tab: the contents, the page box, the page.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Tab);
        QCOMPARE(r.window.focusWidget(), r.window.pageBox());
        QTest::keyClick(r.window.pageBox(), Qt::Key_Tab);
        QWidget* page = r.window.htmlView()->webView();
        QVERIFY(r.window.focusWidget() == page || page->isAncestorOf(r.window.focusWidget()));

        // A bookmark on page 2; the reader is then moved to page 1 so the click must bring page 2
        // back.
        r.viewer().goToPage(2);
        WAIT_VERIFY(settled());
        r.window.action(Command::AddBookmark)->trigger();
        WAIT_COMPARE(r.window.bookmarkList()->count(), 1);
        r.viewer().goToPage(1);
        WAIT_VERIFY(settled());
        r.window.sideTabs()->setCurrentWidget(r.window.bookmarkList());
        tree->setFocus();
        click(r.window.bookmarkList(), r.window.bookmarkList()->model()->index(0, 0));
        WAIT_COMPARE(r.page(), 2);
        WAIT_VERIFY(settled());
        turnsByKeys("a click on a bookmark");

        // The find dialog is replaced by a function that always asks for "needle".
        r.window.askFindText = [](const FindRequest&) {
            return std::optional<FindRequest>(FindRequest{"needle", {}});
        };
        r.window.action(Command::Find)->trigger();
        WAIT_VERIFY(settled());
        tree->setFocus();
        QListView* hits = r.window.searchPanel()->list();
        // The hit in row 3 lies on the first page of the third chapter.
        click(hits, hits->model()->index(3, 0));
        QCOMPARE(r.page(), 2 * pages + 1);
        turnsByKeys("a click on a hit");
    }

    void bookOnTheCommandLineFillsTreeAndCaption() {
        BookFolder folder;
        MessageBoxRecorder boxes;
        // The book is passed as a command-line path, which the window opens after it is shown.
        MainWindow w({sampleBook(folder)});
        w.show();
        WAIT_COMPARE(w.tree()->topLevelItemCount(), 2);
        // The caption is the book's title followed by the program's name.
        QCOMPARE(w.windowTitle(), QString("Sample - Pagolin"));
        QCOMPARE(w.tree()->topLevelItem(0)->text(0), QString("One"));
        QCOMPARE(w.tree()->topLevelItem(0)->child(0)->text(0), QString("Inside"));
        QVERIFY(boxes.shown.isEmpty());
    }

    // The window starts the engine's process with its placeholder page: the first book's
    // first document is shown in that process, not in one started only when it is asked for.
    void theFirstBookIsShownByTheProcessTheWindowStarted() {
        BookFolder folder;
        MainWindow w;
        w.show();
        QWebEnginePage* page = w.htmlView()->page();
        // The placeholder page must be loaded and its renderer running before the book opens, so
        // its pid can be compared afterwards.
        WAIT_VERIFY(w.htmlView()->hasDocument() && page->renderProcessPid() != 0);
        const qint64 started = page->renderProcessPid();
        openCounted(w, sampleBook(folder));
        QVERIFY(w.htmlView()->locationUrl().endsWith(u"c1.xhtml"_qs));
        QCOMPARE(page->renderProcessPid(), started);
    }

    // A renderer that stops is started again with the page the reader was at, and the status
    // bar says so; one that stops again and again is left alone after a few times, and a turn
    // of the page starts it again.
    void aStoppedRendererShowsThePageAgain() {
        BookFolder folder;
        ReaderWindow r;
        HtmlView& view = *r.window.htmlView();
        openCounted(r.window, twoLongChapters(folder, 3 * r.linesPerPage()));
        // Two chapters of three pages each give 6 pages; page 5 is the second page of c1.xhtml.
        QCOMPARE(r.pageCount(), 6);
        r.viewer().goToPage(5);
        WAIT_COMPARE(r.page(), 5);
        WAIT_SHOWN(r);
        QString url;
        double place = 0;
        QVERIFY(r.viewer().currentPlace(url, place));
        QVERIFY2(url.endsWith("c1.xhtml"), qPrintable(url));
        const QString words = shownWords(r.viewer());
        QVERIFY2(words.startsWith("Word"), qPrintable(words));
        // Three kills are each followed by a reload to the same place. The scroll offset of one
        // view width means the second page of the document is shown.
        for (int time = 1; time <= 3; ++time) {
            r.window.statusBar()->clearMessage();
            QVERIFY(killRenderer(view));
            WAIT_COMPARE(r.window.statusBar()->currentMessage(), PageReloaded);
            QCOMPARE(r.page(), 5);
            QVERIFY(view.hasDocument());
            WAIT_COMPARE_WITH_TIMEOUT(scrollLeft(view), view.width(), 20000);
            QString urlAgain;
            double placeAgain = -1;
            QVERIFY(r.viewer().currentPlace(urlAgain, placeAgain));
            QCOMPARE(urlAgain, url);
            QCOMPARE(placeAgain, place);
            QCOMPARE(shownWords(r.viewer()), words);
        }
        // The fourth kill is not followed by a reload, and the view no longer shows c1.xhtml.
        QVERIFY(killRenderer(view));
        WAIT_COMPARE(r.window.statusBar()->currentMessage(), PageNotReloaded);
        WAIT_VERIFY(view.hasDocument() && !view.locationUrl().endsWith("c1.xhtml"));
        // Turning the page starts a renderer again; page 6 sits at two view widths, the third page
        // of c1.xhtml.
        r.viewer().turnPage(1);
        WAIT_COMPARE(r.page(), 6);
        QVERIFY(view.hasDocument());
        WAIT_COMPARE(scrollLeft(view), 2 * view.width());
    }

    // Two books whose stylesheets and pictures have the same paths, opened one after the other
    // in one window: the second book's documents show its own, not what the engine kept of the
    // first book's.
    void aSecondBookShowsItsOwnStylesheet() {
        BookFolder folder;
        // Both books use the same internal paths and differ only in colour, so any content kept
        // from the first book would show the wrong colour.
        const QString first = styledBook(folder, "rgb(255, 0, 0)", "first.epub");
        const QString second = styledBook(folder, "rgb(0, 0, 255)", "second.epub");
        ReaderWindow r;
        const auto colour = [&] {
            return evaluate(*r.window.htmlView(), TextAndColour).toString();
        };
        openCounted(r.window, first);
        QCOMPARE(colour(), QString("rgb(255, 0, 0) rgb(255, 0, 0)"));
        openCounted(r.window, second);
        QCOMPARE(colour(), QString("rgb(0, 0, 255) rgb(0, 0, 255)"));
        // The second book again and, before it has been shown, the first one.
        openShown(r.window, second);
        openCounted(r.window, first);
        QCOMPARE(colour(), QString("rgb(255, 0, 0) rgb(255, 0, 0)"));
    }

    // Two windows with two books whose documents have the same URLs: each window's engine
    // profile serves its own book, whichever window was made last.
    void twoWindowsShowTheirOwnBooks() {
        BookFolder folder;
        const QString first = styledBook(folder, "rgb(255, 0, 0)", "first.epub");
        const QString second = styledBook(folder, "rgb(0, 0, 255)", "second.epub");
        ReaderWindow one;
        ReaderWindow two;
        openCounted(one.window, first);
        openCounted(two.window, second);
        QCOMPARE(evaluate(*one.window.htmlView(), TextAndColour).toString(),
                 QString("rgb(255, 0, 0) rgb(255, 0, 0)"));
        QCOMPARE(evaluate(*two.window.htmlView(), TextAndColour).toString(),
                 QString("rgb(0, 0, 255) rgb(0, 0, 255)"));
        // The same URL in both profiles; each profile must answer with its own window's book.
        const QUrl url("epub://local/c1.xhtml");
        QCOMPARE(loadAndEvaluate(one.window.htmlView()->page()->profile(), url, TextAndColour),
                 QString("rgb(255, 0, 0) rgb(255, 0, 0)"));
        QCOMPARE(loadAndEvaluate(two.window.htmlView()->page()->profile(), url, TextAndColour),
                 QString("rgb(0, 0, 255) rgb(0, 0, 255)"));
    }

    // A book is counted for the size of the view: a view that changed size when the status bar
    // got its first text would be counted again, and its table cached under the passing size.
    void theViewKeepsItsSizeWhateverTheStatusBarSays() {
        BookFolder folder;
        // Labels whose text stands taller than an empty bar, as some desktop fonts do.
        const QFont font = QApplication::font();
        QFont large = font;
        large.setPointSize(24);
        QApplication::setFont(large, "QLabel");
        MainWindow w;
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize before = w.htmlView()->size();
        openCounted(w, sampleBook(folder));
        // The first text the status bar gets, with the 24-point label font.
        w.statusBar()->showMessage("Counting pages: 1 of 2 documents");
        QApplication::processEvents();
        const QSize after = w.htmlView()->size();
        QApplication::setFont(font, "QLabel");
        QCOMPARE(after, before);
    }

    // Shown maximized, the window opens its book once it has its size (or after a moment
    // when no window manager gives it one).
    void aMaximizedWindowOpensItsBook() {
        BookFolder folder;
        MessageBoxRecorder boxes;
        MainWindow w({sampleBook(folder)});
        w.showMaximized();
        WAIT_COMPARE(w.tree()->topLevelItemCount(), 2);
        WAIT_VERIFY(w.bookViewer()->isSettled());
        QCOMPARE(w.bookViewer()->currentPage(), 1);
        QVERIFY(boxes.shown.isEmpty());
    }

    void openProblemsAreShownInBoxes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        // NoIcon marks problems that only warn, Critical marks books that fail; endsWith is used
        // because each text starts with a prefix about the file.
        QTest::newRow("unknown format")
            << "unknown" << int(QMessageBox::NoIcon)
            << "The container document \"META-INF/container.xml\" names no package document.";
        QTest::newRow("not an EPUB book")
            << "no-container" << int(QMessageBox::Critical)
            << "it is not an EPUB book, as it has no META-INF/container.xml.";
        QTest::newRow("no readable pages")
            << "unreadable" << int(QMessageBox::Critical) << "This book has no readable pages.";
        QTest::newRow("a document missing")
            << "missing-document" << int(QMessageBox::NoIcon)
            << "1 of 2 documents of this book is missing; it is left out.";
        QTest::newRow("missing file")
            << "missing" << int(QMessageBox::Critical) << "the file does not exist.";
        QTest::newRow("not a book")
            << "text" << int(QMessageBox::Critical) << "it is not a ZIP archive.";
        QTest::newRow("protected")
            << "protected" << int(QMessageBox::NoIcon) << Book::ProtectedMessage;
    }
    void openProblemsAreShownInBoxes() {
        QFETCH(QString, kind);
        QFETCH(int, icon);
        QFETCH(QString, text);
        BookFolder folder;
        const QString path = brokenBook(folder, kind);
        MessageBoxRecorder boxes;
        MainWindow w({path});
        w.show();
        WAIT_COMPARE(boxes.shown.size(), 1);
        QCOMPARE(int(boxes.shown[0].icon), icon);
        QVERIFY2(boxes.shown[0].text.endsWith(text), qPrintable(boxes.shown[0].text));
        // Open must stay usable after a failed open, so the reader can choose another book.
        QCOMPARE(w.action(Command::Open)->isEnabled(), true);
    }

    void openCommandOpensTheChosenBook() {
        BookFolder folder;
        const QString path = sampleBook(folder);
        MainWindow w;
        w.show();
        int asked = 0;
        w.chooseBookFile = [&] {
            ++asked;
            // The first call returns an empty path, which the window treats as a cancelled dialog.
            return asked == 1 ? QString() : path;
        };
        w.action(Command::Open)->trigger(); // cancelled
        QCOMPARE(w.book().isOpen(), false);
        w.action(Command::Open)->trigger();
        QCOMPARE(w.book().filePath(), path);
        QCOMPARE(w.tree()->topLevelItemCount(), 2);
    }

    // Two runs of the program, each opening a book from its command line.
    void booksOpenedFromTheCommandLineAreRemembered() {
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        BookFolder folder;
        const QString first = sampleBook(folder, "first.epub");
        const QString second = sampleBook(folder);
        MessageBoxRecorder boxes;
        // Each window is destroyed at the end of its loop pass and saves its settings, as the end
        // of a run would.
        for (const QString& path : {first, second}) {
            MainWindow w({path});
            w.show();
            WAIT_VERIFY(w.book().isOpen());
        }
        MainWindow third;
        third.show();
        QStringList items;
        for (QAction* a : third.recentFilesMenu()->actions())
            items << a->text();
        // Most recent first: the book opened second comes first.
        QVERIFY2(items == QStringList({second, first}), qPrintable(items.join(" | ")));
        QSettings stored(settings, QSettings::IniFormat);
        // All stored values go into the single group the program uses.
        QCOMPARE(stored.childGroups(), QStringList({SettingsStore::sectionName("Software/EPub")}));
        stored.beginGroup(SettingsStore::sectionName("Software/EPub"));
        QCOMPARE(stored.value("MRU1").toString(), second);
        QCOMPARE(stored.value("MRU2").toString(), first);

        // A click on a recent file only opens it: the order stays.
        third.recentFilesMenu()->actions().at(1)->trigger();
        QCOMPARE(third.book().filePath(), first);
        QSettings after(settings, QSettings::IniFormat);
        after.beginGroup(SettingsStore::sectionName("Software/EPub"));
        QCOMPARE(after.value("MRU1").toString(), second);
        QFile::remove(settings);
    }

    // A book that cannot be opened leaves the open one as it was: caption, tree, page, view,
    // commands and recent files.
    void failedOpenChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text file") << "text"
                                   << "it is not a ZIP archive";
        QTest::newRow("unknown format") << "unknown"
                                        << "names no package document.";
        QTest::newRow("no readable pages") << "unreadable"
                                           << "This book has no readable pages.";
    }
    void failedOpenChangesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        BookFolder folder;
        QString bad;
        // Three kinds of bad file: plain text under an .epub name, a container.xml that names no
        // package, and a package with no readable pages.
        if (kind == "text")
            bad = folder.writeRaw("Just some text.\n", "renamed.epub");
        else if (kind == "unknown")
            bad =
                folder.write(EpubWriter().add("META-INF/container.xml", "<container/>"), "u.epub");
        else
            bad = folder.write(
                EpubWriter().container("c.opf").add(
                    "c.opf", opfXml("", "<item id='a' href='a.html'/>", "<itemref idref='a'/>")),
                "empty.epub");
        const QString good = sampleBook(folder);
        MessageBoxRecorder boxes;
        MainWindow w;
        // A fixed view size keeps the page layout the same on any screen.
        w.htmlView()->setFixedSize(400, 300);
        w.show();
        QString next = good;
        w.chooseBookFile = [&next] { return next; };
        w.action(Command::Open)->trigger();
        // Page turns are checked only after the pages have been counted.
        WAIT_VERIFY_WITH_TIMEOUT(!w.bookViewer()->isCounting(), 60000);
        w.action(Command::NextPage)->trigger();
        QCOMPARE(w.bookViewer()->currentPage(), 2);
        const QString caption = w.windowTitle();
        const QString pageBox = w.pageBox()->text();
        const QString location = w.htmlView()->locationUrl();
        const QStringList recent = {good};

        next = bad;
        QString error;
        // A failed open may be reported by an exception or by a box; `told` takes the exception
        // text, else the last box shown.
        try {
            w.action(Command::Open)->trigger();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        const QString told =
            error.isEmpty() && !boxes.shown.isEmpty() ? boxes.shown.last().text : error;
        QVERIFY2(told.contains(shown), qPrintable(told));
        QCOMPARE(w.book().filePath(), good);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.tree()->topLevelItemCount(), 2);
        QCOMPARE(w.tree()->topLevelItem(0)->text(0), QString("One"));
        QCOMPARE(w.bookViewer()->currentPage(), 2);
        QCOMPARE(w.pageBox()->text(), pageBox);
        QCOMPARE(w.htmlView()->locationUrl(), location);
        QVERIFY(w.action(Command::PreviousPage)->isEnabled());
        QStringList items;
        for (QAction* a : w.recentFilesMenu()->actions())
            items << a->text();
        QCOMPARE(items, recent);
        // The book still reads: the previous page and a tree entry are shown.
        w.action(Command::PreviousPage)->trigger();
        QCOMPARE(w.bookViewer()->currentPage(), 1);
        w.tree()->setCurrentItem(w.tree()->topLevelItem(1));
        WAIT_COMPARE(w.bookViewer()->currentPage(), 2);
        QFile::remove(settings);
    }

    // Files dropped on the window, here on the web view (which would otherwise take them): a
    // book file opens as File > Open opens it and goes to the recent files; of two, the first
    // opens; anything else is told to be of an unknown format and changes nothing.
    void droppedFiles_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("opened");
        const QString spaced = "Caf\u00e9 \u00fcber alles.epub";
        QTest::newRow("a book whose name has a space and accents") << QStringList{spaced} << spaced;
        QTest::newRow("two books: the first")
            << QStringList{"first.epub", "book.epub"} << "first.epub";
        // A plain text file opens as a book; its text gives two contents entries, like the sample
        // book.
        QTest::newRow("a text book") << QStringList{"notes.txt"} << "notes.txt";
        QTest::newRow("a file of no book format") << QStringList{"notes.odt"} << QString();
        QTest::newRow("a folder") << QStringList{"folder"} << QString();
        // When the first dropped file is of no book format, the whole drop is refused, even with a
        // book after it.
        QTest::newRow("a file of no book format, then a book")
            << QStringList{"notes.odt", "book.epub"} << QString();
        QTest::newRow("a web address") << QStringList{"https://example.com/book.epub"} << QString();
    }
    void droppedFiles() {
        QFETCH(QStringList, dropped);
        QFETCH(QString, opened);
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        BookFolder folder;
        sampleBook(folder, "first.epub");
        sampleBook(folder, "book.epub");
        sampleBook(folder, "Caf\u00e9 \u00fcber alles.epub");
        // Two entries in the contents, as the sample book has: the start and a chapter.
        folder.writeRaw("Some notes.\n\nChapter 1\n\nMore notes.\n", "notes.txt");
        folder.writeRaw("Some notes.\n", "notes.odt");
        QDir(folder.path({})).mkdir("folder");
        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(folder.path(name)));
        QMimeData data;
        data.setUrls(urls);
        MessageBoxRecorder boxes;
        MainWindow w;
        w.show();
        QWidget* view = w.htmlView()->webView();
        // The events go to the web view's focus proxy when it has one, since that child widget is
        // the one that gets input.
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // The drag must be accepted on entry, or no drop would follow.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QStringList recent;
        if (opened.isEmpty()) {
            WAIT_COMPARE(boxes.shown.size(), 1);
            QCOMPARE(boxes.shown[0].text, QString("Unknown ebook format."));
            QVERIFY(!w.book().isOpen());
        } else {
            WAIT_COMPARE(w.book().filePath(), folder.path(opened));
            QCOMPARE(w.tree()->topLevelItemCount(), 2);
            QVERIFY(boxes.shown.isEmpty());
            recent << folder.path(opened);
        }
        QStringList items;
        for (QAction* a : w.recentFilesMenu()->actions())
            items << a->text();
        QCOMPARE(items, recent);
        QFile::remove(settings);
    }

    // The first start opens at two thirds of the screen; size, place, maximized state and the
    // contents panel's width come back at the next start.
    void theWindowsPlacementIsRemembered() {
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        QRect kept;
        {
            MainWindow w;
            const QRect available = w.screen()->availableGeometry();
            // firstWindowArea gives the area a window takes on its first start, two thirds of the
            // available screen.
            QCOMPARE(w.geometry(), firstWindowArea(available));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(available.contains(w.frameGeometry()));
            w.action(Command::ShowContents)->trigger();
            kept = QRect(available.topLeft() + QPoint(20, 30), QSize(520, 420));
            w.setGeometry(kept);
            WAIT_COMPARE(w.geometry(), kept);
            // The splitter is set to 300 and 220 pixels; the contents panel's 300 is what the next
            // start must bring back.
            w.findChild<QSplitter*>()->setSizes({300, 220});
            WAIT_COMPARE(w.tocPanel()->width(), 300);
            w.close();
        }
        {
            MainWindow w;
            // Placement is restored when the window is built, before it is shown.
            QCOMPARE(w.geometry(), kept);
            QVERIFY(!(w.windowState() & Qt::WindowMaximized));
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.action(Command::ShowContents)->trigger();
            WAIT_COMPARE(w.tocPanel()->width(), 300);
            w.showMaximized();
            WAIT_VERIFY(w.isMaximized());
            w.close();
        }
        {
            MainWindow w;
            QVERIFY(w.windowState() & Qt::WindowMaximized);
            // Back from maximized, it has the size it had before.
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.showNormal();
            // showNormal must bring back the geometry kept before the window was maximized.
            WAIT_COMPARE(w.geometry(), kept);
        }
        QFile::remove(settings);
    }

    // A window remembered larger than the screen, or on a screen that is gone, opens inside the
    // screen there is.
    void aRememberedWindowOpensInsideTheScreen_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger than the screen") << QPoint(0, 0) << QSize(3000, 2000);
        QTest::newRow("on a screen that is gone") << QPoint(-5000, 0) << QSize(400, 300);
    }
    void aRememberedWindowOpensInsideTheScreen() {
        QFETCH(QPoint, offset);
        QFETCH(QSize, size);
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        WindowPlacement kept;
        kept.area = QRect(offset, size);
        kept.frame = QMargins(0, 0, 0, 0);
        // The placement is written straight to settings, as a previous run would have saved it.
        saveWindowPlacement(kept);
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.screen()->availableGeometry().contains(w.frameGeometry()));
        QFile::remove(settings);
    }

    // The Open dialog starts in the folder of the last book opened, else in the user's
    // documents or home folder.
    void theOpenDialogStartsAtTheLastBook() {
        const QString settings = SettingsStore::defaultFileName();
        QFile::remove(settings);
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // With no settings, the dialog starts in the documents folder if it exists, else in the
        // home folder.
        const QString nothingYet = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        BookFolder folder;
        const QString path = sampleBook(folder);
        const QString bookFolder = QFileInfo(path).absolutePath();
        {
            MainWindow w;
            QCOMPARE(w.openDialogFolder(), nothingYet);
            w.chooseBookFile = [&] { return path; };
            w.action(Command::Open)->trigger();
            QCOMPARE(w.book().filePath(), path);
            QCOMPARE(w.openDialogFolder(), bookFolder);
        }
        {
            // The next run starts where the last book came from.
            MainWindow w;
            QCOMPARE(w.openDialogFolder(), bookFolder);
        }
        QFile::remove(settings);
    }

    // Printing without a printer says so and offers to save the chapter as a PDF file.
    void printingWithoutAPrinterOffersAPdf_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("declined") << false;
    }
    void printingWithoutAPrinterOffersAPdf() {
        QFETCH(bool, save);
        BookFolder folder;
        QList<MessageBoxRequest> boxes;
        setMessageBoxResponder([&](const MessageBoxRequest& r) {
            boxes << r;
            // Only the question box is answered with Save, and only in the "saved" row; every
            // other box is cancelled.
            return r.icon == QMessageBox::Question && save ? QMessageBox::Save
                                                           : QMessageBox::Cancel;
        });
        MainWindow w;
        w.show();
        openShown(w, sampleBook(folder));
        // A printer source that returns null acts as a machine with no printer.
        w.bookViewer()->printer().setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
        QString suggested;
        const QString pdf = folder.path("chapter.pdf");
        w.choosePdfFile = [&](const QString& offered) {
            suggested = offered;
            return pdf;
        };
        w.action(Command::Print)->trigger();
        setMessageBoxResponder(nullptr);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).icon, QMessageBox::Question);
        QVERIFY(boxes.at(0).text.startsWith(QStringLiteral("No printer is set up.")));
        if (!save) {
            QVERIFY(suggested.isEmpty());
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        // The suggested file name is the book's name with .pdf.
        QCOMPARE(suggested, folder.path("book.pdf"));
        QFile written(pdf);
        // Printing to PDF ends asynchronously, so the check waits until it is done, then looks for
        // the PDF header bytes.
        WAIT_VERIFY_WITH_TIMEOUT(!w.htmlView()->isPrinting(), 60000);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(5) == "%PDF-");
    }

    // A run without a printer set up (as these tests run) says so at once: nothing waits for a
    // printer that is not there.
    void printingInARunWithoutPrinters() {
        // Skipped when a printer exists, since then no "no printer" box would come.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer set up");
        BookFolder folder;
        MessageBoxRecorder boxes;
        MainWindow w;
        w.show();
        openShown(w, sampleBook(folder));
        w.action(Command::Print)->trigger();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.at(0).text.startsWith(QStringLiteral("No printer is set up.")));
        QVERIFY(!w.bookViewer()->printer().printing());
    }

    void homeOpensASearchEngineInTheBrowser() {
        MainWindow w;
        QUrl opened;
        // openUrl is replaced so the test reads the address instead of starting a browser.
        w.openUrl = [&](const QUrl& url) { opened = url; };
        w.action(Command::Home)->trigger();
        QCOMPARE(opened.scheme(), QString("https"));
    }

    void errorBoxTextPunctuation_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Together these rows give the rule: a period is added after a letter, a digit or "/", not
        // after ".", "!" or ")", and an empty message stays empty.
        QTest::newRow("letter") << "Error downloding setup"
                                << "Error downloding setup.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("period") << "Done."
                                << "Done.";
        QTest::newRow("bang") << "Stop!"
                              << "Stop!";
        QTest::newRow("parenthesis") << "failed (x)"
                                     << "failed (x)";
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("non-ASCII letter")
            << QString::fromUtf8("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxTextPunctuation() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
    }
};

PAGOLIN_ENGINE_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
