/*
 * Tests the paging and reading-order rules of a book: page counts from a content height and a view
 * height, keys that make document URLs compare equal, the rows a PageTable builds, and the order
 * of documents a Book reads from an EPUB package. Most checks are data-driven: each `_data` slot
 * adds rows, and its partner slot reads them with QFETCH and runs once per row. The book tests
 * build a package in memory with EpubWriter, write it out through BookFolder and open it with
 * Book, then query the result.
 */
#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QTest>

// QtTest runs each private slot as a test; a slot named X_data supplies rows that slot X reads.
class PageTableTest : public QObject {
    Q_OBJECT
private slots:
    // The rows expect the height ratio rounded up to whole pages, e.g. 900/600 = 1.5 gives 2. A
    // ratio only a hair over a whole number counts as that number, as if the ratio were first
    // rounded to four decimals, halves to even: 1.00005 gives 1.0000, so 1 page, and 1.00006 gives
    // 1.0001, so 2.
    void pageCount_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("pages");
        // An empty body has no page at all, not one blank page.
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
        // 1/600 is far from zero after rounding, so a sliver still takes a page of its own.
        QTest::newRow("a sliver") << 1 << 600 << 1;
    }
    void pageCount() {
        QFETCH(int, content);
        QFETCH(int, view);
        QFETCH(int, pages);
        QCOMPARE(pageCountForHeight(content, view), pages);
    }

    // A view with no height has no page count, so the call is expected to throw EError.
    void viewWithoutHeightIsAnError() {
        QVERIFY_THROWS_EXCEPTION(EError, pageCountForHeight(100, 0));
    }

    // Documents are the same whatever the escapes, the letter case or the fragment.
    void documentKeys_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // %20 decodes to a blank, and the key matches the unescaped form.
        QTest::newRow("escaped blank") << "epub://local/A%20B.xhtml"
                                       << "epub://local/a b.xhtml" << true;
        // Escaped UTF-8 bytes decode to the same letters as the written ones.
        QTest::newRow("escaped letter") << "epub://local/%C3%A9t%C3%A9.xhtml"
                                        << "epub://local/\u00e9t\u00e9.xhtml" << true;
        QTest::newRow("fragment") << "epub://local/c.xhtml#p40"
                                  << "epub://local/c.xhtml" << true;
        // Case is folded only for ASCII letters, so É and é stay apart.
        QTest::newRow("non-ASCII case counts") << "epub://local/\u00c9.xhtml"
                                               << "epub://local/\u00e9.xhtml" << false;
        // One name being a prefix of another does not make them the same document.
        QTest::newRow("other document") << "epub://local/c1.xhtml"
                                        << "epub://local/c11.xhtml" << false;
    }
    void documentKeys() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Only equality of the keys is checked, so any key form passes as long as it matches the
        // row.
        QCOMPARE(documentKey(a) == documentKey(b), same);
    }

    // The rows expect, for each page: its number in the book, its number in its document, its top
    // offset of (page − 1) × view height, and the document URL. For c, with a 500 view, that gives
    // offsets 0, 500 and 1000.
    void rowsOfThreeDocuments() {
        PageTable pages;
        pages.appendDocument("epub://local/a.html", 2, 600);
        pages.appendDocument("epub://local/b.html", 1, 600);
        // A document with no pages adds no row, yet it is still entered.
        pages.appendDocument("epub://local/e.html", 0, 600);
        pages.appendDocument("epub://local/c.html", 3, 500);
        const std::vector<PageInfo> expected = {
            {1, 1, 0, "epub://local/a.html"},   {2, 2, 600, "epub://local/a.html"},
            {3, 1, 0, "epub://local/b.html"},   {4, 1, 0, "epub://local/c.html"},
            {5, 2, 500, "epub://local/c.html"}, {6, 3, 1000, "epub://local/c.html"}};
        QVERIFY(pages.rows() == expected);
        QCOMPARE(pages.count(), 6);
        // Lookup goes by document key, so other letter case finds b.
        QVERIFY(pages.pageCountOf("EPUB://local/B.HTML") > 0);
        QVERIFY(pages.pageCountOf("epub://local/e.html") == 0);
        // An empty table answers 0 for any document.
        QVERIFY(PageTable().pageCountOf("epub://local/a.html") == 0);
    }

    // The reading order is the spine, after the guide's cover; whether an item is a document
    // is said by its media type. Every file listed in `files` is in the archive.
    void readingOrder_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QByteArray>("spine");
        QTest::addColumn<QByteArray>("guide");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("missing");
        const QByteArray x = "application/xhtml+xml";
        // Builds a manifest item; `more` adds attributes such as properties or fallback.
        auto item = [](const QByteArray& id, const QByteArray& href, const QByteArray& type,
                       const QByteArray& more = {}) {
            return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\" " +
                   more + "/>";
        };
        auto ref = [](const QByteArray& idref, const QByteArray& more = {}) {
            return "<itemref idref=\"" + idref + "\" " + more + "/>";
        };
        // A guide reference that names cover.xhtml as the cover.
        const QByteArray cover = "<reference type=\"cover\" href=\"cover.xhtml\" title=\"C\"/>";
        // The guide cover comes first, then the spine in its own order; idref ONE finds id one.
        // Items outside the spine (extra, nav) are not read, and afterword, although listed first
        // in the manifest, is read last.
        QTest::newRow("spine order, cover first, nothing else")
            << item("after", "afterword.xhtml", x) + item("extra", "extra.xhtml", x) +
                   item("one", "one.xhtml", x) + item("two", "two.xhtml", x) +
                   item("cover", "cover.xhtml", x) +
                   item("nav", "nav.xhtml", x, "properties=\"nav\"")
            << ref("ONE") + ref("two") + ref("after") << cover
            << QStringList({"afterword.xhtml", "extra.xhtml", "one.xhtml", "two.xhtml",
                            "cover.xhtml", "nav.xhtml"})
            << QStringList({"cover.xhtml", "one.xhtml", "two.xhtml", "afterword.xhtml"})
            << QStringList();
        // A cover already in the spine keeps its place. Its URL comes out lowercased.
        QTest::newRow("cover in the spine is read at its place")
            << item("one", "one.xhtml", x) + item("cover", "Cover.xhtml", x)
            << ref("one") + ref("cover") << cover << QStringList({"one.xhtml", "Cover.xhtml"})
            << QStringList({"one.xhtml", "cover.xhtml"}) << QStringList();
        // A picture cover outside the spine adds nothing to the order.
        QTest::newRow("cover that is a picture outside the spine")
            << item("one", "one.xhtml", x) + item("c", "c.jpg", "image/jpeg") << ref("one")
            << QByteArray("<reference type=\"cover\" href=\"c.jpg\" title=\"C\"/>")
            << QStringList({"one.xhtml", "c.jpg"}) << QStringList({"one.xhtml"}) << QStringList();
        // A guide cover absent from the manifest is still taken when its name ends in .xhtml; the
        // .css reference is not.
        QTest::newRow("cover the manifest does not list, taken by its name")
            << item("one", "one.xhtml", x) << ref("one")
            << cover + "<reference type=\"cover\" href=\"c.css\" title=\"Not a page\"/>"
            << QStringList({"one.xhtml", "cover.xhtml", "c.css"})
            << QStringList({"cover.xhtml", "one.xhtml"}) << QStringList();
        // Items marked linear="no" move after all linear ones; linear="yes" counts as linear.
        QTest::newRow("linear=no after the others")
            << item("a", "a.xhtml", x) + item("n", "note.xhtml", x) + item("b", "b.xhtml", x)
            << ref("a") + ref("n", "linear=\"no\"") + ref("b", "linear=\"yes\"") << QByteArray()
            << QStringList({"a.xhtml", "note.xhtml", "b.xhtml"})
            << QStringList({"a.xhtml", "b.xhtml", "note.xhtml"}) << QStringList();
        // An unknown idref is dropped, and B finds b again, a duplicate that is also dropped.
        QTest::newRow("idref not in the manifest, the same document twice")
            << item("a", "a.xhtml", x) + item("b", "b.xhtml", x)
            << ref("none") + ref("b") + ref("a") + ref("B") << QByteArray()
            << QStringList({"a.xhtml", "b.xhtml"}) << QStringList({"b.xhtml", "a.xhtml"})
            << QStringList();
        // The media type decides. It is compared without case and without its parameters, so d is
        // read, while c, despite its .html name, is not.
        QTest::newRow("type decides, not the name")
            << item("a", "content_001.foo", x) + item("b", "b.xhtml", "text/html") +
                   item("c", "c.html", "text/css") +
                   item("d", "d.XHTML", "Application/XHTML+XML; charset=utf-8")
            << ref("a") + ref("b") + ref("c") + ref("d") << QByteArray()
            << QStringList({"content_001.foo", "b.xhtml", "c.html", "d.XHTML"})
            << QStringList({"content_001.foo", "b.xhtml", "d.xhtml"}) << QStringList();
        // With no media-type attribute, .xhtml and .htm names are read and .txt is not.
        QTest::newRow("no media type: the name tells")
            << QByteArray("<item id=\"a\" href=\"a.XHTML\"/><item id=\"b\" href=\"b.htm\"/>"
                          "<item id=\"c\" href=\"c.txt\"/>")
            << ref("a") + ref("b") + ref("c") << QByteArray()
            << QStringList({"a.XHTML", "b.htm", "c.txt"}) << QStringList({"a.xhtml", "b.htm"})
            << QStringList();
        // SVG, JPEG, PNG and GIF pictures are read, even "page" with no extension; BMP, a font and
        // an item with an empty type are not.
        QTest::newRow("pictures and drawings in the spine")
            << item("s", "map.svg", "image/svg+xml") + item("j", "p.jpg", "image/jpeg") +
                   item("p", "p.png", "IMAGE/PNG") + item("g", "p.gif", "image/gif") +
                   item("b", "p.bmp", "image/bmp") + item("u", "p2.jpg", "") +
                   item("f", "f.otf", "font/otf") + item("k", "page", "image/jpeg")
            << ref("s") + ref("j") + ref("p") + ref("g") + ref("b") + ref("u") + ref("f") + ref("k")
            << QByteArray()
            << QStringList(
                   {"map.svg", "p.jpg", "p.png", "p.gif", "p.bmp", "p2.jpg", "f.otf", "page"})
            << QStringList({"map.svg", "p.jpg", "p.png", "p.gif", "page"}) << QStringList();
        // d is read through two fallback steps to d.xhtml. e, whose fallback names itself, yields
        // nothing and is left out.
        QTest::newRow("spine item read through its fallback")
            << item("d", "d.dtb", "application/x-dtbook+xml", "fallback=\"loop\"") +
                   item("loop", "l.dtb", "application/x-dtbook+xml", "fallback=\"h\"") +
                   item("h", "d.xhtml", x) +
                   item("e", "e.dtb", "application/x-dtbook+xml", "fallback=\"e\"")
            << ref("d") + ref("e") << QByteArray()
            << QStringList({"d.dtb", "l.dtb", "d.xhtml", "e.dtb"}) << QStringList({"d.xhtml"})
            << QStringList();
        // A document absent from the archive leaves the order and is listed as missing by its
        // href.
        QTest::newRow("missing in the middle")
            << item("a", "a.xhtml", x) + item("b", "b.xhtml", x) + item("c", "c.xhtml", x)
            << ref("a") + ref("b") + ref("c") << QByteArray() << QStringList({"a.xhtml", "c.xhtml"})
            << QStringList({"a.xhtml", "c.xhtml"}) << QStringList({"b.xhtml"});
        // With no file in the archive, even the guide cover is missing, and it is listed first.
        QTest::newRow("all missing")
            << item("a", "a.xhtml", x) + item("b", "b.xhtml", x) << ref("a") + ref("b") << cover
            << QStringList() << QStringList() << QStringList({"cover.xhtml", "a.xhtml", "b.xhtml"});
        // Archive names are matched after decoding and after dropping ./, but the URLs keep the
        // href as written.
        QTest::newRow("escaped name")
            << item("a", "a%20b.xhtml", x) + item("c", "./c.xhtml", x) << ref("a") + ref("c")
            << QByteArray() << QStringList({"a b.xhtml", "c.xhtml"})
            << QStringList({"a%20b.xhtml", "./c.xhtml"}) << QStringList();
    }
    void readingOrder() {
        QFETCH(QByteArray, manifest);
        QFETCH(QByteArray, spine);
        QFETCH(QByteArray, guide);
        QFETCH(QStringList, files);
        QFETCH(QStringList, order);
        QFETCH(QStringList, missing);
        BookFolder folder;
        EpubWriter w;
        // Rows with an empty guide hand opfXml a null array.
        w.container("OEBPS/content.opf")
            .add("OEBPS/content.opf",
                 opfXml("", manifest, spine, guide.isEmpty() ? QByteArray() : guide));
        // Every file gets the same XHTML body whatever its name; only its presence matters.
        for (const QString& file : files)
            w.add("OEBPS/" + file, xhtml("<p>text</p>"));
        Book book;
        // Opening succeeds even when every document is missing.
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        QStringList urls;
        // Strips the scheme and host so the rows list paths as the package names them.
        for (const QString& url : readingOrderUrls(book))
            urls << url.mid(QStringLiteral("epub://local/").size());
        QCOMPARE(urls, order);
        QStringList left;
        for (const BookEntry* e : book.readingOrder().missing())
            left << e->href;
        QCOMPARE(left, missing);
        // With nothing to read, requireReadablePages must throw; otherwise it must not, since an
        // exception fails the test.
        if (order.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EError, requireReadablePages(book));
        else
            requireReadablePages(book);
    }

    // A link may name a document of the reading order in any way a URL can.
    void documentsInTheReadingOrder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("inOrder");
        QTest::newRow("as paged") << "epub://local/text/a%20b.xhtml" << true;
        // A decoded name in another letter case, with a fragment, still finds the paged document.
        QTest::newRow("decoded, other case, fragment") << "epub://local/Text/A B.xhtml#p2" << true;
        // The navigation document is in the archive but not in the spine.
        QTest::newRow("navigation document") << "epub://local/nav.xhtml" << false;
        // gone.xhtml is in the spine but not in the archive, so it is not in the order.
        QTest::newRow("missing document") << "epub://local/text/gone.xhtml" << false;
        // The style sheet is in the spine, but its text/css type keeps it out.
        QTest::newRow("style sheet") << "epub://local/style.css" << false;
    }
    void documentsInTheReadingOrder() {
        QFETCH(QString, url);
        QFETCH(bool, inOrder);
        BookFolder folder;
        EpubWriter w;
        w.container("OEBPS/content.opf")
            .add("OEBPS/content.opf",
                 opfXml("",
                        "<item id=\"a\" href=\"text/a%20b.xhtml\" "
                        "media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"g\" href=\"text/gone.xhtml\" "
                        "media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"n\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                        "properties=\"nav\"/>"
                        "<item id=\"s\" href=\"style.css\" media-type=\"text/css\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"g\"/><itemref idref=\"s\"/>"))
            .add("OEBPS/text/a b.xhtml", xhtml("<p>a</p>"))
            .add("OEBPS/nav.xhtml", xhtml("<p>nav</p>"))
            .add("OEBPS/style.css", "p {}");
        Book book;
        // The open result is not checked here, because only the membership answers matter.
        book.openBook(folder.write(w));
        QCOMPARE(isInReadingOrder(book, url), inOrder);
    }

    // The reader is told how many documents are left out, once.
    void missingDocumentsMessage_data() {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("message");
        // No message at all when nothing is missing.
        QTest::newRow("none missing") << 3 << 0 << "";
        // Singular wording for one document. The total counts present and missing together, e.g. 2
        // + 1 = 3.
        QTest::newRow("one") << 2 << 1
                             << "1 of 3 documents of this book is missing; it is left out.";
        QTest::newRow("two") << 118 << 2
                             << "2 of 120 documents of this book are missing; they are left out.";
    }
    void missingDocumentsMessage() {
        QFETCH(int, present);
        QFETCH(int, missing);
        QFETCH(QString, message);
        QByteArray manifest;
        QByteArray spine;
        EpubWriter w;
        // Every id goes into the manifest and the spine, but some files are not written. For 118 +
        // 2, i = 1 and i = 3 are skipped (1/2 = 0 and 3/2 = 1, both below 2), while i = 5 is
        // written since 5/2 = 2.
        for (int i = 0; i < present + missing; ++i) {
            const QByteArray id = "d" + QByteArray::number(i);
            manifest += "<item id=\"" + id + "\" href=\"" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            // The missing ones stand between the others.
            if (i % 2 == 1 && i / 2 < missing)
                continue;
            w.add("OEBPS/" + id + ".xhtml", xhtml("<p>" + id + "</p>"));
        }
        // The container and package are added after the documents.
        w.container("OEBPS/content.opf").add("OEBPS/content.opf", opfXml("", manifest, spine));
        BookFolder folder;
        Book book;
        book.openBook(folder.write(w));
        QCOMPARE(int(book.readingOrder().missing().size()), missing);
        // The wording must match word for word.
        QCOMPARE(book.missingDocumentsMessage(), message);
    }
};

// Runs the tests with a non-GUI application object; the .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(PageTableTest)
#include "test_page_table.moc"
