#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/SearchHitModel.h"
#include "app/SearchPanel.h"
#include "book/BookSearch.h"
#include "tests/EngineTestMain.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/PageChecks.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/TextSearch.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWebEngineView>

namespace {

const QSize View(400, 300);

/// A chapter of `lines` lines of filler text, where the lines numbered (from 1) as the keys of
/// `words` hold those words instead.
QByteArray chapter(int lines, const QMap<int, QByteArray>& words, const QByteArray& head = {}) {
    QByteArray body;
    for (int i = 1; i <= lines; ++i)
        body += "<p>" + words.value(i, "filler " + QByteArray::number(i)) + "</p>";
    return xhtml(body, "<style>html, body { margin: 0; padding: 0 } p { margin: 0; font-size: 14px;"
                       " line-height: 20px; white-space: nowrap }</style>" +
                           head);
}

/// A book of the given chapters c1.xhtml, c2.xhtml, ..., each with an entry "Chapter N" in the
/// table of contents, and, when `note` is given, note.xhtml outside the reading order with an
/// entry "Notes".
QString chapterBook(BookFolder& folder, const QList<QByteArray>& chapters,
                    const QByteArray& note = {}, const QString& name = "book.epub") {
    EpubWriter w;
    QByteArray manifest =
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
    QByteArray spine;
    QByteArray points;
    for (int i = 1; i <= chapters.size(); ++i) {
        const QByteArray n = QByteArray::number(i);
        manifest += "<item id=\"c" + n + "\" href=\"c" + n +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        points += navPoint("Chapter " + n, "c" + n + ".xhtml");
        w.add("c" + QString::number(i) + ".xhtml", chapters.at(i - 1));
    }
    if (!note.isNull()) {
        manifest += "<item id=\"note\" href=\"note.xhtml\" media-type=\"application/xhtml+xml\"/>";
        points += navPoint("Notes", "note.xhtml");
        w.add("note.xhtml", note);
    }
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Search</dc:title>", manifest, spine))
        .add("toc.ncx", ncxXml(points));
    return folder.write(w, name);
}

/// Three chapters of three pages each in the test view, with a needle on the second page of
/// each (in the third chapter twice) and a word on the last line of the first page.
QString threeChapters(BookFolder& folder) {
    const int perPage = linesPerPage(View);
    return chapterBook(
        folder,
        {chapter(3 * perPage, {{perPage + 2, "a needle"}, {perPage, "end of page"}}),
         chapter(3 * perPage, {{perPage + 5, "needle two"}}),
         chapter(3 * perPage, {{perPage + 1, "needle three"}, {perPage + 3, "the Needle four"}})});
}

/// Prose that wraps over many lines, with the word "mark" now and then.
QByteArray markedProse(int paragraphs) {
    QByteArray out;
    for (int i = 0; i < paragraphs; ++i) {
        out += "<p>Paragraph " + QByteArray::number(i) + " of prose that wraps";
        for (int w = 0; w < 12 + i % 7; ++w)
            out += (w + i) % 9 == 0 ? " mark" : " words";
        out += " <i>with</i> more.</p>\n";
    }
    return out;
}

/// Chapters whose pages come out of many kinds of layout, each with hits of "mark".
QList<QByteArray> variedMarkedChapters() {
    QByteArray table = "<table style=\"width: 900px\"><tr>";
    for (int i = 0; i < 6; ++i)
        table += "<td>cell mark " + QByteArray::number(i) + "</td>";
    table += "</tr></table>";
    QByteArray pre = "<pre>";
    for (int i = 0; i < 60; ++i)
        pre += "a line of preformatted text" + QByteArray(i % 5 == 0 ? " mark" : "") + "\n";
    pre += "</pre>";
    return {
        xhtml(markedProse(30), "<style>html{margin:25px;padding:5px} body{margin:40px 10px;"
                               "padding:7px;border:6px solid red}</style>"),
        xhtml("<h1>Heading mark</h1>" + pre + markedProse(4)),
        xhtml(markedProse(5) + table + markedProse(5) +
              "<div style=\"display:none\"><p>hidden mark</p></div>" + markedProse(6)),
        xhtml(markedProse(8) +
                  "<p dir=\"rtl\">\xd8\xa7\xd9\x84\xd9\x88\xd9\x84\xd8\xaf mark "
                  "\xd9\x83\xd8\xaa\xd8\xa8</p>" +
                  markedProse(12),
              "<style>p{font-size:1.3rem;line-height:1.7} i{font-size:2em}</style>"),
    };
}

struct Reader : ReaderWindow {
    explicit Reader(QSize view = View, PageDisplay display = PageDisplay::Single)
        : ReaderWindow(view, display) {
        window.action(Command::ShowContents)->trigger(); // the side panel with the list is shown
    }
    QTreeWidget* tree() const { return window.tree(); }
    HtmlView* view() const { return window.htmlView(); }
    BookSearch& search() const { return viewer().bookSearch(); }
    SearchPanel* panel() const { return window.searchPanel(); }
    QAbstractItemModel* list() const { return panel()->list()->model(); }
    QString selection() const { return selectionText(*view()); }
    void settle() const {
        WAIT_VERIFY_WITH_TIMEOUT(
            viewer().isSettled() && !search().isRunning() && !viewer().isPlacingText(), 60000);
    }
    void find(const QString& text, SearchOptions options = {}) {
        window.askFindText = [text, options](const FindRequest&) {
            return std::optional<FindRequest>(FindRequest{text, options});
        };
        window.action(Command::Find)->trigger();
        settle();
    }
    void next() {
        window.action(Command::FindNext)->trigger();
        settle();
    }
    void previous() {
        window.action(Command::FindPrevious)->trigger();
        settle();
    }
    /// What the view shows of the selection: its text, whether it lies whole on the pages
    /// shown and whether it stands out as found text.
    QString shownSelection() const {
        return evaluate(*view(),
                        "(function () {"
                        "  const s = window.getSelection();"
                        "  if (!s.rangeCount || s.isCollapsed) return '';"
                        "  const r = s.getRangeAt(0).getBoundingClientRect();"
                        "  const shown = r.width > 0 && r.left >= 0 && r.right <= innerWidth &&"
                        "                r.top >= 0 && r.bottom <= innerHeight;"
                        "  const found = document.documentElement.hasAttribute("
                        "                  'data-pagolin-found');"
                        "  return s.toString() + (shown ? ' shown' : ' off the pages') +"
                        "         (found ? ' found' : ' plain');"
                        "})()")
            .toString();
    }
    /// The pixels of the view drawn in the colour of found text.
    int foundPixels() const {
        const QRgb found = qRgb(0xff, 0xd8, 0x4d); // the found text's background in layout.js
        const auto count = [this, found] {
            const QImage shot = paintedPicture(*view());
            int pixels = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    pixels += shot.pixel(x, y) == found;
            return pixels;
        };
        // On a busy machine the highlight may reach the widget a frame after the letters.
        int pixels = 0;
        waitUntil([&] { return (pixels = count()) > 0; }, 3000);
        return pixels;
    }
    /// The page the list gives hit `row`.
    int listedPage(int row) const {
        return list()->index(row, 0).data(SearchHitModel::PageRole).toInt();
    }
};

QJsonArray findCommand(const QStringList& arguments) {
    QProcess p;
    p.start(PAGOLIN_BINARY, QStringList{"--find"} + arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qWarning("--find failed: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object()["hits"].toArray();
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_boxes.emplace(); }
    void cleanup() { m_boxes.reset(); }

    void nothingToSearchDoesNothing() {
        Reader r;
        int asked = 0;
        r.window.askFindText = [&](const FindRequest&) {
            ++asked;
            return std::optional<FindRequest>(FindRequest{"x", {}});
        };
        r.window.action(Command::Find)->trigger(); // no book
        QCOMPARE(asked, 0);
        BookFolder folder;
        openCounted(r.window, threeChapters(folder));
        r.viewer().goToPage(2);
        r.find("   "); // an empty search text
        QCOMPARE(r.page(), 2);
        QCOMPARE(r.list()->rowCount(), 0);
        QCOMPARE(r.window.searchNote(), QString());
        r.next();
        QCOMPARE(r.page(), 2);
    }

    // Find looks from the top of the page shown, whatever entry of the contents was chosen
    // before; the page shown is the one that holds the hit, which is selected.
    void findStartsFromThePageShown() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.tree()->setCurrentItem(r.tree()->topLevelItem(2));
        WAIT_COMPARE(r.page(), 7);
        r.viewer().goToPage(1);
        r.find("NEEDLE");
        QCOMPARE(r.page(), 2);
        QCOMPARE(r.selection(), QString("needle"));
        QCOMPARE(r.window.pageBox()->text(), QString("2 / 9"));
        QCOMPARE(r.window.pageScrollBar()->value(), 2);
        QCOMPARE(r.window.searchNote(), QString());
        // From a later page, the hits before it come last.
        r.viewer().goToPage(5);
        r.find("needle");
        QCOMPARE(r.page(), 5);
        QCOMPARE(r.selection(), QString("needle"));
        QCOMPARE(r.panel()->list()->currentIndex().row(), 1);
    }

    // Find next goes on after the hit, Find previous back before it; each goes round the
    // book once and says so.
    void findNextAndPreviousGoRoundOnce() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.find("needle");
        QCOMPARE(r.page(), 2);
        QStringList visits;
        for (int i = 0; i < 4; ++i) {
            r.next();
            visits << QString("%1 %2 %3").arg(r.page()).arg(r.selection(), r.window.searchNote());
        }
        QCOMPARE(visits, QStringList({"5 needle ", "8 needle ", "8 Needle ",
                                      "2 needle Search continued from the beginning"}));
        r.previous();
        QCOMPARE(r.page(), 8);
        QCOMPARE(r.selection(), QString("Needle"));
        QCOMPARE(r.window.searchNote(), QString("Search continued from the end"));
        r.previous();
        QCOMPARE(r.selection(), QString("needle"));
        QCOMPARE(r.window.searchNote(), QString());
        // Turned away from the hit, Find next goes on from the page shown.
        r.viewer().goToPage(4);
        r.next();
        QCOMPARE(r.page(), 5);
        r.viewer().goToPage(7);
        r.previous();
        QCOMPARE(r.page(), 5);
    }

