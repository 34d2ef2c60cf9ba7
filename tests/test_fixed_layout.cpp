#include "app/MessageBoxes.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QWebEngineView>
#include <functional>
#include <utility>

// Books of pages laid out at a size of their own (picture books, comics, magazines) and books
// whose pages turn from right to left, as a reader sees them: each such document one page,
// scaled into the view whole and centred, two side by side as a spread, and the keys turning
// the way the pages go.

namespace {

/// A page of `width` x `height` whose body is filled by one coloured block; the viewport meta
/// is `viewport` (none when empty).
QByteArray fixedPage(const QByteArray& viewport, const QByteArray& body = "<div>page</div>") {
    const QByteArray meta = viewport.isEmpty()
                                ? QByteArray()
                                : "<meta name=\"viewport\" content=\"" + viewport + "\"/>";
    return xhtml(body, meta + "<style>html { background: #0f0 } body { margin: 0; background: "
                              "#f00 }</style>");
}

/// A body of `count` paragraphs: many pages' worth of text if it flowed into pages.
QByteArray manyLines(int count) {
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body += "<p>Line " + QByteArray::number(i) + "</p>";
    return body;
}

struct Page {
    QByteArray name;
    QByteArray content;
    QByteArray properties = {};
};

/// A fixed-layout book of `pages`, in that order; `spine` holds the spine's attributes.
QString fixedBook(BookFolder& folder, const QList<Page>& pages, const QByteArray& spine = {},
                  const QByteArray& name = "fixed.epub") {
    QByteArray manifest = "<item id=\"pic\" href=\"pic.png\" media-type=\"image/png\"/>";
    QByteArray refs;
    for (const Page& p : pages) {
        manifest += "<item id=\"" + p.name + "\" href=\"" + p.name +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        refs += "<itemref idref=\"" + p.name + "\"" +
                (p.properties.isEmpty() ? QByteArray() : " properties=\"" + p.properties + "\"") +
                "/>";
    }
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package "
             "xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Fixed</dc:title>"
             "<meta property=\"rendition:layout\">pre-paginated</meta></metadata><manifest>" +
                 manifest + "</manifest><spine" + spine + ">" + refs + "</spine></package>")
        .add("pic.png", pictureBytes(QSize(1200, 1600)));
    for (const Page& p : pages)
        w.add(p.name + ".xhtml", p.content);
    return folder.write(w, QString::fromLatin1(name));
}

