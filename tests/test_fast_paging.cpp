#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "book/Book.h"
#include "book/Pagination.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/HtmlView.h"
#include "viewer/Paginator.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

constexpr QSize View(400, 300);

QByteArray lines(int count, const QByteArray& line) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += line + " " + QByteArray::number(i) + "\n";
    return out;
}

QByteArray paragraphs(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "<p>Paragraph " + QByteArray::number(i) +
               " of ordinary prose that wraps over a few lines in a narrow view, with some "
               "words and more words to make it long enough.</p>\n";
    return out;
}

struct Chapter {
    QByteArray name;
    QByteArray content;
    QByteArray mediaType = "application/xhtml+xml";
};

/// Chapters whose layout depends on many kinds of style: margins on the root and the body,
/// floats, pictures, long preformatted text, root-relative units, view-relative units.
std::vector<Chapter> variedChapters() {
    const QByteArray css = "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\"/>";
    return {
        {"margins.xhtml",
         xhtml(paragraphs(12), "<style>html{margin:25px;padding:5px} body{margin:40px 10px;"
                               "padding:7px;border:6px solid red}</style>")},
        {"floats.xhtml",
         xhtml("<div style=\"float:left;width:120px;height:700px;background:#ccc\"></div>" +
                   paragraphs(3) + "<div style=\"float:right;width:80px;height:950px\"></div>",
               css)},
        {"picture.xhtml", xhtml("<p>Before</p><img src=\"tall.png\" alt=\"tall\"/><p>After</p>"
                                "<img src=\"wide.png\" alt=\"wide\" style=\"width:100%\"/>",
                                css)},
        // An object the reader cannot show: its fallback, pictures and text, takes its place.
        {"object.xhtml",
         xhtml("<object data=\"gallery.xml\" type=\"application/x-unknown-gallery\">"
               "<figure><img src=\"tall.png\" alt=\"tall\"/><figcaption>" +
                   paragraphs(6) + "</figcaption></figure></object>",
               css)},
        {"pre.xhtml", xhtml("<pre>" +
                            lines(140, "a line of preformatted text that is wide, "
                                       "much wider than the narrow view it is in") +
                            "</pre>")},
        {"short.xhtml", xhtml("<p>Just a few lines.</p>", css)},
        {"long.xhtml", xhtml(paragraphs(160), css)},
        {"rem.xhtml", xhtml("<div class=\"rem\">" + paragraphs(9) + "</div>",
                            "<style>html{font-size:23px} :root{line-height:1.7}"
                            " .rem p{margin:1.5rem 0;font-size:0.8rem}</style>")},
        {"vh.xhtml", xhtml("<div style=\"height:130vh\"></div><p>end</p><div style=\"height:45vh\">"
                           "</div>")},
        {"empty.xhtml", xhtml("")},
        {"broken.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Unclosed " +
                             paragraphs(10) + "</body></html>"},
        {"quirks.html",
         // Without a document type: a height in percent counts from the view here, and is
         // nothing in a document of today's rules.
         "<html><head><style>body{margin:0}</style></head><body>"
         "<div style=\"height:250%\"></div></body></html>",
         "text/html"},
        {"drawing.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"1000\">"
         "<rect width=\"300\" height=\"1000\" fill=\"blue\"/></svg>",
         "image/svg+xml"},
        {"Name With Blank.xhtml", xhtml(paragraphs(20), css)},
        {"refresh.xhtml",
         xhtml(paragraphs(5),
               "<meta http-equiv=\"refresh\" content=\"0;url=http://example.invalid/\"/>")},
        {"nosheet.xhtml",
         xhtml(paragraphs(8), "<link rel=\"stylesheet\" href=\"missing.css\" type=\"text/css\"/>")},
        {"font.xhtml",
         xhtml(paragraphs(8), "<style>@font-face{font-family:Gone;src:url(gone.ttf)}"
                              " body{font-family:Gone,monospace;font-size:19px}</style>")},
        {"transitional.html",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         "\"http://www.w3.org/TR/html4/loose.dtd\">\n<html><body><table><tr><td>"
         "<img src=\"tall.png\" height=\"250\"/></td></tr></table>" +
             paragraphs(4) + "</body></html>",
         "text/html"},
        {"latin1.html",
         "<html><head><meta charset=\"windows-1252\"/></head><body><p>" + QByteArray(400, '\xe9') +
             " " + QByteArray(300, '\x97') + "</p>" + paragraphs(3) + "</body></html>",
         "text/html"},
    };
}