    // Every hit that Find, Find next and Find previous go to is selected and drawn as found
    // text on the pages shown, on the left page or the right one of two side by side, in the
    // document shown or in another; a search that finds nothing leaves nothing selected.
    void everyHitShownIsSelectedOnThePagesShown_data() {
        QTest::addColumn<PageDisplay>("display");
        QTest::addColumn<QSet<int>>("sides");
        QTest::newRow("single page") << PageDisplay::Single << QSet<int>({0});
        QTest::newRow("double page") << PageDisplay::Double << QSet<int>({0, 1});
    }
    void everyHitShownIsSelectedOnThePagesShown() {
        QFETCH(PageDisplay, display);
        QFETCH(QSet<int>, sides);
        BookFolder folder;
        const QSize view(600, 300);
        Reader r(view, display);
        const int perPage = linesPerPage(view);
        QMap<int, QByteArray> needles;
        for (int line = 3; line < 9 * perPage; line += perPage + perPage / 2)
            needles.insert(line, "a needle " + QByteArray::number(line));
        openCounted(r.window, chapterBook(folder, {chapter(9 * perPage, needles),
                                                   chapter(2 * perPage, {{perPage + 4, "needle"}}),
                                                   chapter(4 * perPage, needles)}));
        QCOMPARE(r.viewer().geometry().pages, int(sides.size()));
        QStringList wrong;
        QSet<int> sidesShown; // 0 for a hit on the first page shown, 1 on the second
        const auto check = [&](const QString& step) {
            const QString shown = r.shownSelection() + (r.foundPixels() > 0 ? " drawn" : "");
            const int hitPage = r.listedPage(r.panel()->list()->currentIndex().row());
            if (shown != "needle shown found drawn" || !sides.contains(hitPage - r.page()))
                wrong << QString("%1: page %2, hit on %3: %4")
                             .arg(step)
                             .arg(r.page())
                             .arg(hitPage)
                             .arg(shown);
            sidesShown << hitPage - r.page();
        };
        r.find("needle");
        check("find");
        const int hits = int(r.search().hits().size());
        QVERIFY(hits > 8);
        for (int i = 1; i < hits; ++i) {
            r.next();
            check(QString("next %1").arg(i));
        }
        for (int i = 1; i < hits; ++i) {
            r.previous();
            check(QString("previous %1").arg(i));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
        QCOMPARE(sidesShown, sides);
        r.find("haystack");
        QCOMPARE(r.window.searchNote(), QString("No more matches for \"haystack\"."));
        QCOMPARE(r.shownSelection(), QString());
        QCOMPARE(r.foundPixels(), 0);
        r.find("needle");
        QCOMPARE(r.shownSelection(), QString("needle shown found"));
        r.window.setFindText("needles");
        r.next();
        QCOMPARE(r.shownSelection(), QString());
        QCOMPARE(r.foundPixels(), 0);
    }

    void notFoundSaysSoAndStays() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.viewer().goToPage(4);
        r.find("haystack");
        QCOMPARE(r.page(), 4);
        QCOMPARE(r.window.searchNote(), QString("No more matches for \"haystack\"."));
        QCOMPARE(m_boxes->shown.size(), 0);
        QCOMPARE(r.panel()->countLabel()->text(), QString("No matches"));
        r.next();
        QCOMPARE(r.page(), 4);
        QCOMPARE(r.window.searchNote(), QString("No more matches for \"haystack\"."));
    }

