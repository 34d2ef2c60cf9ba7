#include "app/FindDialog.h"
#include "app/MessageBoxes.h"
#include "book/BookSearch.h"
#include "tests/EngineTestMain.h"
#include "tests/PageChecks.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/TextSearch.h"

#include <QAction>
#include <QTreeWidget>

#include <optional>

// Documents written vertically are paged along their lines' progression: one page is one view
// of whole lines, the pages of right-to-left lines follow each other from right to left, and
// whatever finds a page (a search, an entry of the contents, a reading place) finds the one
// the view shows. A row of pictures laid out that way is paged picture by picture, and one too
// wide for a horizontal page goes on over the next pages, never cut off.

namespace {

/// The width of the text of one view of a vertical document.
int textSpan(const PageGeometry& g) {
    return g.pages * g.pageWidth - 2 * g.side;
}

/// The lines of verticalLines() text one view holds.
int linesPerView(QSize view, PageDisplay display) {
    PageLayout layout;
    layout.setDisplay(display);
    return textSpan(layout.geometry(view)) / LineHeight;
}

/// A chapter of `lines` short lines written in `mode` ("vertical-rl", "vertical-lr"), each
/// exactly LineHeight pixels wide. The line numbered `markAt` (from 1) carries the id `mark`,
/// the one numbered `wordAt` the word `word`.
QByteArray verticalLines(const QByteArray& mode, int lines, int markAt = -1, int wordAt = -1,
                         const QByteArray& word = "needle") {
    QByteArray body;
    for (int i = 1; i <= lines; ++i) {
        body += i == markAt ? "<p id=\"mark\">" : "<p>";
        body += (i == wordAt ? word : QByteArray("Line")) + " " + QByteArray::number(i) + "</p>";
    }
    return xhtml(body, "<style>html { writing-mode: " + mode +
                           " } html, body { margin: 0; padding: 0; border: 0 } p { margin: 0; "
                           "font-size: 14px; line-height: " +
                           QByteArray::number(LineHeight) + "px; white-space: nowrap }</style>");
}

QByteArray japaneseProse(int paragraphs) {
    QByteArray out;
    for (int i = 1; i <= paragraphs; ++i) {
        out += "<p>";
        for (int k = 0; k < 6; ++k)
            out += "\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7\xe3\x81\x82\xe3"
                   "\x82\x8b\xe3\x80\x82\xe5\x90\x8d\xe5\x89\x8d\xe3\x81\xaf\xe3\x81\xbe\xe3\x81"
                   "\xa0\xe7\x84\xa1\xe3\x81\x84\xe3\x80\x82";
        out += " " + QByteArray::number(i) + "</p>";
    }
    return out;
}

QByteArray englishProse(int paragraphs) {
    QByteArray out;
    for (int i = 1; i <= paragraphs; ++i)
        out += "<p>Paragraph " + QByteArray::number(i) +
               " of ordinary prose that runs down the page over several lines, with words of "
               "every length.</p>";
    return out;
}

/// A book of the given documents (name, XHTML) in this order, with pictures at hand and a
/// table of contents whose entries are `toc` (label, target).
QString bookOf(BookFolder& folder, const QList<std::pair<QByteArray, QByteArray>>& documents,
               const QList<std::pair<QByteArray, QByteArray>>& toc = {}) {
    QByteArray manifest = "<item id=\"ncx\" href=\"toc.ncx\" "
                          "media-type=\"application/x-dtbncx+xml\"/>";
    QByteArray spine;
    EpubWriter w;
    for (const auto& [name, content] : documents) {
        manifest += "<item id=\"" + name + "\" href=\"" + name +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + name + "\"/>";
        w.add(QString::fromUtf8(name + ".xhtml"), content);
    }
    QByteArray points;
    for (const auto& [label, target] : toc)
        points += navPoint(label, target);
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Vertical</dc:title>", manifest, spine))
        .add("toc.ncx", ncxXml(points))
        .add("tall.png", pictureBytes(QSize(300, 2000)))
        .add("wide.png", pictureBytes(QSize(2000, 300)))
        .add("scene.png", pictureBytes(QSize(500, 400)));
    return folder.write(w);
}

QString oneChapter(BookFolder& folder, const QByteArray& content) {
    return bookOf(folder, {{"c", content}});
}

/// The part of the element `selector` (or the selection, for an empty selector) that the view
/// shows, as "left,top,right,bottom" in the view's pixels; "none" when it is out of sight.
QString shownPart(HtmlView& view, const QString& selector) {
    const QString script = QStringLiteral(R"js(
(function (selector) {
  const r = selector ? document.querySelector(selector).getBoundingClientRect()
                     : getSelection().getRangeAt(0).getBoundingClientRect();
  const left = Math.max(0, r.left), right = Math.min(innerWidth, r.right);
  const top = Math.max(0, r.top), bottom = Math.min(innerHeight, r.bottom);
  if (right - left < 1 || bottom - top < 1) return 'none';
  return [left, top, right, bottom].map(Math.round).join(',');
})(%1)
)js")
                               .arg(LayoutScripts::quoted(selector));
    return evaluate(view, script).toString();
}

int evaluateInt(ReaderWindow& r, const QString& function, const QStringList& arguments) {
    return evaluate(*r.window.htmlView(),
                    LayoutScripts::call(function, r.viewer().geometry(), arguments))
        .toInt();
}

} // namespace

class VerticalPagesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // A chapter of exactly N views of lines has exactly the pages they fill; the first page
    // holds the lines that come first (the rightmost of right-to-left lines), and each page
    // shows the line after the last one of the page before at its start.
    void exactPages_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<PageDisplay>("display");
        QTest::addColumn<int>("views");
        QTest::addColumn<int>("extraLines");
        QTest::addColumn<int>("pages");
        const auto single = PageDisplay::Single;
        const auto twoPages = PageDisplay::Double;
        QTest::newRow("right to left, 3 pages")
            << QByteArray("vertical-rl") << QSize(400, 300) << single << 3 << 0 << 3;
        QTest::newRow("right to left, 1 page")
            << QByteArray("vertical-rl") << QSize(400, 300) << single << 1 << 0 << 1;
        QTest::newRow("right to left, a line more than 2 pages")
            << QByteArray("vertical-rl") << QSize(400, 300) << single << 2 << 1 << 3;
        QTest::newRow("left to right, 4 pages")
            << QByteArray("vertical-lr") << QSize(500, 400) << single << 4 << 0 << 4;
        QTest::newRow("right to left, two pages side by side")
            << QByteArray("vertical-rl") << QSize(800, 300) << twoPages << 2 << 0 << 4;
        QTest::newRow("left to right, two pages side by side, a line more")
            << QByteArray("vertical-lr") << QSize(800, 300) << twoPages << 2 << 1 << 5;
    }
    void exactPages() {
        QFETCH(QByteArray, mode);
        QFETCH(QSize, view);
        QFETCH(PageDisplay, display);
        QFETCH(int, views);
        QFETCH(int, extraLines);
        QFETCH(int, pages);
        BookFolder folder;
        std::optional<ReaderWindow> own;
        ReaderWindow& r = readerFor(view, display, own);
        r.viewer().setUseCache(false);
        const int perView = linesPerView(view, display);
        const int lines = views * perView + extraLines;
        // The mark is the first line of the second view.
        openCounted(r.window, oneChapter(folder, verticalLines(mode, lines, perView + 1)));
        QCOMPARE(r.pageCount(), pages);
        const PageGeometry g = r.viewer().geometry();
        HtmlView& v = *r.window.htmlView();
        // The last page is reached and shows the last line.
        r.viewer().goToLastPage();
        WAIT_COMPARE(r.viewer().lastShownPage(), pages);
        QVERIFY(shownPart(v, "p:last-child") != "none");
        r.viewer().goToPage(1);
        WAIT_SHOWN(r);
        if (views < 2)
            return;
        QCOMPARE(evaluateInt(r, "pageOfElement", {LayoutScripts::quoted("mark")}),
                 g.pages); // the first page of the second view
        // Line 1 stands where lines begin: at the right of right-to-left lines.
        const double firstLine =
            evaluate(v, "document.querySelector('p').getBoundingClientRect().right").toDouble();
        const int textEnd = g.side + textSpan(g);
        if (mode == "vertical-rl")
            QVERIFY2(qAbs(firstLine - textEnd) <= 1, qPrintable(QString::number(firstLine)));
        else
            QVERIFY2(qAbs(firstLine - (g.side + LineHeight)) <= 1,
                     qPrintable(QString::number(firstLine)));
        // Turning the page shows the mark, the next line, where lines begin.
        r.window.action(Command::NextPage)->trigger();
        QCOMPARE(r.page(), g.pages + 1);
        const QStringList at = shownPart(v, "#mark").split(u',');
        QCOMPARE(at.size(), 4);
        if (mode == "vertical-rl")
            QVERIFY2(qAbs(at[2].toInt() - textEnd) <= 1, qPrintable(at.join(u',')));
        else
            QVERIFY2(qAbs(at[0].toInt() - g.side) <= 1, qPrintable(at.join(u',')));
        QCOMPARE(shownPart(v, "p"), QString("none")); // line 1 is out of sight
    }

    // No line and no picture of a vertical document is cut by a page edge or stands in a
    // margin, whatever the content, the view and the book's own margins.
    void nothingIsCut_data() {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<PageDisplay>("display");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("style");
        const auto single = PageDisplay::Single;
        const QByteArray rl = "html { writing-mode: vertical-rl }";
        QTest::newRow("Japanese prose, small view")
            << QSize(400, 300) << single << japaneseProse(20) << rl;
        QTest::newRow("Japanese prose, 800x600")
            << QSize(800, 600) << single << japaneseProse(60) << rl;
        QTest::newRow("two pages side by side")
            << QSize(1280, 1024) << PageDisplay::Double << japaneseProse(80) << rl;
        QTest::newRow("English prose, left to right")
            << QSize(400, 300) << single << englishProse(30)
            << QByteArray("html { writing-mode: vertical-lr }");
        QTest::newRow("only the body is vertical")
            << QSize(400, 300) << single << japaneseProse(20)
            << QByteArray("body { writing-mode: vertical-rl }");
        QTest::newRow("the book's own margins and height")
            << QSize(600, 400) << single << japaneseProse(30)
            << QByteArray("html { writing-mode: vertical-rl; margin: auto 1em; padding: 1em 0; "
                          "max-height: 28em } body { margin: 2em }");
        QTest::newRow("a picture taller than a page")
            << QSize(400, 300) << single
            << "<p>Before</p><img src=\"tall.png\" alt=\"\"/><p>After</p>" + japaneseProse(3) << rl;
        QTest::newRow("a picture wider than a page")
            << QSize(400, 300) << single
            << "<p>Before</p><img src=\"wide.png\" alt=\"\"/>" + japaneseProse(3) << rl;
        QTest::newRow("zoomed text")
            << QSize(400, 300) << single << japaneseProse(20) << rl + " body { zoom: 1.5 }";
    }
    void nothingIsCut() {
        QFETCH(QSize, view);
        QFETCH(PageDisplay, display);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, style);
        BookFolder folder;
        std::optional<ReaderWindow> own;
        ReaderWindow& r = readerFor(view, display, own);
        r.viewer().setUseCache(false);
        openCounted(r.window, oneChapter(folder, xhtml(body, "<style>" + style + "</style>")));
        QVERIFY(r.pageCount() >= 1);
        HtmlView& v = *r.window.htmlView();
        QCOMPARE(evaluate(v, "document.documentElement.getAttribute('data-pagolin-vertical')")
                     .toString()
                     .left(8),
                 QString("vertical"));
        const QStringList problems = outsideTheirPage(v, r.viewer().geometry());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(" | ")));
        // The last page counted is the last one with anything on it.
        r.viewer().goToLastPage();
        WAIT_COMPARE(r.viewer().lastShownPage(), r.pageCount());
        QVERIFY(shownPart(v, "body > :last-child") != "none");
    }

    // A document whose root is written vertically but whose body is written across is paged
    // across, like any other: the engine lays the root out in the body's writing mode.
    void aHorizontalBodyInAVerticalRootIsPagedAcross() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        r.viewer().setUseCache(false);
        QByteArray chapter = linesChapter(3 * r.linesPerPage());
        chapter.replace("<style>", "<style>html { writing-mode: vertical-rl } body { writing-mode: "
                                   "horizontal-tb } ");
        openCounted(r.window, oneChapter(folder, chapter));
        QCOMPARE(r.pageCount(), 3);
        HtmlView& v = *r.window.htmlView();
        QVERIFY2(outsideTheirPage(v, r.viewer().geometry()).isEmpty(),
                 qPrintable(outsideTheirPage(v, r.viewer().geometry()).join(" | ")));
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        QCOMPARE(scrollLeft(v), 400);
    }

    // The reader's zoom makes the lines of a vertical chapter larger and more pages of them,
    // still none cut.
    void aZoomedVerticalChapter() {
        BookFolder folder;
        ReaderWindow r(QSize(400, 300));
        r.viewer().setUseCache(false);
        openCounted(r.window, oneChapter(folder, xhtml(japaneseProse(20),
                                                       "<style>html { writing-mode: vertical-rl }"
                                                       "</style>")));
        const int pages = r.pageCount();
        r.viewer().setZoom(1.5f);
        WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled(), 60000);
        QVERIFY2(r.pageCount() > pages, qPrintable(QString::number(r.pageCount())));
        HtmlView& v = *r.window.htmlView();
        QVERIFY2(outsideTheirPage(v, r.viewer().geometry()).isEmpty(),
                 qPrintable(outsideTheirPage(v, r.viewer().geometry()).join(" | ")));
        r.viewer().goToLastPage();
        WAIT_COMPARE(r.page(), r.pageCount());
        QVERIFY(shownPart(v, "p:last-child") != "none");
    }

    // A search hit in a vertical chapter is listed on the page that the view shows it on.
    void aSearchHitLandsOnItsPage() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        r.viewer().setUseCache(false);
        const int perView = linesPerView(r.viewSize, PageDisplay::Single);
        openCounted(r.window, bookOf(folder, {{"a", linesChapter(10)},
                                              {"b", verticalLines("vertical-rl", 4 * perView, -1,
                                                                  2 * perView + 3, "needle")}}));
        QCOMPARE(r.pageCount(), 1 + 4);
        r.window.askFindText = [](const FindRequest&) {
            return std::optional<FindRequest>(FindRequest{"needle", {}});
        };
        r.window.action(Command::Find)->trigger();
        WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled() && !r.viewer().bookSearch().isRunning() &&
                                     !r.viewer().isPlacingText(),
                                 60000);
        QCOMPARE(r.page(), 1 + 3);
        QCOMPARE(selectionText(*r.window.htmlView()), QString("needle"));
        QVERIFY(shownPart(*r.window.htmlView(), QString()) != "none");
        BookSearch& search = r.viewer().bookSearch();
        QCOMPARE(search.hits().size(), size_t(1));
        QCOMPARE(search.pageOf(search.hits()[0], r.viewer().pageTable()), 1 + 3);
    }

    // A horizontal cover and vertical chapters: each document is paged its own way, entries of
    // the contents lead to the page of their target, and a reading place comes back to its
    // page.
    void aVerticalBookWithAHorizontalCover() {
        BookFolder folder;
        ReaderWindow r(QSize(400, 300));
        r.viewer().setUseCache(false);
        const int perView = linesPerView(r.viewSize, PageDisplay::Single);
        r.window.action(Command::ShowContents)->trigger();
        openCounted(r.window,
                    bookOf(folder,
                           {{"cover", linesChapter(2 * r.linesPerPage())},
                            {"one", verticalLines("vertical-rl", 3 * perView, 2 * perView + 5)},
                            {"two", verticalLines("vertical-rl", 2 * perView)}},
                           {{"Cover", "cover.xhtml"},
                            {"One", "one.xhtml"},
                            {"Mark", "one.xhtml#mark"},
                            {"Two", "two.xhtml"}}));
        QCOMPARE(r.pageCount(), 2 + 3 + 2);
        QTreeWidget* tree = r.window.tree();
        QCOMPARE(tree->topLevelItemCount(), 4);
        const QList<int> expected = {1, 3, 5, 6};
        for (int i : {2, 1, 3, 0, 2}) {
            tree->setCurrentItem(tree->topLevelItem(i));
            WAIT_COMPARE(r.page(), expected[i]);
        }
        QVERIFY(shownPart(*r.window.htmlView(), "#mark") != "none");
        // The cover is paged sideways, the chapters downwards.
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        QCOMPARE(scrollLeft(*r.window.htmlView()), 400);
        QCOMPARE(scrollTop(*r.window.htmlView()), 0);
        r.viewer().goToPage(4);
        WAIT_SHOWN(r);
        QCOMPARE(scrollLeft(*r.window.htmlView()), 0);
        QCOMPARE(scrollTop(*r.window.htmlView()), 300);
        // The place at the top of each page of a chapter leads back to that page.
        for (int index = 0; index < 3; ++index) {
            const double place = evaluate(*r.window.htmlView(),
                                          LayoutScripts::call("placeOfPage", r.viewer().geometry(),
                                                              {QString::number(index)}))
                                     .toDouble();
            QCOMPARE(evaluateInt(r, "pageOfPlace", {QString::number(place, 'g', 17)}), index);
        }
    }

    // A row of pictures written vertically (a picture scroll) is paged picture by picture:
    // every picture is whole on a page of its own and the pages reach the last one.
    void aRowOfPicturesIsPagedThrough() {
        QFETCH(QByteArray, pictures);
        QFETCH(int, count);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        r.viewer().setUseCache(false);
        openCounted(r.window,
                    oneChapter(folder, xhtml("<div class=\"row\">" + pictures + "</div>",
                                             "<style>html { writing-mode: vertical-rl } "
                                             "img { display: block } .row img { height: 100% }"
                                             "</style>")));
        HtmlView& v = *r.window.htmlView();
        QCOMPARE(r.pageCount(), count);
        QVERIFY2(outsideTheirPage(v, r.viewer().geometry()).isEmpty(),
                 qPrintable(outsideTheirPage(v, r.viewer().geometry()).join(" | ")));
        for (int page = 1; page <= count; ++page) {
            r.viewer().goToPage(page);
            WAIT_SHOWN(r);
            const QString selector = QStringLiteral("img:nth-of-type(%1)").arg(page);
            const QString shown = shownPart(v, selector);
            const QString whole =
                evaluate(v, QStringLiteral("(function(){ const r = document.querySelector('%1')"
                                           ".getBoundingClientRect(); return [r.left, r.top, "
                                           "r.right, r.bottom].map(Math.round).join(','); })()")
                                .arg(selector))
                    .toString();
            QCOMPARE(shown, whole);
        }
    }
    // A row of pictures across a horizontal page, wider than the page, is never cut off: the
    // pictures that do not fit beside each other go on below and on the next pages, each whole
    // on some page.
    void aRowAcrossIsPagedThrough_data() {
        QTest::addColumn<QByteArray>("row");
        QByteArray scenes;
        for (int i = 1; i <= 8; ++i)
            scenes += "<img id=\"p" + QByteArray::number(i) + "\" src=\"scene.png\" alt=\"\"/>";
        QTest::newRow("pictures that do not wrap")
            << "<div style=\"white-space: nowrap\">" + scenes + "</div>";
        QTest::newRow("a row of boxes") << "<div style=\"display: flex\">" + scenes + "</div>";
        QTest::newRow("a strip wider than the page")
            << "<div style=\"width: 3000px\">" + scenes + "</div>";
    }
    void aRowAcrossIsPagedThrough() {
        QFETCH(QByteArray, row);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        r.viewer().setUseCache(false);
        openCounted(r.window, oneChapter(folder, xhtml("<p>Before</p>" + row + "<p>After</p>")));
        HtmlView& v = *r.window.htmlView();
        const QStringList problems = outsideTheirPage(v, r.viewer().geometry());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(" | ")));
        for (int i = 1; i <= 8; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            const int index = evaluateInt(r, "pageOfElement", {LayoutScripts::quoted(id)});
            QVERIFY(index >= 0);
            r.viewer().goToPage(index + 1);
            WAIT_SHOWN(r);
            QVERIFY2(shownPart(v, "#" + id) != "none", qPrintable(id));
        }
        QVERIFY(evaluate(v, "document.images[7].getBoundingClientRect().width").toDouble() > 50);
    }

    // A long block that holds pictures and runs over many pages is no row: it keeps its own
    // layout, its lines as the book breaks them.
    void aLongBlockWithPicturesIsLeftAlone() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        r.viewer().setUseCache(false);
        QByteArray lines;
        for (int i = 0; i < 60; ++i)
            lines += "line " + QByteArray::number(i) + "\n";
        openCounted(r.window, oneChapter(folder, xhtml("<div style=\"white-space: pre-line\">" +
                                                       lines + "<img src=\"scene.png\" alt=\"\"/>" +
                                                       lines + "</div>")));
        QVERIFY(r.pageCount() > 4);
        HtmlView& v = *r.window.htmlView();
        QCOMPARE(evaluate(v, "document.querySelectorAll('[data-pagolin-row]').length").toInt(), 0);
        QCOMPARE(
            evaluate(v, "getComputedStyle(document.querySelector('div')).whiteSpace").toString(),
            QString("pre-line"));
    }

    void aRowOfPicturesIsPagedThrough_data() {
        QTest::addColumn<QByteArray>("pictures");
        QTest::addColumn<int>("count");
        QByteArray scenes;
        for (int i = 0; i < 6; ++i)
            scenes += "<img src=\"scene.png\" alt=\"\"/>";
        QTest::newRow("six scenes") << scenes << 6;
        QTest::newRow("pictures wider than a page")
            << QByteArray("<img src=\"wide.png\" alt=\"\"/><img src=\"scene.png\" alt=\"\"/>"
                          "<img src=\"wide.png\" alt=\"\"/>")
            << 3;
    }
};

PAGOLIN_ENGINE_TEST_MAIN(VerticalPagesTest)
#include "test_vertical_pages.moc"
