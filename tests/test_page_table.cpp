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

    // Documents are the same whatever the escapes, the letter case or the fragment.
    void documentKeys_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("escaped blank") << "epub://local/A%20B.xhtml"
                                       << "epub://local/a b.xhtml" << true;
        QTest::newRow("escaped letter") << "epub://local/%C3%A9t%C3%A9.xhtml"
                                        << "epub://local/\u00e9t\u00e9.xhtml" << true;
        QTest::newRow("fragment") << "epub://local/c.xhtml#p40"
                                  << "epub://local/c.xhtml" << true;
        QTest::newRow("non-ASCII case counts") << "epub://local/\u00c9.xhtml"
                                               << "epub://local/\u00e9.xhtml" << false;
        QTest::newRow("other document") << "epub://local/c1.xhtml"
                                        << "epub://local/c11.xhtml" << false;
    }
    void documentKeys() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(DocumentKey(a) == DocumentKey(b), same);
    }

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

    // The entry "x" of a book whose manifest also holds a chapter "y"; the spine names one of them.
    void pageableEntries_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<bool>("inSpine");
        QTest::addColumn<bool>("pageable");
        const QString xhtml = "application/xhtml+xml";
        QTest::newRow("xhtml in capitals") << "chapter1.XHTML" << xhtml << false << true;
        QTest::newRow("htm") << "a.htm"
                             << "text/html" << true << true;
        QTest::newRow("fragment") << "ch1.html#sec" << xhtml << true << false;
        QTest::newRow("style sheet") << "style.css"
                                     << "text/css" << true << false;
        QTest::newRow("no extension") << "chapter" << xhtml << true << false;
        QTest::newRow("svg in the spine") << "map.svg"
                                          << "image/svg+xml" << true << true;
        QTest::newRow("svg elsewhere") << "map.svg"
                                       << "image/svg+xml" << false << false;
        QTest::newRow("jpeg in the spine") << "p1.jpg"
                                           << "image/jpeg" << true << true;
        QTest::newRow("jpeg elsewhere") << "p1.jpg"
                                        << "image/jpeg" << false << false;
        QTest::newRow("png in the spine") << "p1.png"
                                          << "image/png" << true << true;
        QTest::newRow("gif in the spine") << "p1.gif"
                                          << "image/gif" << true << true;
        QTest::newRow("media type in capitals") << "p1.png"
                                                << "IMAGE/PNG" << true << true;
        QTest::newRow("type decides, not the name") << "page"
                                                    << "image/jpeg" << true << true;
        QTest::newRow("bmp in the spine") << "p1.bmp"
                                          << "image/bmp" << true << false;
        QTest::newRow("picture without a type") << "p1.jpg"
                                                << "" << true << false;
        QTest::newRow("font in the spine") << "f.otf"
                                           << "font/otf" << true << false;
    }
    void pageableEntries() {
        QFETCH(QString, href);
        QFETCH(QString, mediaType);
        QFETCH(bool, inSpine);
        QFETCH(bool, pageable);
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("",
                        "<item id=\"y\" href=\"y.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"x\" href=\"" +
                            href.toUtf8() + "\" media-type=\"" + mediaType.toUtf8() + "\"/>",
                        inSpine ? "<itemref idref=\"X\"/>" : "<itemref idref=\"y\"/>"));
        Book book;
        book.OpenBook(folder.write(w));
        QCOMPARE(book.FMediaTypes, std::vector<QString>({"application/xhtml+xml", mediaType}));
        QCOMPARE(book.FItems.at(1)->id, QString("x"));
        QCOMPARE(IsPageableEntry(book, *book.FItems.at(1)), pageable);
    }

    // Only entries of the book's manifest are pages: a cover reference or a table-of-contents
    // place that names a picture of the spine is not paged itself.
    void onlyManifestPicturesArePages() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("",
                        "<item id=\"ncx\" href=\"toc.ncx\" "
                        "media-type=\"application/x-dtbncx+xml\"/>"
                        "<item id=\"p\" href=\"p.svg\" media-type=\"image/svg+xml\"/>"
                        "<item id=\"p\" href=\"q.svg\" media-type=\"image/svg+xml\"/>",
                        "<itemref idref=\"p\"/>",
                        "<reference type=\"cover\" href=\"p.svg\" title=\"Cover\"/>"))
            .add("toc.ncx", ncxXml(navPoint("Map", "p.svg#north")));
        Book book;
        book.OpenBook(folder.write(w));
        QStringList pageable;
        for (const auto& e : book.FItems)
            pageable << e->href + "=" + (IsPageableEntry(book, *e) ? "page" : "no");
        // The spine names the first of two items that share an id.
        QCOMPARE(pageable, QStringList({"p.svg=no", "toc.ncx=no", "p.svg=page", "q.svg=no",
                                        "p.svg#north=no"}));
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