    // The typed text may change between presses: a longer text still found where the shorter
    // one was is found there again.
    void textChangedBetweenPresses() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int perPage = linesPerPage(View);
        openCounted(
            r.window,
            chapterBook(folder, {chapter(2 * perPage,
                                         {{2, "whale"}, {4, "whales"}, {perPage + 1, "whale"}})}));
        r.find("whale");
        QCOMPARE(r.selection(), QString("whale"));
        r.next();
        QCOMPARE(r.selection(), QString("whale"));
        r.window.setFindText("whales");
        r.next();
        QCOMPARE(r.selection(), QString("whales"));
        QCOMPARE(r.page(), 1);
        // Back to the shorter text: it is found where it was, then after it.
        r.window.setFindText("whale");
        r.next();
        QCOMPARE(r.page(), 1);
        QCOMPARE(r.window.searchNote(), QString());
        r.next();
        QCOMPARE(r.page(), 2);
    }

    // The list holds every hit in reading order with its chapter, page and the words around
    // it; a click goes to the hit. Its pages are those the view shows for each hit, for hits on
    // the first and the last line of a page, two on one page and one across an element.
    void listShowsEveryHit() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int perPage = linesPerPage(View);
        openCounted(
            r.window,
            chapterBook(folder, {chapter(3 * perPage, {{1, "needle first"},
                                                       {perPage, "needle last"},
                                                       {perPage + 1, "needle and needle"}}),
                                 chapter(2 * perPage, {{perPage + 2, "a whale<i>ship</i>"}})}));
        r.find("needle");
        QCOMPARE(r.panel()->countLabel()->text(), QString("4 matches"));
        QCOMPARE(r.window.sideTabs()->currentWidget(), r.panel());
        QStringList rows;
        for (int row = 0; row < r.list()->rowCount(); ++row) {
            const QModelIndex index = r.list()->index(row, 0);
            rows << QString("%1 p%2 %3")
                        .arg(index.data(SearchHitModel::ChapterRole).toString())
                        .arg(r.listedPage(row))
                        .arg(index.data().toString());
        }
        QCOMPARE(rows[0], QString("Chapter 1 p1 needle first filler 2 filler 3 filler 4 filler …"));
        QCOMPARE(rows.size(), 4);
        QStringList pages;
        for (int row = 0; row < 4; ++row)
            pages << QString::number(r.listedPage(row));
        QCOMPARE(pages, QStringList({"1", "1", "2", "2"}));
        for (int row = 0; row < 4; ++row) {
            r.panel()->list()->clicked(r.list()->index(row, 0));
            r.settle();
            QCOMPARE(r.page(), r.listedPage(row));
            QCOMPARE(r.selection(), QString("needle"));
        }
        r.find("WHALESHIP");
        QCOMPARE(r.panel()->countLabel()->text(), QString("1 match"));
        QCOMPARE(r.selection(), QString("whaleship"));
        QCOMPARE(r.page(), r.listedPage(0));
        QCOMPARE(r.page(), 5);
    }

    // Words in other scripts are found and selected as they are in the book.
    void lettersBeyondLatin() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const QByteArray lang = "<p>Caf\xc3\xa9 au lait</p><p dir=\"rtl\">"
                                "\xd9\x83\xd9\x8e\xd8\xaa\xd9\x8e\xd8\xa8\xd9\x8e "
                                "\xd8\xa7\xd9\x84\xd9\x88\xd9\x84\xd8\xaf</p>"
                                "<p>\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81\xa7"
                                "\xe3\x81\x82\xe3\x82\x8b</p>";
        openCounted(r.window, chapterBook(folder, {xhtml(lang)}));
        const std::pair<QString, QString> cases[] = {
            {"CAFE", QString::fromUtf8("Café")},
            {QString::fromUtf8("كتب"), QString::fromUtf8("كَتَبَ")},
            {QString::fromUtf8("猫"), QString::fromUtf8("猫")},
        };
        for (const auto& [typed, shown] : cases) {
            r.find(typed);
            QCOMPARE(r.selection(), shown);
        }
    }

    // A document outside the reading order that the contents lead to is searched last; its
    // hits have no page, and going to one shows the document.
    void documentOutsideTheReadingOrder() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, chapterBook(folder, {chapter(3, {{2, "needle"}})},
                                          xhtml("<p>a needle in a note</p>")));
        r.find("needle");
        QCOMPARE(r.list()->rowCount(), 2);
        QCOMPARE(r.list()->index(1, 0).data(SearchHitModel::ChapterRole).toString(),
                 QString("Notes"));
        QCOMPARE(r.listedPage(1), 0);
        r.next();
        QVERIFY(r.view()->locationUrl().endsWith("note.xhtml"));
        QCOMPARE(r.selection(), QString("needle"));
        r.next();
        QVERIFY(r.view()->locationUrl().endsWith("c1.xhtml"));
        QCOMPARE(r.window.searchNote(), QString("Search continued from the beginning"));
    }

    // A search started while the book is still counted lists its hits at once; their pages
    // come as the count goes on, and follow when the book is paged again for another size.
    void pagesFollowTheCount() {
        BookFolder folder;
        ReaderWindow r(View);
        r.viewer().setUseCache(false);
        const int perPage = linesPerPage(View);
        QList<QByteArray> chapters;
        for (int i = 0; i < 40; ++i)
            chapters << chapter(3 * perPage, {{2 * perPage + 1, "needle"}});
        openShown(r.window, chapterBook(folder, chapters));
        QVERIFY(r.viewer().isCounting());
        BookSearch& search = r.viewer().bookSearch();
        search.start(TextQuery("needle", {}));
        WAIT_VERIFY(!search.isRunning());
        QCOMPARE(search.hits().size(), size_t(40));
        WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled() && !r.viewer().isPlacingText(), 60000);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(search.pageOf(search.hits()[size_t(i)], r.viewer().pageTable()), 3 * i + 3);
        // Half the height: a chapter fills more pages.
        r.window.htmlView()->setFixedSize(View.width(), View.height() / 2);
        WAIT_VERIFY_WITH_TIMEOUT(r.viewer().pageCount() > 200 && r.viewer().isSettled() &&
                                     !r.viewer().isPlacingText(),
                                 60000);
        const int pages = r.viewer().pageTable().pageCountOf("epub://local/c1.xhtml");
        r.viewer().textSearch().showHit(39);
        WAIT_VERIFY(r.viewer().isSettled());
        QCOMPARE(r.page(), search.pageOf(search.hits()[39], r.viewer().pageTable()));
        QVERIFY(r.page() > 39 * pages);
        QCOMPARE(selectionText(*r.window.htmlView()), QString("needle"));
    }

    // Whatever the layout and the zoom, the page the list gives a hit is the page the view
    // shows for it.
    void pagesAgreeWithTheView() {
        BookFolder folder;
        Reader r;
        r.viewer().setUseCache(false);
        openCounted(r.window, chapterBook(folder, variedMarkedChapters()));
        for (const float zoom : {1.0f, 1.5f}) {
            r.viewer().setZoom(zoom);
            r.settle();
            r.find("mark");
            const int count = r.list()->rowCount();
            QVERIFY(count > 40);
            QStringList differ;
            int unselected = 0;
            for (int row = 0; row < count; ++row) {
                r.viewer().textSearch().showHit(row);
                r.settle();
                if (r.page() != r.listedPage(row))
                    differ << QString("%1: view %2 list %3")
                                  .arg(row)
                                  .arg(r.page())
                                  .arg(r.listedPage(row));
                unselected += r.selection() != "mark";
            }
            QVERIFY2(differ.isEmpty(), qPrintable(differ.join(", ")));
            // The hidden one shows nowhere: its page is the one of the text after it.
            QCOMPARE(unselected, 1);
        }
    }

    void cancelledFindDoesNotSearch() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.viewer().goToPage(3);
        r.window.setFindText("needle");
        r.window.askFindText = [](const FindRequest& initial) {
            [&] { QCOMPARE(initial.text, QString("needle")); }();
            return std::optional<FindRequest>();
        };
        r.window.action(Command::Find)->trigger();
        QCOMPARE(r.page(), 3);
        QCOMPARE(r.list()->rowCount(), 0);
        QCOMPARE(r.window.findText(), QString("needle"));
    }

    void openingABookForgetsTheFindText() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.window.setFindText("needle");
        openCounted(r.window, threeChapters(folder));
        QCOMPARE(r.window.findText(), QString());
    }

    void optionsOfTheFindBox() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.find("Needle", {true, false});
        QCOMPARE(r.list()->rowCount(), 1);
        QCOMPARE(r.page(), 8);
        r.find("need", {false, true});
        QCOMPARE(r.list()->rowCount(), 0);
        QCOMPARE(r.window.searchNote(), QString("No more matches for \"need\"."));
        // The Search tab takes its own searches, with the options shown there.
        r.panel()->setRequest({"needle", {false, false}});
        r.panel()->field()->setFocus();
        QTest::keyClick(r.panel()->field(), Qt::Key_Return);
        r.settle();
        QCOMPARE(r.list()->rowCount(), 4);
        QCOMPARE(r.window.findRequest().text, QString("needle"));
    }

    // With nothing typed, F3 looks for the text selected in the page.
    void findNextLooksForTheSelection() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, threeChapters(folder));
        r.window.setFindText(QString());
        QVERIFY(evaluate(*r.view(), "window.find('needle')").toBool());
        r.next();
        WAIT_COMPARE(r.page(), 2);
        WAIT_SHOWN(r);
        QCOMPARE(r.selection(), QString("needle"));
    }

    // --find gives every hit with the page the list gives it, also for a book that is still
    // counted when the search starts.
    void findCommandAgreesWithTheList() {
        BookFolder folder;
        const QSize view(800, 600);
        const int perPage = linesPerPage(view);
        const QString path = chapterBook(
            folder,
            {chapter(3 * perPage, {{2 * perPage + 1, "a needle"}, {3 * perPage, "needle again"}}),
             chapter(2 * perPage, {{1, "needle"}}),
             chapter(4 * perPage, {{3 * perPage + 1, "the last needle"}})},
            xhtml("<p>noted needle</p>"));
        const QJsonArray hits = findCommand({"needle", path, "--size", "800x600"});
        QStringList listed;
        for (const QJsonValue& hit : hits)
            listed << QString("%1 %2 %3 %4")
                          .arg(hit["caption"].toString(), hit["document"].toString())
                          .arg(hit["page"].isNull() ? QString("-")
                                                    : QString::number(hit["page"].toInt()))
                          .arg(hit["found"].toString());
        QCOMPARE(listed, QStringList({"Chapter 1 c1.xhtml 3 needle", "Chapter 1 c1.xhtml 3 needle",
                                      "Chapter 2 c2.xhtml 4 needle", "Chapter 3 c3.xhtml 9 needle",
                                      "Notes note.xhtml - needle"}));
        QCOMPARE(hits[0]["entry"].toInt(), 1);
        // How the text must match, as the Find box asks.
        QCOMPARE(findCommand({"NEEDLE", path, "--match-case"}).size(), 0);
        QCOMPARE(findCommand({"need", path, "--whole-words"}).size(), 0);
        QCOMPARE(findCommand({"need", path}).size(), hits.size());

        ReaderWindow r(view, PageDisplay::Automatic);
        openCounted(r.window, path);
        r.viewer().textSearch().list("needle", {});
        WAIT_VERIFY(!r.viewer().bookSearch().isRunning() && !r.viewer().isPlacingText());
        const BookSearch& search = r.viewer().bookSearch();
        QCOMPARE(search.hits().size(), size_t(hits.size()));
        for (int i = 0; i < hits.size(); ++i) {
            const int page = search.pageOf(search.hits()[size_t(i)], r.viewer().pageTable());
            QCOMPARE(page > 0 ? QJsonValue(page) : QJsonValue(), hits[i]["page"]);
        }
    }

private:
    std::optional<MessageBoxRecorder> m_boxes;
};

PAGOLIN_ENGINE_TEST_MAIN(SearchTest)
#include "test_search.moc"
