#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/ReadingPositions.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QTemporaryDir>

namespace {

QByteArray block(int height) {
    return xhtml("<div style=\"height:" + QByteArray::number(height) + "px\"></div>",
                 "<style>html,body{margin:0;padding:0}</style>");
}

QString twoChapters(BookFolder& folder) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Resume</dc:title>",
                    "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/>"))
        .add("a.xhtml", block(600))
        .add("b.xhtml", block(2400));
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
    void init() {
        QFile::remove(SettingsStore::defaultFileName());
        setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    }
    void cleanup() { setMessageBoxResponder(nullptr); }

    void reopeningLandsOnThePageHoldingThePlace() {
        BookFolder folder;
        const QString path = twoChapters(folder);
        {
            MainWindow w;
            openIn(w, QSize(400, 300), path);
            // Page 4 of b.xhtml: its top is 900 pixels down a 2400-pixel document.
            w.viewerPanel()->GoToPage(2 + 4);
            QCOMPARE(w.htmlView()->scrollTop(), 900);
            w.close();
        }
        MainWindow again;
        openIn(again, QSize(400, 600), path);
        // 900 of 2400 is in the second 600-pixel page of b.xhtml, which is page 3 of the book.
        QCOMPARE(again.book().FCurrPage, 3);
        QCOMPARE(again.htmlView()->scrollTop(), 600);
    }

    void openingAnotherBookKeepsThePlaceOfTheFirst() {
        BookFolder folder;
        const QString first = twoChapters(folder);
        EpubWriter other;
        other.container("c.opf")
            .add("c.opf", opfXml("", "<item id=\"x\" href=\"x.xhtml\"/>", "<itemref idref=\"x\"/>"))
            .add("x.xhtml", block(300));
        const QString second = folder.write(other, "other.epub");
        MainWindow w;
        openIn(w, QSize(400, 300), first);
        w.viewerPanel()->GoToPage(2);
        openCounted(w, second);
        openCounted(w, first);
        QCOMPARE(w.book().FCurrPage, 2);
    }

    // A view of another size is paged again, and the text at the top of the view stays in view.
    void aNewViewSizeKeepsThePlace() {
        BookFolder folder;
        MainWindow w;
        openIn(w, QSize(400, 300), twoChapters(folder));
        w.viewerPanel()->GoToPage(2 + 4); // 900 pixels down b.xhtml
        QCOMPARE(w.book().FPageCount, 2 + 8);
        w.htmlView()->setFixedSize(400, 600);
        QTRY_COMPARE(w.book().FPageCount, 1 + 4);
        QCOMPARE(w.book().FCurrPage, 3); // 900 of 2400 is on b.xhtml's second 600-pixel page
        QCOMPARE(w.htmlView()->scrollTop(), 600);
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
