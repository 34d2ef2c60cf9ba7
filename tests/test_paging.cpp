#include "app/BookmarkList.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "tests/EngineTestMain.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "util/Error.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>
#include <QWebEngineView>
#include <QWheelEvent>

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

/// A book of chapters one.xhtml, two.xhtml, three.xhtml of the given numbers of lines, with an
/// NCX entry for each and one for the mark on line `markAt` of three.xhtml.
QString threeChapters(BookFolder& folder, int one, int two, int three, int markAt = 1) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Lines</dc:title>",
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"one\" href=\"one.xhtml\"/><item id=\"two\" href=\"two.xhtml\"/>"
                    "<item id=\"three\" href=\"three.xhtml\"/>",
                    "<itemref idref=\"one\"/><itemref idref=\"two\"/><itemref idref=\"three\"/>"))
        .add("toc.ncx",
             ncxXml(navPoint("One", "one.xhtml") + navPoint("Two", "two.xhtml") +
                    navPoint("Three", "three.xhtml") + navPoint("Mark", "three.xhtml#mark")))
        .add("one.xhtml", linesChapter(one))
        .add("two.xhtml", linesChapter(two))
        .add("three.xhtml", linesChapter(three, markAt));
    return folder.write(w);
}

struct Reader : ReaderWindow {
    Reader() : ReaderWindow(QSize(ViewWidth, ViewHeight)) {}
    /// Chapters of two, one and three pages.
    QString twoOneThree(BookFolder& folder, int markAt = 1) {
        const int lines = linesPerPage();
        return threeChapters(folder, 2 * lines - 3, 5, 3 * lines, markAt);
    }
    QWidget* documentWidget() const {
        QWidget* proxy = window.htmlView()->webView()->focusProxy();
        return proxy ? proxy : window.htmlView()->webView();
    }
    void key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(target, key, mods);
    }
    void wheel(QWidget* over, int delta) {
        const QPoint local = over->rect().center();
        QWheelEvent event(local, over->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }
};

} // namespace

class PagingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    void documentsOfTwoOneAndThreePages() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder));
        // Pages lie side by side, one view width apart.
        QCOMPARE(pageRows(r.viewer().pageTable()),
                 QStringList({"1 1 0 one.xhtml", "2 2 400 one.xhtml", "3 1 0 two.xhtml",
                              "4 1 0 three.xhtml", "5 2 400 three.xhtml", "6 3 800 three.xhtml"}));
        QCOMPARE(r.pageCount(), 6);
        QCOMPARE(r.page(), 1);
        QCOMPARE(r.box(), QString("1 / 6"));
        QCOMPARE(r.window.pageScrollBar()->maximum(), 6);
    }

    // A document that does not load in time must not hold up the count: it stands as one page,
    // is named as unfinished, and the table is not remembered, so the next open counts it again.
    void aDocumentThatDoesNotLoadInTimeIsOnePage() {
        BookFolder folder;
        // A book of its own, so that no table another test or run remembered is found for it.
        const int lines = Reader().linesPerPage();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml(
                     "<dc:title>" + QUuid::createUuid().toByteArray() + "</dc:title>",
                     "<item id=\"one\" href=\"one.xhtml\"/><item id=\"two\" href=\"two.xhtml\"/>"
                     "<item id=\"three\" href=\"three.xhtml\"/>",
                     "<itemref idref=\"one\"/><itemref idref=\"two\"/><itemref idref=\"three\"/>"))
            .add("one.xhtml", linesChapter(2 * lines - 3))
            .add("two.xhtml", linesChapter(5))
            .add("three.xhtml", linesChapter(3 * lines));
        const QString book = folder.write(w);
        {
            Reader r;
            r.viewer().setSequential(true);
            r.viewer().setDocumentLoadLimitMs(0, 0);
            openCounted(r.window, book);
            QCOMPARE(pageRows(r.viewer().pageTable(), false),
                     QStringList({"1 1 one.xhtml", "2 1 two.xhtml", "3 1 three.xhtml"}));
            QCOMPARE(r.viewer().unfinishedDocuments().size(), 3);
            QVERIFY(r.viewer().unfinishedDocuments().at(2).endsWith("three.xhtml"));
            r.viewer().turnPage(1);
            QCOMPARE(r.box(), QString("2 / 3"));
        }
        Reader r;
        r.viewer().setSequential(true);
        openCounted(r.window, book);
        QVERIFY(!r.viewer().lastTableCached());
        QCOMPARE(r.pageCount(), 6);
        QVERIFY(r.viewer().unfinishedDocuments().isEmpty());
    }

    // A chapter's page count is the number of pages its lines fill, at least one.
    void pageCounts_data() {
        QTest::addColumn<int>("pagesOfLines");
        QTest::addColumn<int>("moreLines");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty body") << 0 << 0 << 1;
        QTest::newRow("one line") << 0 << 1 << 1;
        QTest::newRow("exactly one page") << 1 << 0 << 1;
        QTest::newRow("one line more") << 1 << 1 << 2;
        QTest::newRow("exactly two pages") << 2 << 0 << 2;
        QTest::newRow("a line short of three") << 3 << -1 << 3;
        QTest::newRow("exactly three pages") << 3 << 0 << 3;
    }
    void pageCounts() {
        QFETCH(int, pagesOfLines);
        QFETCH(int, moreLines);
        QFETCH(int, pages);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int lines = pagesOfLines * r.linesPerPage() + moreLines;
        openCounted(r.window, threeChapters(folder, lines, 1, 1));
        QCOMPARE(r.pageCount(), pages + 2);
    }

    void readingOrderIsTheSpine() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml(
                     "",
                     "<item id=\"z\" href=\"afterword.xhtml\"/><item id=\"x\" href=\"extra.html\"/>"
                     "<item id=\"a\" href=\"Chapter1.XHTML\"/><item id=\"A2\" "
                     "href=\"chapter1.xhtml\"/>"
                     "<item id=\"css\" href=\"style.css\"/>",
                     "<itemref idref=\"a\"/><itemref idref=\"z\"/>",
                     "<reference type=\"cover\" href=\"cover.xhtml\" title=\"Cover\"/>"))
            .add("cover.xhtml", linesChapter(1))
            .add("afterword.xhtml", linesChapter(1))
            .add("extra.html", linesChapter(1))
            .add("Chapter1.XHTML", linesChapter(1))
            .add("style.css", "p{}");
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        // Only the cover and the spine are read: the manifest's other document is not.
        QCOMPARE(
            pageRows(r.viewer().pageTable()),
            QStringList({"1 1 0 cover.xhtml", "2 1 0 chapter1.xhtml", "3 1 0 afterword.xhtml"}));
    }

    // A book none of whose documents can be read is not opened.
    void bookWithoutDocumentsIsAnError() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"css\" href=\"style.css\"/>", "<itemref idref=\"css\"/>"));
        Reader r;
        try {
            openShown(r.window, folder.write(w));
            QFAIL("the open should have failed");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("This book has no readable pages."));
        }
        QVERIFY(!r.book().isOpen());
        QCOMPARE(r.pageCount(), 0);
        QCOMPARE(r.page(), 0);
        QCOMPARE(r.window.pageScrollBar()->maximum(), 50);
        QVERIFY(!r.window.action(Command::NextPage)->isEnabled());
        QVERIFY(!r.window.action(Command::Print)->isEnabled());
        r.viewer().goToPage(1);
        QCOMPARE(r.page(), 0);
    }

    void turningPagesShowsTheNextColumn() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder));
        HtmlView* view = r.window.htmlView();
        r.window.action(Command::NextPage)->trigger();
        QCOMPARE(r.box(), QString("2 / 6"));
        QCOMPARE(scrollLeft(*view), ViewWidth);
        QCOMPARE(scrollTop(*view), 0);
        r.viewer().goToPage(6);
        WAIT_SHOWN(r);
        QVERIFY(view->locationUrl().endsWith("three.xhtml"));
        QCOMPARE(scrollLeft(*view), 2 * ViewWidth);
        QCOMPARE(r.window.pageScrollBar()->value(), 6);
        QVERIFY(!r.window.action(Command::NextPage)->isEnabled());
        QVERIFY(r.window.action(Command::PreviousPage)->isEnabled());
    }

    // The screen changes once a turn: the page shown stays until the next document's page is
    // drawn, and a turn within a document or the first document of a book holds nothing back.
    void aTurnToAnotherDocumentKeepsThePageUntilTheNextIsDrawn() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        HtmlView* view = r.window.htmlView();
        QList<bool> frozenAtLoad;
        QObject watching; // the watch ends with the test, however it ends
        connect(view, &HtmlView::documentComplete, &watching,
                [&] { frozenAtLoad << view->isFrozen(); });
        openCounted(r.window, r.twoOneThree(folder));
        QCOMPARE(frozenAtLoad, QList<bool>({false}));
        r.viewer().turnPage(1);
        QVERIFY(!view->isFrozen());
        r.viewer().turnPage(1);
        QCOMPARE(r.page(), 3);
        WAIT_COMPARE(frozenAtLoad, QList<bool>({false, true}));
        QElapsedTimer clock;
        clock.start();
        WAIT_VERIFY(!view->isFrozen());
        // Thawed by the drawing, not by the limit.
        QVERIFY2(clock.elapsed() < HtmlView::FreezeLimitMs,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(view->webView()->updatesEnabled());
    }

    void aDocumentLeftUnshownIsShownAfterAWhile() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        HtmlView* view = r.window.htmlView();
        openCounted(r.window, r.twoOneThree(folder));
        view->freeze();
        QVERIFY(!view->webView()->updatesEnabled());
        QTest::qWait(HtmlView::FreezeLimitMs / 2);
        QVERIFY(view->isFrozen());
        WAIT_VERIFY(!view->isFrozen());
        QVERIFY(view->webView()->updatesEnabled());
    }

    void pageBoxInput_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page and count") << "5 / 6" << 5 << "5 / 6";
        QTest::newRow("leading blanks") << "   4" << 4 << "4 / 6";
        QTest::newRow("zero") << "0" << 1 << "0";
        QTest::newRow("beyond the book") << "77" << 1 << "77";
        QTest::newRow("empty") << "" << 1 << "";
        QTest::newRow("letters are dropped") << "3abc" << 3 << "3 / 6";
    }
    void pageBoxInput() {
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(QString, shown);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder));
        QLineEdit* box = r.window.pageBox();
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        WAIT_COMPARE(r.page(), page);
        QCOMPARE(box->text(), shown);
    }

    void keysTurnPagesInTheDocument_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Page Down") << 2 << int(Qt::Key_PageDown) << none << 3;
        QTest::newRow("Down") << 2 << int(Qt::Key_Down) << none << 3;
        QTest::newRow("Right") << 2 << int(Qt::Key_Right) << none << 3;
        QTest::newRow("Space") << 2 << int(Qt::Key_Space) << none << 3;
        QTest::newRow("Page Up") << 2 << int(Qt::Key_PageUp) << none << 1;
        QTest::newRow("Up") << 2 << int(Qt::Key_Up) << none << 1;
        QTest::newRow("Left") << 2 << int(Qt::Key_Left) << none << 1;
        QTest::newRow("Shift+Space") << 2 << int(Qt::Key_Space) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("End") << 2 << int(Qt::Key_End) << none << 6;
        QTest::newRow("Ctrl+End") << 2 << int(Qt::Key_End) << ctrl << 6;
        QTest::newRow("Home") << 5 << int(Qt::Key_Home) << none << 1;
        QTest::newRow("Ctrl+Home") << 5 << int(Qt::Key_Home) << ctrl << 1;
        QTest::newRow("the last page stays") << 6 << int(Qt::Key_PageDown) << none << 6;
        QTest::newRow("the first page stays") << 1 << int(Qt::Key_Left) << none << 1;
    }
    void keysTurnPagesInTheDocument() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder));
        r.viewer().goToPage(from);
        QCOMPARE(r.page(), from);
        WAIT_SHOWN(r);
        r.key(r.documentWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(r.page(), to);
        WAIT_SHOWN(r);
        QCOMPARE(scrollLeft(*r.window.htmlView()),
                 (r.viewer().pageTable().row(to).relPage - 1) * ViewWidth);
    }

    void pageBoxKeys() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder));
        // Up and Down in the page box turn pages; Left, Right and Home edit its text.
        r.key(r.window.pageBox(), Qt::Key_Down);
        QCOMPARE(r.page(), 2);
        r.key(r.window.pageBox(), Qt::Key_Right);
        r.key(r.window.pageBox(), Qt::Key_Home);
        QCOMPARE(r.page(), 2);
    }

    void wheelTurnsPagesOverTheViewerOnly() {
        BookFolder folder;
        Reader r; // the contents are shown
        openCounted(r.window, r.twoOneThree(folder));
        r.wheel(r.documentWidget(), -120);
        QCOMPARE(r.page(), 2);
        r.wheel(r.documentWidget(), -480); // a big turn is still one page
        QCOMPARE(r.page(), 3);
        r.wheel(r.documentWidget(), 120);
        QCOMPARE(r.page(), 2);
        r.window.action(Command::ShowContents)->trigger();
        QTreeWidget* tree = r.window.tree();
        const int scrolled = tree->verticalScrollBar()->value();
        r.wheel(tree->viewport(), -120);
        QCOMPARE(r.page(), 2);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
    }

    void tableOfContentsSetsThePage() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        // The mark stands on the third line of the third page of the third chapter.
        openCounted(r.window, r.twoOneThree(folder, 2 * r.linesPerPage() + 3));
        QTreeWidget* tree = r.window.tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        WAIT_COMPARE(r.page(), 1);
        tree->setCurrentItem(tree->topLevelItem(3)); // three.xhtml#mark
        WAIT_COMPARE(r.page(), 6);
        QCOMPARE(r.box(), QString("6 / 6"));
        QCOMPARE(r.window.pageScrollBar()->value(), 6);
        // Another entry of the same document goes to its place too.
        tree->setCurrentItem(tree->topLevelItem(2));
        WAIT_COMPARE(r.page(), 4);
        QCOMPARE(scrollLeft(*r.window.htmlView()), 0);
    }

    // As pages turn, the contents select the chapter being read without moving the page, and
    // the status bar says where the reader is. An entry chosen inside the chapter's document
    // stays selected.
    void theContentsFollowThePageShown() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, r.twoOneThree(folder, 2 * r.linesPerPage() + 3));
        QTreeWidget* tree = r.window.tree();
        auto* place = r.window.findChild<QLabel*>("readingPlace");
        QVERIFY(place);
        const QString dash = QString::fromUtf8(" \u2014 ");
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(place->text(), "One" + dash + "16%" + dash + "1 page left in the chapter");
        QAction* next = r.window.action(Command::NextPage);
        next->trigger();
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(place->text(), "One" + dash + "33%" + dash + "last page of the chapter");
        next->trigger();
        QCOMPARE(r.page(), 3);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        QCOMPARE(place->text(), "Two" + dash + "50%" + dash + "last page of the chapter");
        next->trigger();
        QCOMPARE(r.page(), 4); // selecting "Three" did not move the page
        QCOMPARE(tree->currentItem(), tree->topLevelItem(2));
        QCOMPARE(place->text(), "Three" + dash + "66%" + dash + "2 pages left in the chapter");
        tree->setCurrentItem(tree->topLevelItem(3)); // the mark, in the same document
        WAIT_COMPARE(r.page(), 6);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(3));
        QCOMPARE(place->text(), "Three" + dash + "100%" + dash + "last page of the chapter");
        r.window.action(Command::PreviousPage)->trigger();
        r.window.action(Command::PreviousPage)->trigger();
        r.window.action(Command::PreviousPage)->trigger();
        QCOMPARE(r.page(), 3);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
    }

    // Ctrl+D adds a bookmark at the page shown (once per place); the list shows its page,
    // chapter and first words in page order; a click goes there, also after a resize that
    // counted the pages again; the selected one is removed; they are kept for the next run. A
    // bookmark of a document the book no longer has is listed without a page and says so.
    void bookmarks() {
        BookFolder folder;
        QString book;
        MessageBoxRecorder boxes;
        {
            Reader r;
            book = r.twoOneThree(folder, 3);
            openCounted(r.window, book);
            BookmarkList* list = r.window.bookmarkList();
            QVERIFY(list->bookmarks().isEmpty());
            QAction* add = r.window.action(Command::AddBookmark);
            QCOMPARE(add->shortcut(), QKeySequence("Ctrl+D"));
            r.viewer().goToPage(6); // the last page
            add->trigger();
            WAIT_COMPARE(list->bookmarks().size(), 1);
            r.viewer().goToPage(4);
            add->trigger();
            add->trigger(); // the same place again adds nothing
            WAIT_COMPARE(list->bookmarks().size(), 2);
            WAIT_SHOWN(r);
            QCOMPARE(list->bookmarks().size(), 2);
            QCOMPARE(list->count(), 2);
            QVERIFY(list->item(0)->text().startsWith("4  Three\nLine 1"));
            QVERIFY2(list->item(1)->text().startsWith("6  Three\nLine"),
                     qPrintable(list->item(1)->text()));
            r.viewer().goToPage(1);
            list->itemClicked(list->item(1));
            WAIT_COMPARE(r.page(), 6);
            // A smaller view: more pages; the bookmark still finds its place.
            r.window.htmlView()->setFixedSize(ViewWidth, ViewHeight / 2);
            WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled() && r.pageCount() > 6, 60000);
            r.viewer().goToPage(1);
            list->itemClicked(list->item(0));
            WAIT_VERIFY(r.page() > 1);
            QString doc;
            double place = 0;
            QVERIFY(r.viewer().currentPlace(doc, place));
            QVERIFY(doc.endsWith("three.xhtml"));
            QCOMPARE(list->item(0)->text().section(' ', 0, 0), QString::number(r.page()));
            // Remove the selected one.
            QVERIFY(!r.window.action(Command::RemoveBookmark)->isEnabled());
            list->setCurrentRow(1);
            r.window.updateActions();
            QVERIFY(r.window.action(Command::RemoveBookmark)->isEnabled());
            r.window.action(Command::RemoveBookmark)->trigger();
            QCOMPARE(list->bookmarks().size(), 1);
        }
        // The next run shows the one kept, with one added by hand for a document now gone.
        const QString key = QFileInfo(book).absoluteFilePath();
        QList<Bookmark> kept = BookmarkStore().read(key);
        QCOMPARE(kept.size(), 1);
        kept.append({"epub://local/gone.xhtml", 0.5, "Gone", "Words"});
        QVERIFY(BookmarkStore().write(key, kept));
        Reader r;
        openCounted(r.window, book);
        BookmarkList* list = r.window.bookmarkList();
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith("4  Three"));
        QVERIFY(list->item(1)->text().startsWith(QString::fromUtf8("\u2014  Gone")));
        const int before = r.page();
        list->itemClicked(list->item(1));
        QCOMPARE(boxes.texts(), QStringList{"The bookmarked place is no longer in the book."});
        QCOMPARE(r.page(), before);
    }

    // A link followed in the book shows the whole page that holds its target, and its number.
    void aLinkInTheBookShowsTheTargetsPage() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int lines = r.linesPerPage();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
            .add("a.xhtml", xhtml("<p><a id=\"l\" href=\"b.xhtml#mark\">to the mark</a></p>"))
            .add("b.xhtml", linesChapter(4 * lines, 2 * lines + 5));
        openCounted(r.window, folder.write(w));
        evaluate(*r.window.htmlView(), "document.getElementById('l').click()");
        WAIT_COMPARE(r.page(), 1 + 3);
        WAIT_VERIFY(r.viewer().navigator().isIdle());
        QCOMPARE(scrollLeft(*r.window.htmlView()), 2 * ViewWidth);
        QCOMPARE(r.box(), QString("4 / 5"));
        r.window.action(Command::NextPage)->trigger();
        QCOMPARE(r.page(), 5);
    }

    // A document outside the reading order can be shown but has no page number; a turn goes
    // back to the page left for it.
    void aDocumentOutsideTheReadingOrder() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("",
                        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"n\" href=\"notes.xhtml\" "
                        "media-type=\"application/xhtml+xml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
            .add("a.xhtml", linesChapter(3))
            .add("b.xhtml", xhtml("<p><a id=\"l\" href=\"notes.xhtml\">the notes</a></p>"))
            .add("notes.xhtml", xhtml("<p>A note.</p>"));
        openCounted(r.window, folder.write(w));
        QCOMPARE(r.pageCount(), 2);
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        evaluate(*r.window.htmlView(), "document.getElementById('l').click()");
        WAIT_VERIFY(r.window.htmlView()->locationUrl().endsWith("notes.xhtml"));
        WAIT_COMPARE(r.box(), QString("- / 2"));
        QCOMPARE(r.page(), 0);
        QVERIFY(r.window.action(Command::NextPage)->isEnabled());
        QVERIFY(r.window.action(Command::PreviousPage)->isEnabled());
        r.window.action(Command::NextPage)->trigger();
        WAIT_COMPARE(r.page(), 2);
        WAIT_SHOWN(r);
        QVERIFY(r.window.htmlView()->locationUrl().endsWith("b.xhtml"));
    }

    // Nothing waits while a book is shown: a page turn, another open and closing the window
    // asked for meanwhile all take effect, and the newest request wins.
    void commandsWhileABookIsShownTakeEffect() {
        BookFolder folder;
        const QString first = threeChapters(folder, 30, 10, 40);
        EpubWriter w;
        w.container("c.opf")
            .add("c.opf", opfXml("<dc:title>Second</dc:title>", "<item id=\"a\" href=\"a.xhtml\"/>",
                                 "<itemref idref=\"a\"/>"))
            .add("a.xhtml", linesChapter(3));
        const QString second = folder.write(w, "second.epub");
        auto* r = new Reader;
        r->window.openBook(first);
        QVERIFY(r->viewer().isShowing());
        r->viewer().goToPage(3);
        r->window.openBook(second);
        QCOMPARE(r->book().filePath(), second);
        WAIT_SHOWN(*r);
        QCOMPARE(r->page(), 1);
        QVERIFY(r->window.htmlView()->locationUrl().endsWith("a.xhtml"));
        r->window.close();
        QVERIFY(!r->window.isVisible());
        delete r;
    }
};

PAGOLIN_ENGINE_TEST_MAIN(PagingTest)
#include "test_paging.moc"