QString variedBook(BookFolder& folder) {
    EpubWriter w;
    QByteArray manifest =
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
        "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
        "<item id=\"tall\" href=\"tall.png\" media-type=\"image/png\"/>"
        "<item id=\"wide\" href=\"wide.png\" media-type=\"image/png\"/>";
    QByteArray spine, points;
    int n = 0;
    for (const Chapter& c : variedChapters()) {
        const QByteArray id = "c" + QByteArray::number(++n);
        QByteArray href = c.name;
        href.replace(" ", "%20");
        manifest +=
            "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + c.mediaType + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        points += navPoint(id, href);
        w.add(QString::fromUtf8(c.name), c.content);
    }
    // A fragment entry, and a document the package names but the archive lacks.
    points += navPoint("Into the long one", "long.xhtml#p40");
    manifest += "<item id=\"gone\" href=\"missing.xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"gone\"/>";
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Varied</dc:title>", manifest, spine))
        .add("toc.ncx", ncxXml(points))
        .add("style.css", "body{margin:1em 2em;font-family:serif} p{text-indent:1em;margin:0.4em 0}"
                          " h1{margin-top:3em}")
        .add("tall.png", pictureBytes(QSize(200, 900)))
        .add("wide.png", pictureBytes(QSize(900, 200)))
        .add("gallery.xml", "<gallery><picture src=\"tall.png\"/></gallery>");
    return folder.write(w);
}

/// A book of `chapters` chapters c1.xhtml ... each of three pages in the test view, with one
/// entry per chapter. The last chapter holds the word "Needle".
QString longBook(BookFolder& folder, int chapters, const QString& name = "long.epub",
                 const QString& packageFolder = {}) {
    EpubWriter w;
    QByteArray manifest, spine, points;
    for (int i = 1; i <= chapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        manifest += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        points += navPoint("Chapter " + n, "c" + n + ".xhtml");
        w.add(packageFolder + "c" + QString::number(i) + ".xhtml",
              linesChapter(3 * linesPerPage(View), -1, i == chapters ? "Needle" : "Chapter"));
    }
    manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    w.container(packageFolder + "content.opf")
        .add(packageFolder + "content.opf", opfXml("<dc:title>Long</dc:title>", manifest, spine))
        .add(packageFolder + "toc.ncx", ncxXml(points));
    return folder.write(w, name);
}

/// A book `name` of `chapters` chapters c1.xhtml ... of 30 lines each, styled by its style.css,
/// which gives the lines the height `lineHeight`. Books made with other heights differ in nothing
/// but the style sheet's text.
QString styledBook(BookFolder& folder, const QString& name, int chapters, int lineHeight) {
    EpubWriter w;
    QByteArray manifest = "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>";
    QByteArray spine;
    QByteArray lines;
    for (int i = 1; i <= 30; ++i)
        lines += "<p>Line " + QByteArray::number(i) + "</p>";
    for (int i = 1; i <= chapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        manifest += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        w.add("c" + QString::number(i) + ".xhtml",
              xhtml(lines, "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\"/>"));
    }
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Styled</dc:title>", manifest, spine))
        .add("style.css", "p { margin: 0; line-height: " + QByteArray::number(lineHeight) + "px }");
    return folder.write(w, name);
}

constexpr int Chapters = 60;
constexpr int LongBookPages = 3 * Chapters;