/// Where the view shows `element` (a script expression), in view pixels.
QRectF shownRect(ReaderWindow& r, const QString& element) {
    const QString json =
        evaluate(*r.viewer().view(),
                 QStringLiteral("(function (e) { if (!e) return ''; const b = "
                                "e.getBoundingClientRect(); return JSON.stringify([b.left, "
                                "b.top, b.width, b.height]); })(%1)")
                     .arg(element))
            .toString();
    const QVariantList v = QJsonDocument::fromJson(json.toUtf8()).toVariant().toList();
    if (v.size() != 4)
        return {};
    return {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
}

QRectF shownPage(ReaderWindow& r) {
    return shownRect(r, QStringLiteral("document.body"));
}

/// The page beside the document shown, in its frame; an empty rectangle when there is none.
QRectF shownPartner(ReaderWindow& r) {
    return shownRect(r, QStringLiteral("document.getElementById('pagolin-fixed-partner')"));
}

QString shownDocument(ReaderWindow& r) {
    return QUrl(r.viewer().view()->locationUrl()).fileName();
}

bool near(const QRectF& a, const QRectF& b) {
    return qAbs(a.left() - b.left()) <= 1.5 && qAbs(a.top() - b.top()) <= 1.5 &&
           qAbs(a.width() - b.width()) <= 1.5 && qAbs(a.height() - b.height()) <= 1.5;
}

QString text(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

QWidget* documentWidget(ReaderWindow& r) {
    QWidget* proxy = r.window.htmlView()->webView()->focusProxy();
    return proxy ? proxy : r.window.htmlView()->webView();
}

/// What lays a book out anew, in turn: zooms in, out and back, and a new size of the view.
QList<std::pair<const char*, std::function<void()>>> layoutChanges(ReaderWindow& r) {
    return {
        {"zoom in", [&r] { r.viewer().zoomIn(); }},
        {"zoom out", [&r] { r.viewer().setZoom(0.8f); }},
        {"zoom reset", [&r] { r.viewer().zoomReset(); }},
        {"resize", [&r] { r.window.htmlView()->setFixedSize(700, 400); }},
    };
}

/// Makes `change` and waits until the book is laid out and counted for it.
void layOutAnew(ReaderWindow& r, const std::function<void()>& change) {
    const PageGeometry before = r.viewer().geometry();
    change();
    WAIT_VERIFY(!(r.viewer().geometry() == before));
    settle(r);
}

/// The reader window of two pages side by side in an 800 x 300 view that the spreads' tests
/// take turns with.
struct SpreadReader : ReaderWindow {
    SpreadReader() : ReaderWindow(QSize(800, 300), PageDisplay::Double) {}
};

} // namespace

class FixedLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // Each page is laid out at the size it asks for and scaled to fit the view whole, centred;
    // the view is 400 x 300.
    void pageScaledIntoView_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("landscape") << fixedPage("width=800, height=400") << QRectF(0, 50, 400, 200);
        QTest::newRow("portrait") << fixedPage("width=600,height=900") << QRectF(100, 0, 200, 300);
        // Only a width: the height is that of the content laid out that wide.
        QTest::newRow("width only, tall content")
            << fixedPage("width=500", "<div style=\"height: 1000px\">tall</div>")
            << QRectF(125, 0, 150, 300);
        // Only a width and no content to speak of: the view's proportions.
        QTest::newRow("width only, no content")
            << fixedPage("width=500", "") << QRectF(0, 0, 400, 300);
        // No viewport, one picture filling the page: the picture's own proportions.
        QTest::newRow("one full-page picture")
            << fixedPage({}, "<img src=\"pic.png\" alt=\"\" style=\"width: 100%\"/>")
            << QRectF(87.5, 0, 225, 300);
    }
    void pageScaledIntoView() {
        QFETCH(QByteArray, page);
        QFETCH(QRectF, expected);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        // A long text on the page is still one page: it is not flowed into columns.
        const QString path = fixedBook(
            folder, {{"p1", page}, {"p2", fixedPage("width=400,height=300", manyLines(200))}});
        openCounted(r.window, path);
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(r.page(), 1);
        const QRectF shown = shownPage(r);
        QVERIFY2(near(shown, expected), qPrintable(text(shown)));
        // Nothing scrolls: the page is all there is.
        QCOMPARE(
            evaluate(*r.viewer().view(), QStringLiteral("window.scrollX + window.scrollY")).toInt(),
            0);
    }

    // One page per document whatever it holds, in a book that mixes them with documents that
    // flow into pages, counted in the background or one by one.
    void onePagePerDocument_data() {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("in the background") << false;
        QTest::newRow("one by one") << true;
    }
    void onePagePerDocument() {
        QFETCH(bool, sequential);
        BookFolder folder;
        ReaderWindow r(QSize(400, 300));
        r.viewer().setSequential(sequential);
        r.viewer().setUseCache(false);
        const QString path = fixedBook(
            folder, {{"cover", fixedPage("width=600,height=800")},
                     {"text", linesChapter(3 * r.linesPerPage()), "rendition:layout-reflowable"},
                     {"long", fixedPage("width=600,height=800", manyLines(300))},
                     {"empty", fixedPage("width=600,height=800", "")}});
        openCounted(r.window, path);
        QCOMPARE(pageRows(r.viewer().pageTable(), false),
                 QStringList({"1 1 cover.xhtml", "2 1 text.xhtml", "3 2 text.xhtml",
                              "4 3 text.xhtml", "5 1 long.xhtml", "6 1 empty.xhtml"}));
        // Turning through the book shows each page laid out in its own way.
        r.viewer().goToPage(5);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), 5);
        QCOMPARE(shownDocument(r), QString("long.xhtml"));
        QVERIFY2(near(shownPage(r), QRectF(87.5, 0, 225, 300)), qPrintable(text(shownPage(r))));
    }

    // In double page a left and a right page form a spread that meets in the middle; a centred
    // page after them stands alone in the middle of the view.
    void spreadThenCentredPage() {
        BookFolder folder;
        SpreadReader& r = sharedReader<SpreadReader>();
        const QByteArray size = "width=600,height=900";
        const QString path =
            fixedBook(folder, {{"p1", fixedPage(size), "rendition:page-spread-left"},
                               {"p2", fixedPage(size), "rendition:page-spread-right"},
                               {"p3", fixedPage(size), "rendition:page-spread-center"}});
        openCounted(r.window, path);
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.page(), 1);
        QCOMPARE(r.viewer().lastShownPage(), 2);
        QCOMPARE(r.box(), QString("1-2 / 3"));
        QCOMPARE(shownDocument(r), QString("p1.xhtml"));
        QVERIFY2(near(shownPage(r), QRectF(200, 0, 200, 300)), qPrintable(text(shownPage(r))));
        WAIT_VERIFY2(near(shownPartner(r), QRectF(400, 0, 200, 300)),
                     qPrintable(text(shownPartner(r))));

        r.viewer().turnPage(1);
        WAIT_COMPARE(r.page(), 3);

        WAIT_SHOWN(r);
        QCOMPARE(r.viewer().lastShownPage(), 3);
        QCOMPARE(shownDocument(r), QString("p3.xhtml"));
        QVERIFY2(near(shownPage(r), QRectF(300, 0, 200, 300)), qPrintable(text(shownPage(r))));
        QVERIFY(shownPartner(r).isEmpty());
        QVERIFY(!r.viewer().canTurnForward());

        // Back to the spread, and to it from its right page.
        r.viewer().turnPage(-1);
        WAIT_COMPARE(r.page(), 1);
        WAIT_SHOWN(r);
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), 1);
        QCOMPARE(r.viewer().lastShownPage(), 2);
    }

    // Pages that turn from right to left: page n on the right, n + 1 on the left; the odd page
    // at the end stands on the right of its spread.
    void rightToLeftSpreads() {
        BookFolder folder;
        SpreadReader& r = sharedReader<SpreadReader>();
        const QByteArray size = "width=600,height=900";
        const QString path = fixedBook(
            folder, {{"p1", fixedPage(size)}, {"p2", fixedPage(size)}, {"p3", fixedPage(size)}},
            " page-progression-direction=\"rtl\"");
        openCounted(r.window, path);
        QVERIFY(r.viewer().isRightToLeft());
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.viewer().lastShownPage(), 2);
        QCOMPARE(shownDocument(r), QString("p1.xhtml"));
        QVERIFY2(near(shownPage(r), QRectF(400, 0, 200, 300)), qPrintable(text(shownPage(r))));
        WAIT_VERIFY2(near(shownPartner(r), QRectF(200, 0, 200, 300)),
                     qPrintable(text(shownPartner(r))));
        r.viewer().turnPage(1);
        WAIT_COMPARE(r.page(), 3);
        WAIT_SHOWN(r);
        QCOMPARE(r.viewer().lastShownPage(), 3);
        QVERIFY2(near(shownPage(r), QRectF(400, 0, 200, 300)), qPrintable(text(shownPage(r))));
        QVERIFY(shownPartner(r).isEmpty());
    }

    // Text that flows into pages in a book whose pages turn from right to left: as many pages as
    // from left to right, the earlier of two side by side on the right, and places found on
    // the right page.
    void rightToLeftTextPages() {
        BookFolder folder;
        SpreadReader& r = sharedReader<SpreadReader>();
        const int lines = r.linesPerPage();
        const QString path = fixedBook(
            folder,
            {{"c", linesChapter(3 * lines - 2, 2 * lines + 2), "rendition:layout-reflowable"}},
            " page-progression-direction=\"rtl\"");
        openCounted(r.window, path);
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.viewer().lastShownPage(), 2);
        const auto lineAt = [&r](int line) {
            return shownRect(
                r, QStringLiteral("document.getElementsByTagName('p')[%1]").arg(line - 1));
        };
        QVERIFY2(lineAt(1).left() >= 400, qPrintable(text(lineAt(1))));
        QVERIFY2(lineAt(lines + 1).right() <= 400, qPrintable(text(lineAt(lines + 1))));
        const QString pageOfMark =
            LayoutScripts::call(QStringLiteral("pageOfElement"), r.viewer().geometry(), {"'mark'"});
        QCOMPARE(evaluate(*r.viewer().view(), pageOfMark).toInt(), 2);
        r.viewer().turnPage(1);
        WAIT_COMPARE(r.page(), 3);
        WAIT_SHOWN(r);
        QVERIFY2(lineAt(2 * lines + 1).left() >= 400, qPrintable(text(lineAt(2 * lines + 1))));
        QCOMPARE(evaluate(*r.viewer().view(), pageOfMark).toInt(), 2);
    }

    // In a book whose pages turn from right to left, Left goes on and Right goes back; the
    // wheel turned down goes on as in any book. In any other book the arrows go the other way.
    void arrowKeysFollowThePages_data() {
        QTest::addColumn<QByteArray>("spine");
        QTest::addColumn<int>("afterLeft");
        QTest::addColumn<int>("afterRight");
        QTest::newRow("right to left")
            << QByteArray(" page-progression-direction=\"rtl\"") << 3 << 1;
        QTest::newRow("left to right")
            << QByteArray(" page-progression-direction=\"ltr\"") << 1 << 3;
    }
    void arrowKeysFollowThePages() {
        QFETCH(QByteArray, spine);
        QFETCH(int, afterLeft);
        QFETCH(int, afterRight);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        const QByteArray size = "width=600,height=900";
        const QString path = fixedBook(
            folder, {{"p1", fixedPage(size)}, {"p2", fixedPage(size)}, {"p3", fixedPage(size)}},
            spine);
        openCounted(r.window, path);
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), 2);
        QTest::keyClick(documentWidget(r), Qt::Key_Left);
        WAIT_COMPARE(r.page(), afterLeft);
        r.viewer().goToPage(2);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), 2);
        QTest::keyClick(documentWidget(r), Qt::Key_Right);
        WAIT_COMPARE(r.page(), afterRight);
    }

    // A zoom or a new size lays the book out anew; the page shown stays shown, and in double
    // page the spread that holds it, whether the table is remembered or counted again, and
    // when its pages are counted after a document that flows into pages.
    void zoomAndResizeKeepThePage_data() {
        QTest::addColumn<bool>("spreads");
        QTest::addColumn<QByteArray>("spine");
        QTest::addColumn<bool>("textFirst");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("document");
        const QByteArray rtl = " page-progression-direction=\"rtl\"";
        QTest::newRow("one page") << false << QByteArray() << false << 5 << 5 << 5
                                  << QString("p5.xhtml");
        QTest::newRow("spread, from its right page")
            << true << QByteArray() << false << 6 << 5 << 6 << QString("p5.xhtml");
        QTest::newRow("spread, right to left")
            << true << rtl << false << 4 << 3 << 4 << QString("p3.xhtml");
        // The text is page 1; the pages after it pair from page 2.
        QTest::newRow("one page after text")
            << false << QByteArray() << true << 6 << 6 << 6 << QString("p5.xhtml");
        QTest::newRow("spread after text")
            << true << QByteArray() << true << 7 << 6 << 7 << QString("p5.xhtml");
        QTest::newRow("spread after text, right to left")
            << true << rtl << true << 5 << 4 << 5 << QString("p3.xhtml");
    }
    void zoomAndResizeKeepThePage() {
        QFETCH(bool, spreads);
        QFETCH(QByteArray, spine);
        QFETCH(bool, textFirst);
        QFETCH(int, asked);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, document);
        BookFolder folder;
        ReaderWindow r(QSize(800, 300), spreads ? PageDisplay::Double : PageDisplay::Single);
        QList<Page> pages;
        if (textFirst)
            pages.append({"text", linesChapter(2), "rendition:layout-reflowable"});
        for (int i = 1; i <= 7; ++i) {
            const QByteArray name = "p" + QByteArray::number(i);
            pages.append({name, fixedPage("width=600,height=900", "<div>" + name + "</div>")});
        }
        openCounted(r.window, fixedBook(folder, pages, spine));
        r.viewer().goToPage(asked);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), first);
        QCOMPARE(r.viewer().lastShownPage(), last);
        const auto keepsThePage = [&](const char* change) {
            const QByteArray where = QByteArray("after ") + change;
            QVERIFY2(r.page() == first,
                     qPrintable(where + ": page " + QByteArray::number(r.page())));
            QVERIFY2(r.viewer().lastShownPage() == last, where.constData());
            QVERIFY2(shownDocument(r) == document, qPrintable(where + ": " + shownDocument(r)));
            if (spreads)
                WAIT_VERIFY2(!shownPartner(r).isEmpty(), where.constData());
        };
        for (const auto& [change, apply] : layoutChanges(r)) {
            layOutAnew(r, apply);
            keepsThePage(change);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A comic may also come as one document of pictures that flows into pages like text, with
    // nothing but blanks between the pictures. Its place is the share of its pages before the
    // page shown, which a zoom or a new size keeps.
    void zoomAndResizeKeepAPageOfPictures_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("first page") << 1;
        QTest::newRow("third page") << 3;
    }
    void zoomAndResizeKeepAPageOfPictures() {
        QFETCH(int, page);
        BookFolder folder;
        ReaderWindow r(QSize(400, 300));
        QByteArray pictures;
        for (int i = 0; i < 6; ++i)
            pictures += "\n  <img src=\"pic.png\" alt=\"\" style=\"display: block\"/>";
        const QString path = fixedBook(
            folder,
            {{"pictures", xhtml("<div>" + pictures + "\n</div>"), "rendition:layout-reflowable"},
             {"words", linesChapter(3 * r.linesPerPage()), "rendition:layout-reflowable"}});
        openCounted(r.window, path);
        QCOMPARE(r.pageCount(), 9);
        r.viewer().goToPage(page);
        WAIT_SHOWN(r);
        WAIT_COMPARE(r.page(), page);
        for (const auto& [change, apply] : layoutChanges(r)) {
            layOutAnew(r, apply);
            QVERIFY2(r.page() == page, qPrintable(QStringLiteral("after %1: page %2 of %3")
                                                      .arg(change)
                                                      .arg(r.page())
                                                      .arg(r.pageCount())));
        }
    }
};

PAGOLIN_ENGINE_TEST_MAIN(FixedLayoutTest)
#include "test_fixed_layout.moc"
