#include "book/Book.h"
#include "book/Pagination.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QTest>

class PageTableTest : public QObject {
    Q_OBJECT
private slots:
    void pageCount_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty body") << 0 << 600 << 0;
        QTest::newRow("0.3") << 180 << 600 << 1;
        QTest::newRow("exactly one view") << 600 << 600 << 1;
        QTest::newRow("1.5") << 900 << 600 << 2;
        QTest::newRow("exactly two views") << 1200 << 600 << 2;
        QTest::newRow("2.3") << 1380 << 600 << 3;
        QTest::newRow("exactly three views") << 1800 << 600 << 3;
        // Below a ten-thousandth of a view over a whole page, the quotient rounds back to it.
        QTest::newRow("1.00004") << 100004 << 100000 << 1;
        QTest::newRow("1.00005 rounds half to even") << 200010 << 200000 << 1;
        QTest::newRow("1.00006") << 100006 << 100000 << 2;
        QTest::newRow("a sliver") << 1 << 600 << 1;
    }
    void pageCount() {
        QFETCH(int, content);
        QFETCH(int, view);
        QFETCH(int, pages);
        QCOMPARE(PageCountOf(content, view), pages);
    }

    void viewWithoutHeightIsAnError() { QVERIFY_THROWS_EXCEPTION(EError, PageCountOf(100, 0)); }

    void rowsOfThreeDocuments() {
        std::vector<TPageInfo> pages;
        AppendPages(pages, "epub://local/a.html", 2, 600);
        AppendPages(pages, "epub://local/b.html", 1, 600);
        AppendPages(pages, "epub://local/e.html", 0, 600);
        AppendPages(pages, "epub://local/c.html", 3, 500);
        const std::vector<TPageInfo> expected = {
            {1, 1, 0, "epub://local/a.html"},   {2, 2, 600, "epub://local/a.html"},
            {3, 1, 0, "epub://local/b.html"},   {4, 1, 0, "epub://local/c.html"},
            {5, 2, 500, "epub://local/c.html"}, {6, 3, 1000, "epub://local/c.html"}};
        QVERIFY(pages == expected);
        QVERIFY(IsPaged(pages, "EPUB://local/B.HTML"));
        QVERIFY(!IsPaged(pages, "epub://local/e.html"));
        QVERIFY(!IsPaged({}, "epub://local/a.html"));
    }

    void pageableEntries_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("pageable");
        QTest::newRow("xhtml in capitals") << "chapter1.XHTML" << true;
        QTest::newRow("htm") << "a.htm" << true;
        QTest::newRow("fragment") << "ch1.html#sec" << false;
        QTest::newRow("style sheet") << "style.css" << false;
        QTest::newRow("no extension") << "chapter" << false;
    }
    void pageableEntries() {
        QFETCH(QString, href);
        QFETCH(bool, pageable);
        THRef e;
        e.href = href;
        QCOMPARE(IsPageableEntry(e), pageable);
    }

    // Books list their manifest in any order; the reading order is the spine.
    void pagingFollowsCoverThenSpineThenTheRest() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add(
                "content.opf",
                opfXml("<dc:title>T</dc:title>",
                       "<item id=\"after\" href=\"afterword.html\"/>"
                       "<item id=\"extra\" href=\"extra.html\"/>"
                       "<item id=\"one\" href=\"one.html\"/>"
                       "<item id=\"two\" href=\"two.html\"/>",
                       "<itemref idref=\"ONE\"/><itemref idref=\"two\"/><itemref idref=\"after\"/>",
                       "<reference type=\"cover\" href=\"cover.html\" title=\"Cover\"/>"));
        Book book;
        book.OpenBook(folder.write(w));
        QStringList order;
        for (const THRef* e : PagingOrder(book))
            order << e->href;
        QCOMPARE(order, QStringList({"cover.html", "one.html", "two.html", "afterword.html",
                                     "extra.html"}));
    }
};

QTEST_GUILESS_MAIN(PageTableTest)
#include "test_page_table.moc"
