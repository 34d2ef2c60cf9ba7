#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/ReadingPositions.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QWebEngineView>

namespace {

// Lines of a page in the first window, and in the taller second one.
const int Short = linesPerPage(QSize(400, 300));
const int Tall = linesPerPage(QSize(400, 600));

/// a.xhtml of two pages and b.xhtml of eight in the first window.
QString twoChapters(BookFolder& folder) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Resume</dc:title>",
                    "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
        .add("a.xhtml", linesChapter(2 * Short))
        .add("b.xhtml", linesChapter(8 * Short));
    return folder.write(w);
}

void openIn(MainWindow& w, QSize view, const QString& path) {
    w.htmlView()->setFixedSize(view);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("the test window was not exposed");
    openCounted(w, path);
}

} // namespace

class ResumeTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    void reopeningLandsOnThePageHoldingThePlace() {
        BookFolder folder;
        const QString path = twoChapters(folder);
        {
            MainWindow w;
            openIn(w, QSize(400, 300), path);
            // Page 4 of b.xhtml begins with its line 3 * Short + 1.
            w.bookViewer()->goToPage(2 + 4);
            WAIT_COMPARE(scrollLeft(*w.htmlView()), 3 * 400);
            w.close();
        }
        MainWindow again;
        // The place is shown at once: page 1 (a.xhtml) is never shown on the way.
        QStringList shown;
        connect(again.htmlView()->webView(), &QWebEngineView::urlChanged,
                [&shown](const QUrl& url) { shown << url.fileName(); });
        openIn(again, QSize(400, 600), path);
        // a.xhtml is one taller page; the line is on b.xhtml's page 1 + 3 * Short / Tall.
        const int pageOfLine = 3 * Short / Tall;
        QCOMPARE(again.bookViewer()->currentPage(), 2 + pageOfLine);
        QCOMPARE(scrollLeft(*again.htmlView()), pageOfLine * 400);
        QVERIFY2(!shown.contains("a.xhtml"), qPrintable(shown.join(' ')));
    }

    // A place in the first document of a book being counted is shown in place of page 1.
    void reopeningLandsOnAPlaceInTheFirstDocument() {
        BookFolder folder;
        EpubWriter book;
        book.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>" + QUuid::createUuid().toByteArray() + "</dc:title>",
                        "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
            .add("a.xhtml", linesChapter(6 * Short))
            .add("b.xhtml", linesChapter(Short));
        const QString path = folder.write(book);
        {
            MainWindow w;
            openIn(w, QSize(400, 300), path);
            // Page 4 begins with line 3 * Short + 1.
            w.bookViewer()->goToPage(4);
            WAIT_VERIFY(!w.bookViewer()->isShowing());
            w.close();
        }
        MainWindow again;
        openIn(again, QSize(400, 600), path);
        const int pageOfLine = 3 * Short / Tall;
        QCOMPARE(again.bookViewer()->currentPage(), 1 + pageOfLine);
        QCOMPARE(scrollLeft(*again.htmlView()), pageOfLine * 400);
    }

    void openingAnotherBookKeepsThePlaceOfTheFirst() {
        BookFolder folder;
        const QString first = twoChapters(folder);
        EpubWriter other;
        other.container("c.opf")
            .add("c.opf", opfXml("", "<item id=\"x\" href=\"x.xhtml\"/>", "<itemref idref=\"x\"/>"))
            .add("x.xhtml", linesChapter(3));
        const QString second = folder.write(other, "other.epub");
        MainWindow w;
        openIn(w, QSize(400, 300), first);
        w.bookViewer()->goToPage(2);
        openCounted(w, second);
        openCounted(w, first);
        QCOMPARE(w.bookViewer()->currentPage(), 2);
    }

    // A view of another size is paged again, and the text at the top of the view stays in view.
    void aNewViewSizeKeepsThePlace() {
        BookFolder folder;
        MainWindow w;
        openIn(w, QSize(400, 300), twoChapters(folder));
        w.bookViewer()->goToPage(2 + 4); // line 3 * Short + 1 of b.xhtml
        QCOMPARE(w.bookViewer()->pageCount(), 2 + 8);
        w.htmlView()->setFixedSize(400, 600);
        const int pagesOfB = (8 * Short + Tall - 1) / Tall;
        WAIT_COMPARE(w.bookViewer()->pageCount(), 1 + pagesOfB);
        WAIT_VERIFY(w.bookViewer()->isSettled());
        const int pageOfLine = 3 * Short / Tall;
        QCOMPARE(w.bookViewer()->currentPage(), 2 + pageOfLine);
        QCOMPARE(scrollLeft(*w.htmlView()), pageOfLine * 400);
    }

    void onlyTheLastBooksAreKept() {
        ReadingPositions positions;
        for (int i = 0; i <= ReadingPositions::MaxBooks; ++i)
            positions.remember(QStringLiteral("/books/%1.epub").arg(i),
                               {"epub://local/a.xhtml", 0.5});
        QVERIFY(!positions.find("/books/0.epub"));
        QVERIFY(positions.find("/books/1.epub"));
        const auto last =
            positions.find(QStringLiteral("/books/%1.epub").arg(ReadingPositions::MaxBooks));
        QVERIFY(last);
        QCOMPARE(last->fraction, 0.5);
    }
};

PAGOLIN_ENGINE_TEST_MAIN(ResumeTest)
#include "test_resume.moc"
