#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "util/Error.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>
#include <QWheelEvent>

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

/// A chapter whose body is exactly `height` pixels tall, with an element "mark" at `markAt`.
QByteArray block(int height, int markAt = -1) {
    QByteArray body = "<div style=\"height:" + QByteArray::number(height) + "px\"></div>";
    if (markAt >= 0)
        body = "<div style=\"position:absolute;top:" + QByteArray::number(markAt) +
               "px\" id=\"mark\">x</div>" + body;
    return xhtml(body, "<style>html,body{margin:0;padding:0;border:0}</style>");
}

/// A book of chapters one.xhtml, two.xhtml, three.xhtml of the given heights, with an NCX entry
/// for each and one for the mark in three.xhtml.
QString threeChapters(BookFolder& folder, int one, int two, int three, int markAt = 0) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Blocks</dc:title>",
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"one\" href=\"one.xhtml\"/><item id=\"two\" href=\"two.xhtml\"/>"
                    "<item id=\"three\" href=\"three.xhtml\"/>",
                    "<itemref idref=\"one\"/><itemref idref=\"two\"/><itemref idref=\"three\"/>"))
        .add("toc.ncx",
             ncxXml(navPoint("One", "one.xhtml") + navPoint("Two", "two.xhtml") +
                    navPoint("Three", "three.xhtml") + navPoint("Mark", "three.xhtml#mark")))
        .add("one.xhtml", block(one))
        .add("two.xhtml", block(two))
        .add("three.xhtml", block(three, markAt));
    return folder.write(w);
}

struct Reader : ReaderWindow {
    Reader() : ReaderWindow(QSize(ViewWidth, ViewHeight)) {}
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
    void init() {
        setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    }
    void cleanup() { setMessageBoxResponder(nullptr); }

