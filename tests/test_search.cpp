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
#include <QTreeWidget>

namespace {

/// A chapter of `before` pixels of empty space, then a paragraph with `words`, then space.
QByteArray chapter(int before, const QByteArray& words) {
    return xhtml("<div style=\"height:" + QByteArray::number(before) + "px\"></div><p id=\"p\">" +
                     words + "</p><div style=\"height:1000px\"></div>",
                 "<style>html,body{margin:0;padding:0}p{margin:0;height:20px}</style>");
}

/// Three chapters, each with one table-of-contents entry; the words stand where given.
QString searchBook(BookFolder& folder) {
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
        .add("a.xhtml", chapter(0, "nothing to see here"))
        .add("b.xhtml", chapter(10, "still nothing"))
        // At 400 pixels the word stands on the second page of a 300-pixel view.
        .add("c.xhtml", chapter(400, "the Needle and a needle"));
    return folder.write(w);
}

struct Reader : ReaderWindow {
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
        QCOMPARE(view->scrollTop(), 400);
        // The page box shows the page that holds the word: page 2 of the third chapter.
        const int thirdChapterFirstPage = r.window.book().FPageCount - 4; // c.xhtml has 5 pages
        QCOMPARE(r.window.book().FCurrPage, thirdChapterFirstPage + 1);
        QCOMPARE(r.window.pageBox()->text(),
                 QString("%1 / %2").arg(r.window.book().FCurrPage).arg(r.window.book().FPageCount));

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
        QVERIFY(r.window.htmlView()->findAfterSelection("nothing"));
        r.find("needle");
        QCOMPARE(r.selectedCaption(), QString("Gamma"));
        // With no text typed, F3 looks for the selection again.
        r.window.setFindText(QString());
        r.tree()->setCurrentItem(r.tree()->topLevelItem(0));
        QVERIFY(r.window.htmlView()->findAfterSelection("nothing"));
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
};

PAGOLIN_ENGINE_TEST_MAIN(SearchTest)
#include "test_search.moc"
