#include "app/MessageBoxes.h"
#include "app/SettingsStore.h"
#include "tests/BusyCores.h"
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
#include "viewer/PagePicture.h"
#include "viewer/Zoom.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QWebEngineView>

#include <optional>

// Pages as a reader sees them: whole lines, margins on every side, nothing spilling out of its
// page, one page or two side by side, and the place kept when the layout changes.

namespace {

QByteArray prose(int paragraphs) {
    QByteArray out;
    for (int i = 1; i <= paragraphs; ++i)
        out += "<p>Paragraph " + QByteArray::number(i) +
               " of ordinary prose that wraps over several lines, with words of every length "
               "and a few longer ones, notwithstanding.</p>";
    return out;
}

/// A style that keeps the book's text unseen for four seconds after its document has loaded,
/// then shows it.
const QByteArray FadingIn = "<style>@keyframes appear { from { opacity: 0 } to { opacity: 1 } }"
                            " body { animation: appear 0s 4s both; }</style>";

/// One chapter, `body` in it, as the only document of a book (with a tall and a wide picture at
/// hand).
QString oneChapter(BookFolder& folder, const QByteArray& body, const QByteArray& head = {}) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Layout</dc:title>",
                                   "<item id=\"c\" href=\"c.xhtml\"/>", "<itemref idref=\"c\"/>"))
        .add("c.xhtml", xhtml(body, head))
        .add("tall.png", pictureBytes(QSize(300, 2000)))
        .add("wide.png", pictureBytes(QSize(2000, 300)));
    return folder.write(w);
}

} // namespace

class PageLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // No line is cut by a page edge, pages keep their margins and nothing is wider than its
    // column, whatever the content and the view.
    void everythingStaysInsideItsPage_data() {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<PageDisplay>("display");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("head");
        const auto single = PageDisplay::Single;
        const QByteArray noMargins = "<style>html, body { margin: 0; padding: 0 }</style>";
        QTest::newRow("prose, small view")
            << QSize(400, 300) << single << prose(30) << QByteArray();
        QTest::newRow("prose, 800x600") << QSize(800, 600) << single << prose(60) << QByteArray();
        QTest::newRow("prose, two pages side by side")
            << QSize(1280, 1024) << PageDisplay::Double << prose(90) << QByteArray();
        QTest::newRow("a book with body margin 0")
            << QSize(800, 600) << single << prose(40) << noMargins;
        QTest::newRow("a book with wide margins of its own")
            << QSize(800, 600) << single << prose(40)
            << QByteArray("<style>body { margin: 3em 6em }</style>");
        QTest::newRow("a picture taller than a page")
            << QSize(400, 300) << single
            << "<p>Before</p><img src=\"tall.png\" alt=\"tall\"/><p>After</p>" + prose(5)
            << QByteArray();
        QTest::newRow("a picture wider than a column")
            << QSize(400, 300) << single
            << QByteArray("<p>Before</p><img src=\"wide.png\" alt=\"wide\"/>") << QByteArray();
        QByteArray cells;
        for (int i = 0; i < 14; ++i)
            cells += "<td>Column" + QByteArray::number(i) + "WithALongName</td>";
        QTest::newRow("a table wider than a column")
            << QSize(400, 300) << single
            << prose(3) + "<table><tr>" + cells + "</tr><tr>" + cells + "</tr></table>" + prose(3)
            << QByteArray();
        QTest::newRow("pre with a 300-character line")
            << QSize(400, 300) << single
            << "<pre>" + QByteArray(300, 'x') + "\nshort line\n</pre>" + prose(2) << QByteArray();
        QTest::newRow("headings among the lines")
            << QSize(400, 300) << single
            << prose(2) + "<h2>A heading</h2>" + prose(2) + "<h2>Another heading</h2>" + prose(2)
            << QByteArray();
        QTest::newRow("a drawing wider than a column")
            << QSize(400, 300) << single
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" height=\"100\">"
                          "<text x=\"10\" y=\"50\">drawn</text></svg>")
            << QByteArray();
    }
    void everythingStaysInsideItsPage() {
        QFETCH(QSize, view);
        QFETCH(PageDisplay, display);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, head);
        BookFolder folder;
        std::optional<ReaderWindow> own;
        ReaderWindow& r = readerFor(view, display, own);
        openCounted(r.window, oneChapter(folder, body, head));
        QVERIFY(r.pageCount() >= 1);
        const QStringList problems = outsideTheirPage(*r.window.htmlView(), r.viewer().geometry());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(" | ")));
    }

    // A table that goes on over several pages keeps the size of its text: only a table wider
    // than its column is scaled down, not one as long as several pages.
    void aLongTableGoesOnOverThePagesAtItsSize() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        QByteArray rows;
        for (int i = 1; i <= 80; ++i)
            rows += "<tr><td>Row " + QByteArray::number(i) + "</td><td>a cell of text</td></tr>";
        openCounted(r.window, oneChapter(folder, prose(2) + "<table>" + rows + "</table>"));
        QVERIFY2(r.pageCount() >= 3, qPrintable(QString::number(r.pageCount())));
        HtmlView& view = *r.window.htmlView();
        const QString scaled =
            evaluate(view, "document.querySelector('table').style.zoom").toString();
        QVERIFY2(scaled.isEmpty(), qPrintable(scaled));
        const QStringList problems = outsideTheirPage(view, r.viewer().geometry());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(" | ")));
    }

    // The words and numbers of a table that fits its column stay whole; only a table too wide
    // for its column breaks them (and is scaled down if that is not enough).
    void aTableThatFitsKeepsItsNumbersWhole() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        QByteArray rows;
        for (int i = 1; i <= 4; ++i)
            rows += "<tr><td>A charge that takes a long line of text to describe, line " +
                    QByteArray::number(i) + "</td><td id=\"n" + QByteArray::number(i) +
                    "\">\xc2\xa3" + QByteArray::number(i) + ",450,000</td></tr>";
        openCounted(r.window, oneChapter(folder, prose(1) + "<table>" + rows + "</table>"));
        for (int i = 1; i <= 4; ++i) {
            const QString lines =
                QStringLiteral("(function () { const range = document.createRange();"
                               " range.selectNodeContents(document.getElementById('n%1'));"
                               " return range.getClientRects().length; })()")
                    .arg(i);
            QCOMPARE(evaluate(*r.window.htmlView(), lines).toInt(), 1);
        }
    }

    // The text keeps the direction its book gives it, whether a rule of the document or one of
    // the book's style sheets gives it, while the pages themselves follow one another as the
    // book's pages turn.
    void theTextKeepsTheBooksDirection_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("direction");
        QTest::newRow("left to right by default") << QByteArray() << "ltr";
        QTest::newRow("a rule of the document")
            << QByteArray("<style>body { direction: rtl }</style>") << "rtl";
        QTest::newRow("a style sheet of the book")
            << QByteArray("<link rel=\"stylesheet\" type=\"text/css\" href=\"rtl.css\"/>") << "rtl";
    }
    void theTextKeepsTheBooksDirection() {
        QFETCH(QByteArray, head);
        QFETCH(QString, direction);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"c\" href=\"c.xhtml\"/>", "<itemref idref=\"c\"/>"))
            .add("c.xhtml", xhtml(prose(20), head))
            .add("rtl.css", "body { direction: rtl }");
        openCounted(r.window, folder.write(w));
        QVERIFY(r.pageCount() >= 2);
        HtmlView& view = *r.window.htmlView();
        QCOMPARE(
            evaluate(view, "getComputedStyle(document.querySelector('p')).direction").toString(),
            direction);
        QCOMPARE(evaluate(view, "document.documentElement.getAttribute('data-pagolin-direction')")
                     .toString(),
                 direction);
    }

    // A heading is never left alone at the bottom of a page: it goes with the text it heads.
    void aHeadingStaysWithItsText() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        // The heading would fall on the last line of the first page.
        const int lines = r.linesPerPage() - 1;
        QByteArray body = linesChapter(lines);
        body.replace("</body>", "<h2 id=\"h\" style=\"margin:0;line-height:20px;font-size:14px\">"
                                "Heading</h2><p>Its text</p></body>");
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"c\" href=\"c.xhtml\"/>", "<itemref idref=\"c\"/>"))
            .add("c.xhtml", body);
        openCounted(r.window, folder.write(w));
        const QString pageOf = LayoutScripts::call("pageOfElement", r.viewer().geometry(),
                                                   {LayoutScripts::quoted("h")});
        QCOMPARE(evaluate(*r.window.htmlView(), pageOf).toInt(), 1);
    }

    // Content placed out of the flow (as in fixed-layout pages) still makes a page.
    void aDocumentOfPlacedBoxesHasAPage() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        openCounted(r.window,
                    oneChapter(folder, "<div style=\"position:absolute;top:10px;left:10px\">"
                                       "placed</div>"));
        QCOMPARE(r.pageCount(), 1);
    }

    // Two pages side by side: a document starts on the left, a turn moves by two, and the box
    // names both pages.
    void twoPagesSideBySide() {
        BookFolder folder;
        ReaderWindow r(QSize(800, 300), PageDisplay::Double);
        const int lines = r.linesPerPage(); // the same height as one page alone
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
            .add("a.xhtml", linesChapter(3 * lines))
            .add("b.xhtml", linesChapter(2 * lines));
        openCounted(r.window, folder.write(w));
        QCOMPARE(r.pageCount(), 5);
        QCOMPARE(r.box(), QString("1-2 / 5"));
        QAction* next = r.window.action(Command::NextPage);
        QAction* previous = r.window.action(Command::PreviousPage);
        next->trigger();
        QCOMPARE(r.box(), QString("3 / 5")); // a's last page stands alone
        QCOMPARE(scrollLeft(*r.window.htmlView()), 800);
        next->trigger();
        QCOMPARE(r.box(), QString("4-5 / 5"));
        QVERIFY(!next->isEnabled());
        previous->trigger();
        QCOMPARE(r.box(), QString("3 / 5"));
        previous->trigger();
        QCOMPARE(r.box(), QString("1-2 / 5"));
        // A page asked for is shown with the one beside it.
        r.viewer().goToPage(5);
        WAIT_SHOWN(r);
        QCOMPARE(r.page(), 4);
        QCOMPARE(r.box(), QString("4-5 / 5"));
    }

    // Each read mode shows the book's own black-on-white page in its colours, keeps pictures as
    // they are, and moves no page; the choice is kept in the settings. A settings file without a
    // read mode follows the desktop.
    void readModesRecolourWithoutMovingPages_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("page"); // the page's background, as the engine reports it
        QTest::addColumn<QString>("text"); // the colour of the book's text
        QTest::newRow("book") << "book"
                              << "rgb(255, 255, 255)"
                              << "rgb(0, 0, 0)";
        QTest::newRow("light") << "light"
                               << "rgb(255, 255, 255)"
                               << "rgb(26, 26, 26)";
        QTest::newRow("sepia") << "sepia"
                               << "rgb(244, 236, 216)"
                               << "rgb(75, 58, 38)";
        QTest::newRow("dark") << "dark"
                              << "rgb(30, 30, 30)"
                              << "rgb(214, 214, 214)";
    }
    void readModesRecolourWithoutMovingPages() {
        QFETCH(QString, mode);
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFile::remove(SettingsStore::defaultFileName());
        BookFolder folder;
        ReaderWindow r(QSize(400, 300));
        QVERIFY(r.window.readModeAction(ReadMode::FollowDesktop)->isChecked());
        const QString path = oneChapter(
            folder, "<div class=\"box\">" + prose(30) + "<img src=\"wide.png\" alt=\"\"/></div>",
            "<style>html, body { background: white; color: black; } "
            ".box { background-color: #ffffff; color: #000000; }</style>");
        openCounted(r.window, path);
        r.viewer().goToPage(3);
        WAIT_SHOWN(r);
        const int pages = r.pageCount();
        const auto look = [&r] {
            return evaluate(
                       *r.window.htmlView(),
                       QStringLiteral(
                           "[getComputedStyle(document.documentElement).backgroundColor,"
                           " getComputedStyle(document.querySelector('.box p')).color,"
                           " getComputedStyle(document.querySelector('img')).filter].join('|')"))
                .toString();
        };
        QVERIFY(look().startsWith("rgb(255, 255, 255)|rgb(0, 0, 0)|"));
        r.window.readModeAction(ReadModes::fromName(mode))->trigger();
        WAIT_COMPARE(look(), page + "|" + text + "|none");
        QCOMPARE(r.pageCount(), pages);
        QCOMPARE(r.page(), 3);
        // A document loaded afterwards is shown in the same colours.
        r.viewer().goToPage(1);
        WAIT_SHOWN(r);
        openCounted(r.window, path);
        WAIT_COMPARE(look(), page + "|" + text + "|none");
        QCOMPARE(r.pageCount(), pages);
        // The next window starts in the mode chosen.
        ReaderWindow again(QSize(400, 300));
        QVERIFY(again.window.readModeAction(ReadModes::fromName(mode))->isChecked());
        QCOMPARE(again.viewer().readTheme(), ReadModes::themeFromName(mode));
    }

    // Changing the layout and changing it back comes back to the same page: through two pages
    // side by side and back, and through a zoom in and out. Pages turn as before afterwards.
    void aNewLayoutKeepsThePlace_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("one page, two, one") << "display";
        QTest::newRow("zoom in and out") << "zoom";
        QTest::newRow("a smaller view and back") << "size";
    }
    void aNewLayoutKeepsThePlace() {
        QFETCH(QString, change);
        BookFolder folder;
        ReaderWindow r(QSize(800, 400));
        const int lines = r.linesPerPage();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
            .add("a.xhtml", linesChapter(lines))
            .add("b.xhtml", linesChapter(12 * lines));
        openCounted(r.window, folder.write(w));
        r.viewer().goToPage(1 + 6); // b's sixth page, which starts with line 5 * lines + 1
        WAIT_SHOWN(r);
        const auto topLine = [&r] {
            return evaluate(
                       *r.window.htmlView(),
                       LayoutScripts::call(
                           "placeOfPage", r.viewer().geometry(),
                           {QString::number(r.viewer().pageTable().row(r.page()).relPage - 1)}))
                .toDouble();
        };
        const double before = topLine();
        const auto settle = [&r] { WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled(), 60000); };
        if (change == "display") {
            r.viewer().setPageDisplay(PageDisplay::Double);
            settle();
            QCOMPARE(r.viewer().geometry().pages, 2);
            r.viewer().setPageDisplay(PageDisplay::Single);
        } else if (change == "zoom") {
            r.window.action(Command::ZoomIn)->trigger();
            settle();
            QVERIFY(r.pageCount() > 1 + 12);
            r.window.action(Command::ZoomOut)->trigger();
        } else {
            r.window.htmlView()->setFixedSize(500, 300);
            settle();
            r.window.htmlView()->setFixedSize(800, 400);
        }
        settle();
        QCOMPARE(r.pageCount(), 1 + 12);
        QCOMPARE(r.page(), 1 + 6);
        QCOMPARE(topLine(), before);
        // Every way of turning pages still works.
        r.window.action(Command::NextPage)->trigger();
        QCOMPARE(r.page(), 1 + 7);
        r.viewer().goToLastPage();
        WAIT_COMPARE(r.page(), 1 + 12);
        r.window.pageBox()->setText("3");
        QTest::keyClick(r.window.pageBox(), Qt::Key_Return);
        WAIT_COMPARE(r.page(), 3);
    }

    // The zoom keys of every reader work in the document: Ctrl+= and Ctrl+- step, Ctrl+0 goes
    // back to the documents' own size.
    void zoomKeys() {
        BookFolder folder;
        ReaderWindow r(QSize(800, 400));
        openCounted(r.window, oneChapter(folder, prose(20)));
        QWidget* document = r.window.htmlView()->webView()->focusProxy();
        QVERIFY(document);
        const auto settle = [&r] { WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled(), 60000); };
        QTest::keyClick(document, Qt::Key_Equal, Qt::ControlModifier);
        settle();
        QCOMPARE(r.viewer().zoom(), 1.15f);
        QTest::keyClick(document, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(document, Qt::Key_Minus, Qt::ControlModifier);
        settle();
        QCOMPARE(r.viewer().zoom(), zoomStep(zoomStep(1.15f, ZoomOutFactor), ZoomOutFactor));
        QTest::keyClick(document, Qt::Key_0, Qt::ControlModifier);
        settle();
        QCOMPARE(r.viewer().zoom(), 1.0f);
        QCOMPARE(r.viewer().geometry().zoom, 1.0);
    }

    // While zoomed, the text at the top of the page stays in view.
    void zoomShowsThePlaceRead() {
        BookFolder folder;
        ReaderWindow r(QSize(800, 400));
        const int lines = r.linesPerPage();
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("", "<item id=\"a\" href=\"a.xhtml\"/>", "<itemref idref=\"a\"/>"))
            .add("a.xhtml", linesChapter(10 * lines, 4 * lines + 1));
        openCounted(r.window, folder.write(w));
        r.viewer().goToPage(5); // its first line is the mark
        WAIT_SHOWN(r);
        for (int i = 0; i < 3; ++i) {
            r.window.action(Command::ZoomIn)->trigger();
            WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled(), 60000);
        }
        const QString pageOfMark = LayoutScripts::call("pageOfElement", r.viewer().geometry(),
                                                       {LayoutScripts::quoted("mark")});
        QCOMPARE(evaluate(*r.window.htmlView(), pageOfMark).toInt() + 1, r.page());
        QVERIFY(r.page() > 5);
    }

    // Printing lays the document out for paper, not in the reader's columns: a long chapter
    // prints on several sheets, all of its text.
    void printingIsNotInColumns() {
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        openCounted(r.window, oneChapter(folder, prose(60)));
        const QString pdf = folder.path("printed.pdf");
        QVERIFY(printedToPdf(*r.window.htmlView(), pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int sheets = int(bytes.count("/Type /Page\n")) + int(bytes.count("/Type /Page\r")) +
                           int(bytes.count("/Type /Page ")) + int(bytes.count("/Type /Page/"));
        QVERIFY2(sheets >= 3, qPrintable(QString::number(sheets)));
    }

    // --render writes the view as the reader shows the page: the text in its column, the
    // margins blank, in the colours of the theme asked for (a dark page has light text).
    void renderWritesThePage_data() {
        QTest::addColumn<QStringList>("theme");
        QTest::addColumn<bool>("darkPage");
        QTest::newRow("the book's own colours") << QStringList() << false;
        QTest::newRow("sepia") << QStringList{"--theme", "sepia"} << false;
        QTest::newRow("dark") << QStringList{"--theme", "dark"} << true;
    }
    void renderWritesThePage() {
        QFETCH(QStringList, theme);
        QFETCH(bool, darkPage);
        BookFolder folder;
        const QString book = oneChapter(folder, prose(30));
        const QString out = folder.path("page.png");
        QProcess p;
        p.start(PAGOLIN_BINARY,
                QStringList{"--render", book, "--page", "2", "--out", out, "--size", "400x300"} +
                    theme);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json["status"].toString(), QString("ok"));
        QCOMPARE(json["page"].toInt(), 2);
        QVERIFY(json["pageCount"].toInt() > 2);
        const QImage image(out);
        QCOMPARE(image.size(), QSize(400, 300));
        PageLayout layout;
        layout.setDisplay(PageDisplay::Automatic);
        const PageGeometry g = layout.geometry(image.size());
        int inText = 0, inMargins = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool dark = (qGray(image.pixel(x, y)) < 128) != darkPage; // ink
                const bool text =
                    x >= g.side && x < g.side + g.column && y >= g.top && y < g.pageHeight - g.top;
                (text ? inText : inMargins) += dark ? 1 : 0;
            }
        }
        QVERIFY(inText > 1000);
        QCOMPARE(inMargins, 0);
    }

    // On a busy machine a far page of a long document reaches the view's widget blank, seconds
    // after the engine's animation frames have passed: --render writes the page once its text
    // is painted, never a blank picture with "ok". The book's text also fades in only a while
    // after the document has loaded, as a book's own style may have it, so that the page is
    // painted late on any machine.
    void renderOfAFarPageOnABusyMachineHoldsItsText() {
        BookFolder folder;
        const QString book = oneChapter(folder, prose(2000), FadingIn);
        const BusyCores busy(3);
        for (const int page : {120, 200}) {
            const QString out = folder.path(QStringLiteral("page%1.png").arg(page));
            QProcess p;
            p.start(PAGOLIN_BINARY, {"--render", book, "--page", QString::number(page), "--out",
                                     out, "--size", "800x600", "--single"});
            QVERIFY(p.waitForFinished(300000));
            const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
            QCOMPARE(json["status"].toString(), QString("ok"));
            QCOMPARE(json["page"].toInt(), page);
            const QImage image(out);
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            QVERIFY2(ink > 1000,
                     qPrintable(QStringLiteral("page %1: %2 dark pixels").arg(page).arg(ink)));
        }
    }

    // A page whose letters never show in the view's picture is never taken as painted: the
    // picture is given up at the limit (what --render reports as an error), and a page whose
    // letters show is taken.
    void aPictureIsTakenOnlyWhenTheLettersShow_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("taken");
        QTest::newRow("letters shown") << QByteArray() << true;
        QTest::newRow("letters never shown")
            << QByteArray("<style>body { opacity: 0; }</style>") << false;
    }
    void aPictureIsTakenOnlyWhenTheLettersShow() {
        QFETCH(QByteArray, head);
        QFETCH(bool, taken);
        BookFolder folder;
        ReaderWindow& r = sharedReader();
        openCounted(r.window, oneChapter(folder, prose(10), head));
        PagePicture taking(*r.window.htmlView(), 3000);
        std::optional<bool> answer;
        QObject::connect(&taking, &PagePicture::taken, [&answer] { answer = true; });
        QObject::connect(&taking, &PagePicture::failed, [&answer] { answer = false; });
        taking.take();
        WAIT_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, taken);
    }

    void renderRefusesAnUnknownTheme() {
        BookFolder folder;
        QProcess p;
        p.start(PAGOLIN_BINARY, {"--render", oneChapter(folder, prose(1)), "--page", "1", "--out",
                                 folder.path("x.png"), "--theme", "neon"});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("--theme takes book, light, sepia or dark"));
        QVERIFY(!QFile::exists(folder.path("x.png")));
    }

    void renderOfAPageBeyondTheBookFails() {
        BookFolder folder;
        QProcess p;
        p.start(PAGOLIN_BINARY, {"--render", oneChapter(folder, prose(1)), "--page", "9", "--out",
                                 folder.path("x.png")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 1);
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json["message"].toString(), QString("There is no page 9: the book has 1 page."));
        QVERIFY(!QFile::exists(folder.path("x.png")));
    }
};

PAGOLIN_ENGINE_TEST_MAIN(PageLayoutTest)
#include "test_page_layout.moc"
