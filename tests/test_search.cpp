#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

const QSize View(400, 300);

/// A chapter of `lines` lines of filler text, where the lines numbered (from 1) as the keys of
/// `words` hold those words instead.
QByteArray chapter(int lines, const QMap<int, QByteArray>& words) {
    QByteArray body;
    for (int i = 1; i <= lines; ++i)
        body += "<p>" + words.value(i, "filler " + QByteArray::number(i)) + "</p>";
    return xhtml(body, "<style>html, body { margin: 0; padding: 0 } p { margin: 0; font-size: 14px;"
                       " line-height: 20px; white-space: nowrap }</style>");
}

/// A book of the chapters a.xhtml, b.xhtml and c.xhtml, each with one table-of-contents entry.
QString threeChapterBook(BookFolder& folder, const QByteArray& a, const QByteArray& b,
                         const QByteArray& c, const QString& name = "book.epub") {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Search</dc:title>",
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>"
                    "<item id=\"c\" href=\"c.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>"))
        .add("toc.ncx", ncxXml(navPoint("Alpha", "a.xhtml") + navPoint("Beta", "b.xhtml") +
                               navPoint("Gamma", "c.xhtml")))
        .add("a.xhtml", a)
        .add("b.xhtml", b)
        .add("c.xhtml", c);
    return folder.write(w, name);
}

/// Three chapters; the words stand where given. The needles stand on the second page of the
/// third chapter in the test view.
QString searchBook(BookFolder& folder) {
    const int perPage = linesPerPage(View);
    return threeChapterBook(folder, chapter(3, {{1, "nothing to see here"}}),
                            chapter(3, {{2, "still nothing"}}),
                            chapter(5 * perPage, {{perPage + 2, "the Needle and a needle"}}));
}

struct Reader : ReaderWindow {
    Reader() : ReaderWindow(View) {}
    /// Selects the first `text` in the document shown, as the user would.
    void select(const QString& text) {
        QVERIFY(
            window.htmlView()
                ->evaluate(QStringLiteral("window.find('%1', false, false, false, false, false, "
                                          "false)")
                               .arg(text))
                .toBool());
    }
    QTreeWidget* tree() const { return window.tree(); }
    QString selectedCaption() const {
        return tree()->currentItem() ? tree()->currentItem()->text(0) : QString();
    }
    void find(const QString& text) {
        window.askFindText = [text](const QString&) { return std::optional<QString>(text); };
        window.action("actFind")->trigger();
    }
};

} // namespace

class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    }
    void cleanup() { setMessageBoxResponder(nullptr); }

    void nothingToSearchDoesNothing() {
        Reader r;
        int asked = 0;
        r.window.askFindText = [&](const QString&) {
            ++asked;
            return std::optional<QString>("x");
        };
        r.window.action("actFind")->trigger(); // no book
        QCOMPARE(asked, 0);
        BookFolder folder;
        openCounted(r.window, searchBook(folder));
        r.tree()->setCurrentItem(nullptr);
        r.window.action("actFind")->trigger(); // no entry selected
        QCOMPARE(asked, 1);
        QVERIFY(!r.tree()->currentItem());
    }

    void findsAWordInALaterEntryAndShowsItsPage() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, searchBook(folder));
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        r.find("NEEDLE");
        QCOMPARE(r.selectedCaption(), QString("Gamma"));
        HtmlView* view = r.window.htmlView();
        QCOMPARE(view->selectionText(), QString("Needle"));
        QCOMPARE(view->scrollLeft(), View.width());
        // The page box shows the page that holds the word: page 2 of the third chapter.
        const int thirdChapterFirstPage = r.pageCount() - 4; // c.xhtml has 5 pages
        QCOMPARE(r.page(), thirdChapterFirstPage + 1);
        QCOMPARE(r.window.pageBox()->text(), QString("%1 / %2").arg(r.page()).arg(r.pageCount()));
        QCOMPARE(r.window.pageScrollBar()->value(), r.page());

        // Find next goes on after the hit in the same document.
        r.window.action("actFindNext")->trigger();
        QCOMPARE(view->selectionText(), QString("needle"));
        QCOMPARE(r.selectedCaption(), QString("Gamma"));
    }

    void textFoundNowhereReturnsToTheStart() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, searchBook(folder));
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        r.find("haystack");
        QCOMPARE(r.selectedCaption(), QString("Alpha"));
        QVERIFY(r.window.htmlView()->LocationURL().endsWith("a.xhtml"));
    }

    void cancelledFindDoesNotSearch() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, searchBook(folder));
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        r.window.setFindText("needle");
        r.window.askFindText = [](const QString& initial) {
            [&] { QCOMPARE(initial, QString("needle")); }();
            return std::optional<QString>();
        };
        r.window.action("actFind")->trigger();
        QCOMPARE(r.selectedCaption(), QString("Alpha"));
        QCOMPARE(r.window.book().FFindString, QString("needle"));
    }

    // The typed text is searched for, not what happens to be selected.
    void typedTextWinsOverTheSelection() {
        BookFolder folder;
        Reader r;
        openCounted(r.window, searchBook(folder));
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        r.select("nothing");
        r.find("needle");
        QCOMPARE(r.selectedCaption(), QString("Gamma"));
        // With no text typed, F3 looks for the selection again.
        r.window.setFindText(QString());
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        r.select("nothing");
        r.window.action("actFindNext")->trigger();
        QCOMPARE(r.selectedCaption(), QString("Beta"));
        QCOMPARE(r.window.htmlView()->selectionText(), QString("nothing"));
    }

    void findCommandListsEveryHit() {
        BookFolder folder;
        QProcess p;
        p.start(PAGOLIN_BINARY, {"--find", "nothing", searchBook(folder), "--size", "400x300"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(json["status"].toString(), QString("ok"));
        const QJsonArray hits = json["hits"].toArray();
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits[0]["caption"].toString(), QString("Alpha"));
        QCOMPARE(hits[0]["entry"].toInt(), 1);
        QCOMPARE(hits[0]["page"].toInt(), 1);
        QCOMPARE(hits[1]["caption"].toString(), QString("Beta"));
        QCOMPARE(hits[1]["found"].toString(), QString("nothing"));
    }

    // Every hit of --find comes with the page it stands on, also while the book would still be
    // counted in the background: the first and last line of a page, two hits on one page.
    void findCommandGivesEveryHitsPage() {
        BookFolder folder;
        const QSize view(800, 600);
        const int perPage = linesPerPage(view);
        const QString path = threeChapterBook(
            folder,
            chapter(3 * perPage, {{2 * perPage + 1, "a needle"}, {3 * perPage, "needle again"}}),
            chapter(2 * perPage, {{1, "needle"}}),
            chapter(4 * perPage, {{3 * perPage + 1, "the last needle"}}));
        QProcess p;
        p.start(PAGOLIN_BINARY, {"--find", "needle", path, "--size", "800x600"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray hits =
            QJsonDocument::fromJson(p.readAllStandardOutput()).object()["hits"].toArray();
        QStringList pages;
        for (const QJsonValue& hit : hits)
            pages << QString::number(hit["page"].toInt());
        QCOMPARE(pages, QStringList({"3", "3", "4", "9"}));
    }
};

PAGOLIN_ENGINE_TEST_MAIN(SearchTest)
#include "test_search.moc"
