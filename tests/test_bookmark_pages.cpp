#include "app/BookmarkList.h"
#include "app/MessageBoxes.h"
#include "app/SettingsStore.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

// A bookmark's page and words in the window: its caption is the text at the top of the page
// shown, also while the book is being counted, and its page number is the page a click on it
// shows, in any layout, once the book is counted.

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

/// A chapter of lines like linesChapter(), with hidden lines and a style sheet among them.
QByteArray linesWithHiddenText(int lines) {
    QByteArray body;
    for (int i = 1; i <= lines; ++i) {
        body += "<p>Line " + QByteArray::number(i) + "</p>";
        if (i % 7 == 0)
            body += "<p style=\"display: none\">Hidden " + QByteArray::number(i) +
                    "</p><style>p { color: black }</style>";
    }
    return xhtml(body, "<style>html, body { margin: 0; padding: 0; border: 0 } p { margin: 0; "
                       "font-size: 14px; line-height: " +
                           QByteArray::number(LineHeight) + "px; white-space: nowrap }</style>");
}

/// A first chapter of `firstPages` pages with hidden text in it, then `more` chapters of
/// three pages each; with a table of contents unless `withToc` is false.
QString book(BookFolder& folder, int firstPages, int more, bool withToc = true) {
    const int lines = linesPerPage(QSize(ViewWidth, ViewHeight));
    auto [manifest, spine] = manyDocuments(more, "more");
    QByteArray nav = navPoint("First", "first.xhtml");
    EpubWriter w;
    for (int i = 0; i < more; ++i) {
        const QByteArray id = "more" + QByteArray::number(i);
        w.add(id + ".xhtml", linesChapter(3 * lines, -1, "Row"));
        nav += navPoint("Chapter " + QByteArray::number(i), id + ".xhtml");
    }
    manifest = "<item id=\"first\" href=\"first.xhtml\"/>" + manifest;
    if (withToc) {
        manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
        w.add("toc.ncx", ncxXml(nav));
    }
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Marks</dc:title>", manifest, "<itemref idref=\"first\"/>" + spine))
        .add("first.xhtml", linesWithHiddenText(firstPages * lines));
    return folder.write(w);
}

/// The words at the top left of the page the view shows.
QString wordsShown(ReaderWindow& r) {
    const PageGeometry& g = r.viewer().geometry();
    return evaluate(*r.window.htmlView(),
                    QStringLiteral("(function () {"
                                   "  const r = document.caretRangeFromPoint(%1, %2);"
                                   "  return r ? r.startContainer.data : '';"
                                   "})()")
                        .arg(g.side + 3)
                        .arg(g.top + LineHeight / 2))
        .toString();
}

/// The page number the list shows for each bookmark, by its index in the list of bookmarks.
QMap<int, int> listedPages(BookmarkList* list) {
    QMap<int, int> pages;
    for (int row = 0; row < list->count(); ++row)
        pages.insert(list->item(row)->data(Qt::UserRole).toInt(),
                     list->item(row)->text().section(u' ', 0, 0).toInt());
    return pages;
}

} // namespace

class BookmarkPagesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // Added while the rest of the book is being counted, a bookmark takes its words from the
    // top of the page shown, however much hidden text comes before it, and its page number is
    // that page.
    void addedWhileCountingTakesTheWordsShown() {
        BookFolder folder;
        ReaderWindow r(QSize(ViewWidth, ViewHeight));
        openShown(r.window, book(folder, 8, 60));
        WAIT_VERIFY_WITH_TIMEOUT(r.page() == 1, 60000);
        BookmarkList* list = r.window.bookmarkList();
        for (int page : {6, 3}) {
            r.viewer().goToPage(page);
            WAIT_COMPARE(r.page(), page);
            WAIT_VERIFY(r.viewer().navigator().isIdle());
            const QString shown = wordsShown(r);
            QVERIFY(shown.startsWith("Line "));
            r.window.action(Command::AddBookmark)->trigger();
            WAIT_VERIFY(list->bookmarks().size() == (page == 6 ? 1 : 2));
            const Bookmark& added = list->bookmarks().last();
            QVERIFY2(added.caption.startsWith(shown + " "),
                     qPrintable(added.caption + " / " + shown));
            QVERIFY(added.textPlace > 0);
        }
        settle(r);
        QCOMPARE(listedPages(list), (QMap<int, int>{{0, 6}, {1, 3}}));
    }

    // The page number listed is the page a click shows: on the last page, two on one page, after
    // a smaller view, another line spacing and a zoom, and a bookmark kept before there were
    // text places (listed by its share of the document).
    void listedPageIsThePageShown() {
        BookFolder folder;
        ReaderWindow r(QSize(ViewWidth, ViewHeight));
        const QString path = book(folder, 4, 3);
        openCounted(r.window, path);
        BookmarkList* list = r.window.bookmarkList();
        QAction* add = r.window.action(Command::AddBookmark);
        r.viewer().goToPage(r.pageCount()); // the last page
        add->trigger();
        WAIT_COMPARE(list->bookmarks().size(), 1);
        r.viewer().goToPage(3);
        add->trigger();
        WAIT_COMPARE(list->bookmarks().size(), 2);
        // A second bookmark further down page 3, and one kept by an older version.
        QList<Bookmark> marks = list->bookmarks();
        Bookmark further = marks.at(1);
        further.textPlace += 20;
        further.place += 0.001;
        Bookmark older = marks.at(1);
        older.textPlace = -1;
        older.place = 0.5;
        const QString key = QFileInfo(path).absoluteFilePath();
        QVERIFY(BookmarkStore().write(key, marks << further << older));
        list->setBook(key);
        WAIT_COMPARE(listedPages(list).value(2), 3);
        QCOMPARE(listedPages(list).value(0), r.pageCount());

        const auto clickEach = [&] {
            // Counted, and the places of the bookmarked pages found.
            WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled() && !r.viewer().isPlacingText(), 60000);
            const QMap<int, int> pages = listedPages(list);
            QCOMPARE(pages.size(), 4);
            QCOMPARE(pages.value(1), pages.value(2));
            for (int row = 0; row < list->count(); ++row) {
                const int listed = list->item(row)->text().section(u' ', 0, 0).toInt();
                r.viewer().goToPage(listed == 1 ? 2 : 1);
                settle(r);
                list->itemClicked(list->item(row));
                WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled() && r.page() > 0, 60000);
                QVERIFY2(r.page() == listed, qPrintable(list->item(row)->text()));
            }
        };
        clickEach();
        r.window.htmlView()->setFixedSize(ViewWidth, ViewHeight * 2 / 3);
        WAIT_VERIFY_WITH_TIMEOUT(r.viewer().geometry().pageHeight == ViewHeight * 2 / 3, 60000);
        clickEach();
        TextSettings loose;
        loose.lineSpacing = 1.8;
        r.viewer().setTextSettings(loose);
        clickEach();
        r.window.action(Command::ZoomIn)->trigger();
        clickEach();
    }

    // A book without a table of contents still lists its bookmarks with their pages and words.
    void aBookWithoutContents() {
        BookFolder folder;
        ReaderWindow r(QSize(ViewWidth, ViewHeight));
        openCounted(r.window, book(folder, 3, 1, false));
        r.viewer().goToPage(2);
        r.window.action(Command::AddBookmark)->trigger();
        BookmarkList* list = r.window.bookmarkList();
        WAIT_COMPARE(list->count(), 1);
        // Its words are those shown: hidden text is not among them.
        const QString text = list->item(0)->text();
        QVERIFY2(text.startsWith("2  ") && text.contains("Line ") && !text.contains("Hidden"),
                 qPrintable(text));
    }
};

PAGOLIN_ENGINE_TEST_MAIN(BookmarkPagesTest)
#include "test_bookmark_pages.moc"