/// The reader's window, its book opened without waiting for the count to end.
struct Reader : ReaderWindow {
    Reader() : ReaderWindow(View) { viewer().setUseCache(false); }
    void waitForCount() {
        // Counted, and the page that waited for the count shown.
        WAIT_VERIFY_WITH_TIMEOUT(viewer().isSettled(), 60000);
    }
};

} // namespace

class FastPagingTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // The background count gives, row for row, the table of the one-by-one reference.
    void countingEqualsTheReference() {
        BookFolder folder;
        const QString path = variedBook(folder);
        ReaderWindow r(View);
        BookViewer& viewer = r.viewer();
        viewer.setUseCache(false);
        viewer.setSequential(true);
        openShown(r.window, path);
        QVERIFY(!viewer.isCounting());
        const QStringList reference = pageRows(viewer.pageTable());
        const int referenceCount = viewer.pageCount();
        QVERIFY(referenceCount > 40);

        viewer.setSequential(false);
        // Twice: the measuring pages of the first count are freed and new ones made.
        for (int time = 1; time <= 2; ++time) {
            openShown(r.window, path);
            QCOMPARE(r.page(), 1);
            waitUntil([&] { return !viewer.isCounting(); }, 600000);
            QCOMPARE(pageRows(viewer.pageTable()), reference);
            QCOMPARE(viewer.pageCount(), referenceCount);
            QCOMPARE(r.box(), QString("1 / %1").arg(referenceCount));
        }
    }

    // Page 1 comes first; the count grows with a sign until it is final.
    void theCountGrowsToItsFinalValue() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        QStringList texts;
        QObject listening; // the window outlives the test
        QObject::connect(r.window.pageBox(), &QLineEdit::textChanged, &listening,
                         [&texts](const QString& text) { texts << text; });
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        QCOMPARE(r.page(), 1);
        QVERIFY2(r.box().endsWith('+'), qPrintable(r.box()));
        r.waitForCount();
        QCOMPARE(r.box(), QString("1 / %1").arg(LongBookPages));
        QCOMPARE(r.window.pageScrollBar()->maximum(), LongBookPages);
        // The counts shown along the way only grow, and none looks final before the last.
        int last = 0;
        for (const QString& text : texts) {
            const int count = text.section('/', 1).remove('+').trimmed().toInt();
            QVERIFY2(count >= last, qPrintable(texts.join(" | ")));
            QVERIFY2(text.endsWith('+') || &text == &texts.last(), qPrintable(texts.join(" | ")));
            last = count;
        }
        QVERIFY2(texts.size() > 2, qPrintable(texts.join(" | ")));
    }

    // Pages not counted yet are reached once they are; the newest request wins.
    void aPageNotCountedYetIsShownOnceItIs() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        r.viewer().goToPage(LongBookPages - 5);
        r.viewer().goToPage(LongBookPages - 1);
        r.waitForCount();
        QCOMPARE(r.page(), LongBookPages - 1);
        QCOMPARE(scrollLeft(*r.window.htmlView()), View.width());
        QCOMPARE(r.box(), QString("%1 / %2").arg(LongBookPages - 1).arg(LongBookPages));
    }

    void theLastPageWaitsForTheWholeCount() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        r.viewer().goToLastPage();
        r.waitForCount();
        QCOMPARE(r.page(), LongBookPages);
    }

    // Pages already counted turn at once while the rest is still counted.
    void pagesTurnWhileCounting() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        r.window.action(Command::NextPage)->trigger();
        WAIT_COMPARE(r.page(), 2);
        QCOMPARE(scrollLeft(*r.window.htmlView()), View.width());
        r.waitForCount();
        QCOMPARE(r.page(), 2);
    }

    // Whether the package document lies at the archive's root or in a folder of its own.
    void aTreeEntryNotCountedYetIsShownWithItsPage_data() {
        QTest::addColumn<QString>("packageFolder");
        QTest::newRow("at the root") << QString();
        QTest::newRow("in a folder") << QString("OEBPS/");
    }
    void aTreeEntryNotCountedYetIsShownWithItsPage() {
        QFETCH(QString, packageFolder);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters, "long.epub", packageFolder));
        QVERIFY(r.viewer().isCounting());
        QTreeWidget* tree = r.window.tree();
        tree->setCurrentItem(tree->topLevelItem(Chapters - 3));
        tree->setCurrentItem(tree->topLevelItem(Chapters - 2));
        r.waitForCount();
        WAIT_COMPARE(r.page(), LongBookPages - 5);
        QVERIFY(
            r.window.htmlView()->locationUrl().endsWith(QString("c%1.xhtml").arg(Chapters - 1)));
    }

    void textFoundInADocumentNotCountedYetGetsItsPage() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        QTreeWidget* tree = r.window.tree();
        tree->setCurrentItem(tree->topLevelItem(0));
        WAIT_VERIFY(r.viewer().navigator().isIdle());
        r.window.setFindText("Needle");
        r.window.action(Command::FindNext)->trigger();
        r.waitForCount();
        WAIT_COMPARE(r.page(), LongBookPages - 2);
        QCOMPARE(selectionText(*r.window.htmlView()), QString("Needle"));
    }

    // Another book replaces the one being counted: none of the first book's rows remain.
    void openingAnotherBookStopsTheCount() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, longBook(folder, Chapters));
        QVERIFY(r.viewer().isCounting());
        const QString small = longBook(folder, 2, "small.epub");
        openShown(r.window, small);
        r.waitForCount();
        QCOMPARE(r.pageCount(), 6);
        QCOMPARE(pageRows(r.viewer().pageTable(), false),
                 QStringList({"1 1 c1.xhtml", "2 2 c1.xhtml", "3 3 c1.xhtml", "4 1 c2.xhtml",
                              "5 2 c2.xhtml", "6 3 c2.xhtml"}));
    }

    // A book opened while the one before is counted, whose documents and style sheet have the
    // same paths as that one's, is counted with its own style sheet.
    void aBookCountedAfterAnotherIsCountedWithItsOwnStyle() {
        BookFolder folder;
        const QString tall = styledBook(folder, "tall.epub", Chapters, 90);
        const QString low = styledBook(folder, "low.epub", 8, 15);
        QStringList reference;
        {
            Reader alone;
            openShown(alone.window, low);
            alone.waitForCount();
            reference = pageRows(alone.viewer().pageTable());
        }
        Reader& r = sharedReader<Reader>();
        openShown(r.window, tall);
        // The pages that count have laid out some of the first book.
        WAIT_VERIFY(r.pageCount() > 20);
        QVERIFY(r.viewer().isCounting());
        openShown(r.window, low);
        r.waitForCount();
        QCOMPARE(pageRows(r.viewer().pageTable()), reference);
    }

    // The pages that count go once the count has ended or stopped and no other count has begun
    // for a while; a count begun before takes them as they are.
    void theCountingPagesGoOnceNoCountNeedsThem() {
        BookFolder folder;
        const QString first = longBook(folder, 4);
        const QString second = longBook(folder, 3, "second.epub");
        ReaderWindow r(View);
        openCounted(r.window, first);
        QVERIFY(r.viewer().measuringPages() > 0);
        openCounted(r.window, second);
        QVERIFY(r.viewer().measuringPages() > 0);
        WAIT_COMPARE(r.viewer().measuringPages(), 0);
        // A count stopped by a book whose table is remembered.
        openShown(r.window, longBook(folder, Chapters, "third.epub"));
        QVERIFY(r.viewer().isCounting());
        openCounted(r.window, second);
        QVERIFY(r.viewer().lastTableCached());
        WAIT_COMPARE(r.viewer().measuringPages(), 0);
    }

    // Showing the progress must not take room from the view being counted for.
    void theProgressLeavesTheViewAlone() {
        BookFolder folder;
        MainWindow window;
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize before = window.htmlView()->size();
        openShown(window, longBook(folder, Chapters));
        QVERIFY(window.bookViewer()->isCounting());
        WAIT_VERIFY(!window.statusBar()->currentMessage().isEmpty());
        QCOMPARE(window.htmlView()->size(), before);
    }

    void closingTheWindowWhileCountingIsSafe() {
        BookFolder folder;
        auto* window = new MainWindow;
        window->htmlView()->setFixedSize(View);
        window->show();
        window->openBook(longBook(folder, Chapters));
        QVERIFY(window->bookViewer()->isCounting());
        QPointer<MainWindow> alive(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->close();
        WAIT_VERIFY(!alive);
        // Whatever the engine still reports goes nowhere.
        waitFor(50);
    }

    // A view of another size is counted again and the reader stays on the text they read.
    void aNewSizeIsCountedAgainKeepingThePlace() {
        BookFolder folder;
        Reader r;
        openShown(r.window, longBook(folder, Chapters));
        r.waitForCount();
        r.viewer().goToPage(LongBookPages - 4); // the second page of the second to last chapter
        QCOMPARE(r.page(), LongBookPages - 4);
        r.window.htmlView()->setFixedSize(View.width(), 3 * View.height());
        WAIT_VERIFY_WITH_TIMEOUT(r.pageCount() == Chapters && !r.viewer().isCounting(), 60000);
        WAIT_COMPARE(r.page(), Chapters - 1);
        QVERIFY(
            r.window.htmlView()->locationUrl().endsWith(QString("c%1.xhtml").arg(Chapters - 1)));
    }

    // Every document shown in the view has as many pages there as the count gave it.
    void theViewPagesEachDocumentAsTheCount() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openShown(r.window, variedBook(folder));
        r.waitForCount();
        const PageTable& table = r.viewer().pageTable();
        for (const QString& url : pagingDocuments(r.book())) {
            const int first = table.firstPageOf(url);
            if (first == 0)
                continue;
            r.viewer().goToPage(first);
            WAIT_COMPARE(r.page(), first);
        }
        QCOMPARE(r.viewer().viewMismatches(), QStringList());
    }

    // A document laid out in the view otherwise than it was counted is logged and listed,
    // once per document.
    void aDocumentPagedOtherwiseInTheViewIsReported() {
        BookFolder folder;
        Reader r;
        openShown(r.window, longBook(folder, 4));
        r.waitForCount();
        QCOMPARE(r.pageCount(), 12);
        // From now on the view's documents grow by a block far taller than a page.
        QWebEngineScript taller;
        taller.setName("taller");
        taller.setInjectionPoint(QWebEngineScript::DocumentReady);
        taller.setWorldId(QWebEngineScript::ApplicationWorld);
        taller.setSourceCode("var block = document.createElement('div');"
                             "block.style.height = '2000px';"
                             "document.body.appendChild(block);");
        r.window.htmlView()->page()->scripts().insert(taller);
        const QRegularExpression warning(
            "c[123]\\.xhtml has ([4-9]|\\d\\d+) pages in the view but 3 in the page table");
        for (int logged = 1; logged <= 3; ++logged)
            QTest::ignoreMessage(QtWarningMsg, warning);
        // c2, c1, c2 again and c3: the second showing of c2 is not reported again.
        for (const int page : {4, 1, 4, 7}) {
            r.viewer().goToPage(page);
            WAIT_VERIFY(r.page() == page && !r.viewer().isShowing());
        }
        QStringList documents;
        for (const QString& href : r.viewer().viewMismatches())
            documents << href.section('/', -1);
        QCOMPARE(documents, QStringList({"c2.xhtml", "c1.xhtml", "c3.xhtml"}));
        // A new table starts a new list.
        r.window.htmlView()->page()->scripts().remove(taller);
        openShown(r.window, longBook(folder, 4, "again.epub"));
        r.waitForCount();
        QCOMPARE(r.viewer().viewMismatches(), QStringList());
    }
};

PAGOLIN_ENGINE_TEST_MAIN(FastPagingTest)
#include "test_fast_paging.moc"