    void documentsOfTwoOneAndThreePages() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, threeChapters(folder, 600, 300, 900));
        QCOMPARE(pageRows(r.book()),
                 QStringList({"1 1 0 one.xhtml", "2 2 300 one.xhtml", "3 1 0 two.xhtml",
                              "4 1 0 three.xhtml", "5 2 300 three.xhtml", "6 3 600 three.xhtml"}));
        QCOMPARE(r.book().FPageCount, 6);
        QCOMPARE(r.book().FCurrPage, 1);
        QCOMPARE(r.box(), QString("1 / 6"));
        QCOMPARE(r.window.viewerPanel()->scrollBar()->maximum(), 6);
    }

    // Blocks of exact height measure as whole views: a page count is the quotient taken up.
    void pageCounts_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty body") << 0 << 0;
        QTest::newRow("0.3 view") << 90 << 1;
        QTest::newRow("one view") << 300 << 1;
        QTest::newRow("1.5 views") << 450 << 2;
        QTest::newRow("two views") << 600 << 2;
        QTest::newRow("2.3 views") << 690 << 3;
        QTest::newRow("three views") << 900 << 3;
    }
    void pageCounts() {
        QFETCH(int, height);
        QFETCH(int, pages);
        BookFolder folder;
        Reader r;
        openCounted(r.window, threeChapters(folder, height, 300, 300));
        QCOMPARE(r.book().FPageCount, pages + 2);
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
            .add("cover.xhtml", block(300))
            .add("afterword.xhtml", block(300))
            .add("extra.html", block(300))
            .add("Chapter1.XHTML", block(300))
            .add("style.css", "p{}");
        Reader r;
        openCounted(r.window, folder.write(w));
        // Only the cover and the spine are read: the manifest's other document is not.
        QCOMPARE(pageRows(r.book()), QStringList({"1 1 0 cover.xhtml", "2 1 0 chapter1.xhtml",
                                                  "3 1 0 afterword.xhtml"}));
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
            r.window.OpenBook(folder.write(w));
            QFAIL("the open should have failed");
        } catch (const EError& e) {
            QCOMPARE(e.message(), QString("This book has no readable pages."));
        }
        QVERIFY(!r.book().BookIsOpen());
        QCOMPARE(r.book().FPageCount, 0);
        QCOMPARE(r.book().FCurrPage, 0);
        QCOMPARE(r.window.viewerPanel()->scrollBar()->maximum(), 50);
        QVERIFY(!r.window.action("actNextPage")->isEnabled());
        QVERIFY(!r.window.action("actPrint")->isEnabled());
        r.window.viewerPanel()->GoToPage(1);
        QCOMPARE(r.book().FCurrPage, 0);
    }

    void turningPagesScrollsTheDocument() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, threeChapters(folder, 600, 300, 900));
        HtmlView* view = r.window.htmlView();
        r.window.action("actNextPage")->trigger();
        QCOMPARE(r.box(), QString("2 / 6"));
        QCOMPARE(view->scrollTop(), 300);
        r.window.viewerPanel()->GoToPage(6);
        QVERIFY(view->LocationURL().endsWith("three.xhtml"));
        QCOMPARE(view->scrollTop(), 600);
        QCOMPARE(r.window.viewerPanel()->scrollBar()->value(), 6);
        QVERIFY(!r.window.action("actNextPage")->isEnabled());
        QVERIFY(r.window.action("actPrevPage")->isEnabled());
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
        Reader r;
        openCounted(r.window, threeChapters(folder, 600, 300, 900));
        QLineEdit* box = r.window.pageBox();
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(r.book().FCurrPage, page);
        QCOMPARE(box->text(), shown);
    }

    void keysTurnPagesInTheDocument() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, threeChapters(folder, 600, 300, 900));
        QWidget* doc = r.documentWidget();
        r.key(doc, Qt::Key_PageDown);
        QCOMPARE(r.book().FCurrPage, 2);
        r.key(doc, Qt::Key_Down);
        QCOMPARE(r.book().FCurrPage, 3);
        r.key(doc, Qt::Key_Up);
        QCOMPARE(r.book().FCurrPage, 2);
        r.key(doc, Qt::Key_End);
        QCOMPARE(r.book().FCurrPage, 2);
        r.key(doc, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(r.book().FCurrPage, 6);
        r.key(doc, Qt::Key_PageDown); // the last page stays
        r.key(doc, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(r.book().FCurrPage, 6);
        QCOMPARE(r.window.htmlView()->scrollTop(), 600);
        r.key(doc, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(r.book().FCurrPage, 1);
        // Up and Down in the page box turn pages too.
        r.key(r.window.pageBox(), Qt::Key_Down);
        QCOMPARE(r.book().FCurrPage, 2);
    }

    void wheelTurnsPagesOverTheViewerOnly() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, threeChapters(folder, 600, 300, 900));
        r.wheel(r.documentWidget(), -120);
        QCOMPARE(r.book().FCurrPage, 2);
        r.wheel(r.documentWidget(), -480); // a big turn is still one page
        QCOMPARE(r.book().FCurrPage, 3);
        r.wheel(r.documentWidget(), 120);
        QCOMPARE(r.book().FCurrPage, 2);
        r.window.action("actShowTOC")->trigger();
        QTreeWidget* tree = r.window.tree();
        const int scrolled = tree->verticalScrollBar()->value();
        r.wheel(tree->viewport(), -120);
        QCOMPARE(r.book().FCurrPage, 2);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
    }

    void tableOfContentsSetsThePage() {
        BookFolder folder;
        Reader r;
        // The mark stands on the third page of the third chapter.
        openCounted(r.window, threeChapters(folder, 600, 300, 900, 650));
        QTreeWidget* tree = r.window.tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        QTRY_COMPARE(r.book().FCurrPage, 1);
        tree->setCurrentItem(tree->topLevelItem(3)); // three.xhtml#mark
        QTRY_COMPARE(r.book().FCurrPage, 6);
        QCOMPARE(r.box(), QString("6 / 6"));
        // Another entry of the same document moves nothing.
        tree->setCurrentItem(tree->topLevelItem(2));
        QCOMPARE(r.book().FCurrPage, 6);
    }

    // Commands that arrive while an operation waits are put off until it has ended.
    void commandsDuringAWaitAreHeldBack() {
        BookFolder folder;
        const QString first = threeChapters(folder, 600, 300, 900);
        EpubWriter w;
        w.container("c.opf")
            .add("c.opf", opfXml("<dc:title>Second</dc:title>", "<item id=\"a\" href=\"a.xhtml\"/>",
                                 "<itemref idref=\"a\"/>"))
            .add("a.xhtml", block(300));
        const QString second = folder.write(w, "second.epub");
        auto* r = new Reader;
        QPointer<MainWindow> window(&r->window);
        bool nestedDone = false;
        // From inside the first open's waits: a page turn, another open and closing the window.
        QTimer::singleShot(0, [&] {
            r->window.viewerPanel()->GoToPage(3);
            r->window.OpenBook(second);
            r->window.close();
            nestedDone = true;
        });
        r->window.OpenBook(first);
        QVERIFY(nestedDone);
        QTRY_COMPARE(r->book().FCurrBook, second);
        QTRY_VERIFY(!r->window.isVisible());
        delete r;
    }
};

PAGOLIN_ENGINE_TEST_MAIN(PagingTest)
#include "test_paging.moc"
