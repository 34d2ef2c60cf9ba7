/*
 * Writes small EPUB archives with EpubWriter into a BookFolder, opens them with Book::openBook and
 * checks what the Book makes of them: metadata and window caption, the flat entry list (manifest
 * items, guide covers, and NCX or nav anchors, with lowercased hrefs, file names under the package
 * folder and order labels), the table-of-contents tree, and the spine. The tree comes from the
 * first recognised NCX when one of its links leads into the book, else from a navigation document,
 * else from the spine. Damaged archives must throw an Error that names the file. Books lacking a
 * manifest or a reading order instead return OpenResult::UnknownFormat with a message.
 */
#include "book/Book.h"
#include "book/Pagination.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QDir>
#include <QTest>
#include <functional>

namespace {

// Enough metadata for cases where the title does not matter; its text is what the "title wins" row
// expects.
const QByteArray Dc = "<dc:title>The Title</dc:title>";

/// A book whose package document is OEBPS/content.opf, with `ncx` as OEBPS/toc.ncx when given.
EpubWriter bookWith(const QByteArray& opf, const QByteArray& ncx = {}) {
    // The container names OEBPS/content.opf, so every href in the package resolves under OEBPS/.
    EpubWriter w;
    w.container("OEBPS/content.opf").add("OEBPS/content.opf", opf);
    // isNull rather than isEmpty: only the default argument leaves toc.ncx out of the archive.
    if (!ncx.isNull())
        w.add("OEBPS/toc.ncx", ncx);
    return w;
}

/// Adds an XHTML document without a title for each of `hrefs` (relative to OEBPS/).
EpubWriter& withDocuments(EpubWriter& w, const QStringList& hrefs) {
    // Each body holds only its href and has no title, so a spine fallback captions it with its
    // file name, as ncxMediaTypeIsCaseSensitive expects.
    for (const QString& href : hrefs)
        w.add("OEBPS/" + href, "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>" +
                                   href.toUtf8() + "</p></body></html>");
    return w;
}

// The NCX is recognised by this exact lowercase media type, as ncxMediaTypeIsCaseSensitive shows.
const QByteArray NcxItem =
    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";

// The Book is held through a unique_ptr; the result starts as Opened and open() overwrites it.
struct Opened {
    std::unique_ptr<Book> book = std::make_unique<Book>();
    OpenResult result = OpenResult::Opened;
};

// Writes under the folder's default name, which readsMetadataEntriesAndNcxTree shows to be
// book.epub; an Error from openBook is not caught here.
Opened open(BookFolder& folder, const EpubWriter& w) {
    Opened o;
    o.result = o.book->openBook(folder.write(w));
    return o;
}

// Reads only the given level; children are not visited.
QStringList captions(const std::vector<std::unique_ptr<TocNode>>& nodes) {
    QStringList out;
    for (const auto& n : nodes)
        out << n->text;
    return out;
}

// Every entry's href in list order, joined by spaces, e.g. "cover.html big.html m.html".
QString hrefs(const Book& book) {
    QStringList out;
    for (const auto& e : book.entries())
        out << e->href;
    return out.join(u' ');
}

} // namespace

class OpenBookTest : public QObject {
    Q_OBJECT
private slots:
    void readsMetadataEntriesAndNcxTree() {
        BookFolder folder;
        const QByteArray opf = opfXml(
            "<dc:title>\n  A Diary \t</dc:title><dc:creator> Ann </dc:creator>"
            "<dc:language>en</dc:language><dc:description>About &amp; more</dc:description>"
            "<dc:rights>CC</dc:rights><dc:identifier id=\"uid\">urn:x</dc:identifier>",
            NcxItem +
                "<item id=\"ch1\" href=\"Text/Ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<!-- a comment counts as a position -->"
                "<item id=\"ch2\" href=\"Text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<itemref idref=\"ch1\"/><itemref idref=\"ch2\"/>");
        const QByteArray ncx =
            ncxXml(navPoint("One", "Text/ch1.xhtml") + navPoint("Two", "Text/ch2.xhtml"));
        auto o = open(folder, bookWith(opf, ncx));
        const Book& b = *o.book;
        QCOMPARE(o.result, OpenResult::Opened);
        // The title loses its newline, spaces and tab, while the creator below keeps its spaces.
        QCOMPARE(b.title(), QString("A Diary"));
        QCOMPARE(b.creator(), QString(" Ann "));
        QCOMPARE(b.description(), QString("About & more"));
        QCOMPARE(b.publisher(), QString());
        QCOMPARE(b.identifier(), QString("urn:x"));
        // The caption is the title, then " - " and the application's name.
        QCOMPARE(b.caption(), QString("A Diary - Pagolin"));
        QCOMPARE(b.docRoot(), QString("OEBPS/"));
        // Three entries: the NCX item, then ch1 and ch2.
        QCOMPARE(b.entries().size(), size_t(3));
        const BookEntry& ch1 = *b.entries()[1];
        QCOMPARE(ch1.caption, QString("One"));
        // The manifest says Text/Ch1.xhtml and the NCX says Text/ch1.xhtml; both lowercase to this
        // href, which is how the NCX label "One" reaches the entry.
        QCOMPARE(ch1.href, QString("text/ch1.xhtml"));
        // The file name is the href with the package folder in front.
        QCOMPARE(ch1.filename, QString("OEBPS/text/ch1.xhtml"));
        QCOMPARE(ch1.order, QString("1"));
        // ch2's order is "3": the NCX item stands at 0, ch1 at 1 and the comment at 2, so order
        // counts the manifest's child nodes, comments included.
        QCOMPARE(b.entries()[2]->order, QString("3"));
        QCOMPARE(captions(b.toc().roots()), QStringList({"One", "Two"}));
        // The tree node points at the entry in the list itself.
        QCOMPARE(b.toc().roots()[0]->entry, b.entries()[1].get());
        QCOMPARE(b.spine(), (std::vector<SpineItem>{{"ch1", true}, {"ch2", true}}));
        QCOMPARE(b.filePath(), folder.path("book.epub"));
        QVERIFY(b.isOpen());
    }

    void packageAtArchiveRoot() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml(Dc, "<item id=\"a\" href=\"A.html\"/>", "<itemref idref=\"a\"/>"));
        auto o = open(folder, w);
        // With the package at the archive root, the root is empty and each file name equals its
        // href; "A.html" is lowercased in both.
        QCOMPARE(o.book->docRoot(), QString());
        QCOMPARE(o.book->entries()[0]->filename, QString("a.html"));
        QCOMPARE(o.book->entries()[0]->filename, o.book->entries()[0]->href);
    }

    void ncxMediaTypeIsCaseSensitive() {
        BookFolder folder;
        const QByteArray opf =
            opfXml(Dc,
                   "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"Application/X-DTBNCX+XML\"/>"
                   "<item id=\"c1\" href=\"c1.html\" media-type=\"text/html\"/>",
                   "<itemref idref=\"c1\"/>");
        EpubWriter w = bookWith(opf, ncxXml(navPoint("From NCX", "c1.html")));
        auto o = open(folder, withDocuments(w, {"c1.html"}));
        // The NCX's media type differs only in case, so it is not taken as an NCX; the tree comes
        // from the spine, captioned with the untitled document's file name.
        QCOMPARE(captions(o.book->toc().roots()), QStringList({"c1.html"}));
    }

    void elementNameCases() {
        BookFolder folder;
        const QByteArray opf =
            opfXml(Dc,
                   "<ITEM id=\"big\" href=\"big.html\" media-type=\"text/html\"/>"
                   "<Item id=\"mixed\" href=\"m.html\"/>",
                   "<itemref idref=\"big\"/>",
                   "<Reference type=\"cover\" href=\"c.html\" title=\"Not taken\"/>"
                   "<reference type=\"COVER\" href=\"Cover.html\" title=\"Cover\"/>");
        EpubWriter w = bookWith(opf);
        auto o = open(folder, withDocuments(w, {"big.html"}));
        // ITEM and Item both count as items, and the cover type matches as COVER, but the
        // capitalised Reference is skipped; the cover entry comes first with its href lowercased,
        // then the manifest in order.
        QCOMPARE(hrefs(*o.book), QString("cover.html big.html m.html"));
        // A guide cover without an id gets the id "cover"; with the id "two" it becomes
        // "twocover", as the next case shows.
        QCOMPARE(o.book->entries()[0]->id, QString("cover"));
        // Guide covers take the order "0".
        QCOMPARE(o.book->entries()[0]->order, QString("0"));
        // m.html is not in the spine, so the spine part of the tree holds only big.html.
        QCOMPARE(captions(o.book->toc().roots()), QStringList({"Cover", "big.html"}));
    }

    void lastCoverReferenceComesFirst() {
        BookFolder folder;
        const QByteArray opf =
            opfXml(Dc, "<item id=\"a\" href=\"a.html\"/>", "",
                   "<reference type=\"cover\" id=\"one\" href=\"1.html\" title=\"First\"/>"
                   "<reference type=\"cover\" id=\"two\" href=\"2.html\" title=\"Second\"/>");
        auto o = open(folder, bookWith(opf));
        // Both cover references become root nodes, the later one first.
        QCOMPARE(captions(o.book->toc().roots()), QStringList({"Second", "First"}));
        QCOMPARE(o.book->entries()[1]->id, QString("twocover"));
    }

    void onlyTheFirstNcxIsRead() {
        BookFolder folder;
        const QByteArray opf = opfXml(
            Dc,
            NcxItem +
                "<item id=\"ncx2\" href=\"other.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                "<item id=\"c1\" href=\"c1.html\"/>",
            "<itemref idref=\"c1\"/>");
        EpubWriter w = bookWith(opf, ncxXml(navPoint("First NCX", "c1.html")));
        w.add("OEBPS/other.ncx", ncxXml(navPoint("Second NCX", "c1.html")));
        auto o = open(folder, w);
        // The second NCX item is listed and written, but its labels never reach the tree.
        QCOMPARE(captions(o.book->toc().roots()), QStringList({"First NCX"}));
    }

    // Columns: the package metadata, the NCX docTitle, and the caption expected from them.
    void captionPrecedence_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QByteArray>("docTitle");
        QTest::addColumn<QString>("caption");
        QTest::newRow("title wins")
            << QByteArray(Dc) << QByteArray("NCX title") << "The Title - Pagolin";
        // A title of blanks counts as no title, so the NCX docTitle takes over.
        QTest::newRow("blank title, NCX docTitle")
            << QByteArray("<dc:title>  </dc:title>") << QByteArray("NCX title")
            << "NCX title - Pagolin";
        // With neither a title nor a docTitle, the book's file name is used.
        QTest::newRow("no title, blank docTitle")
            << QByteArray() << QByteArray(" ") << "book.epub - Pagolin";
    }
    void captionPrecedence() {
        QFETCH(QByteArray, metadata);
        QFETCH(QByteArray, docTitle);
        QFETCH(QString, caption);
        BookFolder folder;
        // The spine is empty, yet the book opens because an NCX is present.
        const QByteArray opf = opfXml(metadata, NcxItem + "<item id=\"c\" href=\"c.html\"/>", "");
        auto o = open(folder, bookWith(opf, ncxXml(navPoint("C", "c.html"), docTitle)));
        QCOMPARE(o.book->caption(), caption);
    }

    void nestedPointsWithFragments() {
        BookFolder folder;
        const QByteArray opf =
            opfXml(Dc,
                   NcxItem + "<item id=\"a\" href=\"a.html\"/><item id=\"b\" href=\"b.html\"/>"
                             "<item id=\"c\" href=\"c.html\"/>",
                   "");
        // c.html has the order label 3; its two nested points stand at positions 2 and 3.
        const QByteArray ncx = ncxXml(
            navPoint("Chapter C", "c.html",
                     navPoint("Part one", "c.html#P1") + navPoint("Part two", "C.HTML#Sec2")));
        auto o = open(folder, bookWith(opf, ncx));
        const Book& b = *o.book;
        QCOMPARE(b.entries().size(), size_t(6));
        const BookEntry& p1 = *b.entries()[4];
        const BookEntry& p2 = *b.entries()[5];
        QCOMPARE(p1.order, QString("3.2"));
        QCOMPARE(p2.order, QString("3.3"));
        // The fragment "P1" is lowercased to "p1".
        QCOMPARE(p1.anchor, QString("p1"));
        // "C.HTML#Sec2" matches c.html despite its case, and the whole href is lowercased.
        QCOMPARE(p2.href, QString("c.html#sec2"));
        QCOMPARE(p2.anchor, QString("sec2"));
        QCOMPARE(p2.filename, QString("OEBPS/c.html"));
        // An anchor entry takes the manifest id of its document.
        QCOMPARE(p2.id, QString("c"));
        QCOMPARE(p2.caption, QString("Part two"));
        const TocNode& chapter = *b.toc().roots()[0];
        // The chapter node points at c.html's manifest entry, index 3 after the NCX item, a and b.
        QCOMPARE(chapter.entry, b.entries()[3].get());
        QCOMPARE(captions(chapter.children), QStringList({"Part one", "Part two"}));
    }

    void duplicateWholeDocumentPoints() {
        BookFolder folder;
        const QByteArray opf = opfXml(Dc, NcxItem + "<item id=\"a\" href=\"a.html\"/>", "");
        auto o =
            open(folder,
                 bookWith(opf, ncxXml(navPoint("First", "a.html") + navPoint("Second", "a.html"))));
        const Book& b = *o.book;
        // Both points name the same whole document: the entry's caption becomes the later label,
        // and both tree nodes point at that one entry.
        QCOMPARE(b.entries()[1]->caption, QString("Second"));
        QCOMPARE(captions(b.toc().roots()), QStringList({"First", "Second"}));
        QCOMPARE(b.toc().roots()[0]->entry, b.toc().roots()[1]->entry);
        // A second point with the same fragment makes a second anchor entry.
        auto again = open(
            folder, bookWith(opf, ncxXml(navPoint("X", "a.html#f") + navPoint("Y", "a.html#f"))));
        // Four entries: the NCX item, a.html, and one anchor for each point.
        QCOMPARE(again.book->entries().size(), size_t(4));
    }

    void pointsThatDoNotFitAreLeftOut() {
        BookFolder folder;
        const QByteArray opf = opfXml(Dc, NcxItem + "<item id=\"a\" href=\"a.html\"/>", "");
        // The roots hold none of "Elsewhere", "Nested", "No content", "Nested2" or "lower", and
        // only one anchor entry is made even though two of these points carry fragments.
        const QByteArray ncx = ncxXml(
            navPoint("Elsewhere", "../Other/a.html", navPoint("Nested", "a.html#x")) +
            "<navPoint><navLabel><text>No content</text></navLabel>" +
            navPoint("Nested2", "a.html") + "</navPoint>" +
            "<navpoint><navLabel><text>lower</text></navLabel><content "
            "src=\"a.html\"/></navpoint>" +
            "<navPoint><CONTENT src=\"a.html\"/></navPoint>" +
            "<navPoint><content src=\"a.html#z\"/></navPoint>" +
            "<navPoint><NAVLABEL><TEXT>Caps</TEXT></NAVLABEL><content src=\"a.html\"/></navPoint>");
        auto o = open(folder, bookWith(opf, ncx));
        const Book& b = *o.book;
        // No label: the whole document keeps its caption, the fragment takes the document's.
        QCOMPARE(captions(b.toc().roots()), QStringList({"a", "a", "Caps"}));
        // Uppercase CONTENT, NAVLABEL and TEXT are still read: "Caps", the last label for the
        // whole document, becomes the entry's caption.
        QCOMPARE(b.entries()[1]->caption, QString("Caps"));
        QCOMPARE(b.entries().size(), size_t(3));
    }

    // Without a table of contents, the tree lists the documents of the reading order, once
    // each, captioned with their titles, else with their file names.
    void spineFallback() {
        BookFolder folder;
        // Closes each manifest item with the XHTML media type.
        const QByteArray x = "\" media-type=\"application/xhtml+xml\"/>";
        const QByteArray opf =
            opfXml(Dc,
                   "<item id=\"cover\" href=\"cover.html" + x + "<item id=\"c1\" href=\"c1.xhtml" +
                       x + "<item id=\"note\" href=\"note.xhtml" + x +
                       "<item id=\"gone\" href=\"gone.xhtml" + x +
                       "<item id=\"soup\" href=\"soup.html\" media-type=\"text/html\"/>"
                       "<item id=\"esc\" href=\"Part%20Two.xhtml" +
                       x,
                   "<itemref idref=\"COVER\"/><itemref idref=\"none\"/><itemref/>"
                   "<itemref idref=\"note\" linear=\"no\"/><itemref idref=\"c1\"/>"
                   "<itemref idref=\"gone\"/><itemref idref=\"soup\"/><itemref idref=\"c1\"/>"
                   "<itemref idref=\"esc\"/>",
                   "<reference type=\"cover\" href=\"cover.html\" title=\"Cover page\"/>");
        EpubWriter w = bookWith(opf);
        w.add("OEBPS/cover.html",
              xhtml("<p>cover</p>").replace("<title>t</title>", "<title>The\n cover</title>"))
            .add("OEBPS/c1.xhtml", xhtml("<p>one</p>").replace("<title>t</title>", "<title/>"))
            .add("OEBPS/note.xhtml",
                 xhtml("<p>note</p>").replace("<title>t</title>", "<title>A note</title>"))
            .add("OEBPS/soup.html", "<html><head><title>Soup<br></head><body><p>x</body>")
            .add("OEBPS/Part Two.xhtml", xhtml("<p>two</p>").replace("<title>t</title>", ""));
        auto o = open(folder, w);
        // The roots are: the guide cover's title; the item cover, matched by "COVER", under its
        // title with whitespace collapsed; c1 only once despite two itemrefs, by file name because
        // its title is empty; soup.html by file name; the escaped href decoded to "Part
        // Two.xhtml"; and the non-linear note last. "none", the idref-less itemref and gone.xhtml,
        // which is not in the archive, are left out.
        QCOMPARE(captions(o.book->toc().roots()),
                 QStringList({"Cover page", "The cover", "c1.xhtml", "soup.html", "Part Two.xhtml",
                              "A note"}));
        // The second root points at the manifest's cover entry, index 1 after the guide cover.
        QCOMPARE(o.book->toc().roots()[1]->entry, o.book->entries()[1].get());
        // The entries keep their captions; only the tree shows the titles.
        QCOMPARE(o.book->entries()[1]->caption, QString("cover"));
    }

    void metadataUnderAnotherPrefixIsNotFound() {
        BookFolder folder;
        const QByteArray opf =
            "<package xmlns='http://www.idpf.org/2007/opf'><metadata "
            "xmlns:dcterms='http://purl.org/dc/elements/1.1/'><dcterms:title>T</dcterms:title>"
            "</metadata><manifest><item id='a' href='a.html'/></manifest><spine/></package>";
        auto o = open(folder, bookWith(opf));
        // The Dublin Core namespace is bound here to the prefix dcterms, and no title is read from
        // under it.
        QCOMPARE(o.book->title(), QString());
        // Without a title or an NCX, the caption falls back to the file name.
        QCOMPARE(o.book->caption(), QString("book.epub - Pagolin"));
    }

    void prefixedPackageOpensLikeAnyOther() {
        BookFolder folder;
        const QByteArray opf =
            "<opf:package xmlns:opf='http://www.idpf.org/2007/opf' "
            "xmlns:dc='http://purl.org/dc/elements/1.1/'>"
            "<opf:metadata><dc:title>Prefixed</dc:title></opf:metadata>"
            "<opf:manifest><opf:item id='a' href='A.html' media-type='text/html'/>"
            "<opf:item id='b' href='b.html' media-type='text/html'/></opf:manifest>"
            "<opf:spine><opf:itemref idref='b'/><opf:itemref idref='a'/></opf:spine>"
            "<opf:guide><opf:reference type='cover' href='a.html' title='Cover'/></opf:guide>"
            "</opf:package>";
        EpubWriter w = bookWith(opf);
        auto o = open(folder, withDocuments(w, {"A.html", "b.html"}));
        QCOMPARE(o.result, OpenResult::Opened);
        QCOMPARE(o.book->title(), QString("Prefixed"));
        // The guide cover's a.html comes first, then the manifest's A.html, lowercased, and
        // b.html.
        QCOMPARE(hrefs(*o.book), QString("a.html a.html b.html"));
        // b's order is "1" because a.html stands at 0 in this manifest.
        QCOMPARE(o.book->entries()[2]->order, QString("1"));
        // After the cover, the spine order b then a; these captions keep the case of the archive's
        // file names, "A.html", unlike the hrefs.
        QCOMPARE(captions(o.book->toc().roots()), QStringList({"Cover", "b.html", "A.html"}));
        QCOMPARE(o.book->spine(), (std::vector<SpineItem>{{"b", true}, {"a", true}}));
    }

    void navigationDocumentGivesTheTree() {
        BookFolder folder;
        const QByteArray opf = opfXml(
            "<dc:title>EPUB 3</dc:title>",
            "<item id=\"nav\" href=\"nav/toc.xhtml\" properties=\"scripted nav\"/>"
            "<item id=\"c1\" href=\"text/c1.xhtml\"/><item id=\"c2\" href=\"text/c2.xhtml\"/>",
            "<itemref idref=\"c1\"/><itemref idref=\"c2\"/>");
        const QByteArray nav =
            "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:epub='http://www.idpf.org/2007/ops'>"
            "<body><nav epub:type='landmarks'><ol><li><a href='../text/c2.xhtml'>Landmark</a></li>"
            "</ol></nav>"
            "<nav epub:type='toc'><h1>Contents</h1><ol>"
            "<li><a href='../text/c1.xhtml'>Chapter\n   <b>One</b></a>"
            "  <ol><li><a href='../Text/C1.xhtml#Part'>A part</a></li></ol></li>"
            "<li><span>Appendices</span><ol>"
            "    <li><a href='../text/c2.xhtml'>Two</a></li>"
            "    <li><a href='../text/missing.xhtml'>Gone</a></li>"
            "    <li><a href='http://example.invalid/'>Web</a></li></ol></li>"
            "</ol></nav></body></html>";
        EpubWriter w = bookWith(opf);
        w.add("OEBPS/nav/toc.xhtml", nav);
        auto o = open(folder, w);
        const Book& b = *o.book;
        // The properties hold nav among other tokens; the landmarks nav is passed over for the toc
        // nav, and the label's newline, spaces and bold are flattened to "Chapter One".
        QCOMPARE(captions(b.toc().roots()), QStringList({"Chapter One", "Appendices"}));
        const TocNode& one = *b.toc().roots()[0];
        // Links resolve against nav/, so ../text/c1.xhtml is c1's entry, and the nav label
        // replaces its caption.
        QCOMPARE(one.entry, b.entries()[1].get());
        QCOMPARE(b.entries()[1]->caption, QString("Chapter One"));
        QCOMPARE(captions(one.children), QStringList({"A part"}));
        const BookEntry& part = *one.children[0]->entry;
        // ../Text/C1.xhtml#Part matches c1 despite its case, and the whole href is lowercased.
        QCOMPARE(part.href, QString("text/c1.xhtml#part"));
        QCOMPARE(part.anchor, QString("part"));
        QCOMPARE(part.filename, QString("OEBPS/text/c1.xhtml"));
        QCOMPARE(part.id, QString("c1"));
        // c1's order "1" followed by ".0".
        QCOMPARE(part.order, QString("1.0"));
        const TocNode& appendices = *b.toc().roots()[1];
        // A heading with no link makes a node without an entry; its links to a missing file and to
        // the web are dropped, which leaves only "Two".
        QCOMPARE(appendices.entry, nullptr);
        QCOMPARE(captions(appendices.children), QStringList({"Two"}));
    }

    void navigationDocumentFallbacks_data() {
        QTest::addColumn<QByteArray>("ncx");
        QTest::addColumn<QByteArray>("nav");
        QTest::addColumn<QStringList>("tree");
        const QByteArray goodNav =
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><nav><ol>"
            "<li><a href='c1.xhtml'>From nav</a></li></ol></nav></body></html>";
        // When both are present, the NCX gives the tree.
        QTest::newRow("the NCX wins")
            << ncxXml(navPoint("From NCX", "c1.xhtml")) << goodNav << QStringList({"From NCX"});
        // A nav without a toc type is still used.
        QTest::newRow("first nav without a toc type")
            << QByteArray() << goodNav << QStringList({"From nav"});
        // A nav that is not well-formed leaves the tree to the spine.
        QTest::newRow("malformed nav")
            << QByteArray() << QByteArray("<html><body>&nbsp;</body>") << QStringList({"c1.xhtml"});
        // A nav whose list is empty falls back to the spine as well.
        QTest::newRow("nav without links")
            << QByteArray()
            << QByteArray("<html xmlns='http://www.w3.org/1999/xhtml'><body><nav>"
                          "<ol/></nav></body></html>")
            << QStringList({"c1.xhtml"});
    }
    void navigationDocumentFallbacks() {
        QFETCH(QByteArray, ncx);
        QFETCH(QByteArray, nav);
        QFETCH(QStringList, tree);
        BookFolder folder;
        // The NCX item is listed only when the row writes an NCX.
        const QByteArray ncxItem = ncx.isNull() ? QByteArray() : NcxItem;
        const QByteArray opf =
            opfXml(Dc,
                   ncxItem + "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\"/>"
                             "<item id=\"c1\" href=\"c1.xhtml\" "
                             "media-type=\"application/xhtml+xml\"/>",
                   "<itemref idref=\"c1\"/>");
        EpubWriter w = bookWith(opf, ncx);
        w.add("OEBPS/nav.xhtml", nav);
        withDocuments(w, {"c1.xhtml"});
        auto o = open(folder, w);
        QCOMPARE(o.result, OpenResult::Opened);
        QCOMPARE(captions(o.book->toc().roots()), tree);
    }

    // Links are resolved against the folder of the file that holds them. The NCX gives the
    // tree when one of its links leads into the book, else the navigation document, else the
    // spine. Each node shows as "caption > href" (indented by level).
    void tocSources_data() {
        QTest::addColumn<QString>("ncxHref");
        QTest::addColumn<QByteArray>("ncx");
        QTest::addColumn<QString>("navHref");
        QTest::addColumn<QByteArray>("nav");
        QTest::addColumn<QStringList>("tree");
        // Wraps the list items in a document whose nav is typed toc.
        auto nav = [](const QByteArray& items) {
            return "<html xmlns='http://www.w3.org/1999/xhtml' "
                   "xmlns:epub='http://www.idpf.org/2007/ops'><body><nav epub:type='toc'><ol>" +
                   items + "</ol></nav></body></html>";
        };
        // The spine fallback shows the documents' titles with their lowercased hrefs.
        const QStringList spine = {"Title A > content/a.xhtml", "Title B > content/b.xhtml"};
        // ../Content, seen from Navigation/, reaches OEBPS/Content; B.xhtml#Part lowercases to
        // b.xhtml#part and becomes a child node.
        QTest::newRow("NCX in a subfolder")
            << "Navigation/toc.ncx"
            << ncxXml(navPoint("A", "../Content/a.xhtml",
                               navPoint("B part", "../Content/B.xhtml#Part")))
            << "" << QByteArray()
            << QStringList({"A > content/a.xhtml", "  B part > content/b.xhtml#part"});
        // The NCX lies at the archive root, so its link must name OEBPS/ to reach a.xhtml.
        QTest::newRow("NCX outside the package folder")
            << "../toc.ncx" << ncxXml(navPoint("A", "OEBPS/Content/a.xhtml")) << "" << QByteArray()
            << QStringList({"A > content/a.xhtml"});
        // The "./" step is dropped and %62 decodes to "b".
        QTest::newRow("links with a dot step and escapes")
            << "toc.ncx"
            << ncxXml(navPoint("A", "./Content/a.xhtml") + navPoint("B", "Content/%62.xhtml#x"))
            << "" << QByteArray() << QStringList({"A > content/a.xhtml", "B > content/b.xhtml#x"});
        // Seen from Navigation/, Content/a.xhtml names Navigation/Content/a.xhtml, which is
        // absent; the nav two folders down still reaches b.xhtml.
        QTest::newRow("every NCX link broken, nav in another folder")
            << "Navigation/toc.ncx" << ncxXml(navPoint("Broken", "Content/a.xhtml"))
            << "Nav/Deep/nav.xhtml" << nav("<li><a href='../../Content/b.xhtml'>B</a></li>")
            << QStringList({"B > content/b.xhtml"});
        QTest::newRow("every NCX link broken, no nav")
            << "Navigation/toc.ncx" << ncxXml(navPoint("Broken", "Content/a.xhtml")) << ""
            << QByteArray() << spine;
        // The manifest lists gone.ncx, but this row writes no such file.
        QTest::newRow("NCX missing from the archive")
            << "gone.ncx" << QByteArray() << "" << QByteArray() << spine;
        // mailto and http links lead nowhere in the book.
        QTest::newRow("nav with only external links")
            << "" << QByteArray() << "nav.xhtml"
            << nav("<li><a href='http://example.invalid/a.xhtml'>Web</a></li>"
                   "<li><a href='mailto:a@example.invalid'>Mail</a></li>")
            << spine;
        // A heading whose only link is broken does not make the nav count.
        QTest::newRow("nav with headings only")
            << "" << QByteArray() << "nav.xhtml"
            << nav("<li><span>Part</span><ol><li><a href='gone.xhtml'>Gone</a></li></ol></li>")
            << spine;
    }
    void tocSources() {
        QFETCH(QString, ncxHref);
        QFETCH(QByteArray, ncx);
        QFETCH(QString, navHref);
        QFETCH(QByteArray, nav);
        QFETCH(QStringList, tree);
        QByteArray manifest = "<item id=\"a\" href=\"Content/a.xhtml\" "
                              "media-type=\"application/xhtml+xml\"/>"
                              "<item id=\"b\" href=\"Content/b.xhtml\" "
                              "media-type=\"application/xhtml+xml\"/>";
        // The NCX item is listed only when the row gives a path for it.
        if (!ncxHref.isEmpty())
            manifest += "<item id=\"ncx\" href=\"" + ncxHref.toUtf8() +
                        "\" media-type=\"application/x-dtbncx+xml\"/>";
        if (!navHref.isEmpty())
            manifest += "<item id=\"nav\" href=\"" + navHref.toUtf8() +
                        "\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
        EpubWriter w =
            bookWith(opfXml(Dc, manifest, "<itemref idref=\"a\"/><itemref idref=\"b\"/>"));
        w.add("OEBPS/Content/a.xhtml",
              xhtml("<p>a</p>").replace("<title>t</title>", "<title>Title A</title>"))
            .add("OEBPS/Content/b.xhtml",
                 xhtml("<p id='part'>b</p>").replace("<title>t</title>", "<title>Title B</title>"));
        // cleanPath folds "OEBPS/../toc.ncx" to "toc.ncx", so the file lands where the manifest's
        // href resolves.
        if (!ncx.isEmpty())
            w.add(QDir::cleanPath("OEBPS/" + ncxHref), ncx);
        if (!nav.isEmpty())
            w.add("OEBPS/" + navHref, nav);
        BookFolder folder;
        auto o = open(folder, w);
        QCOMPARE(o.result, OpenResult::Opened);
        QStringList shown;
        // Recursive, indenting two spaces per level and printing "-" for a node without an entry.
        std::function<void(const TocNode&, int)> show = [&](const TocNode& node, int level) {
            shown << QString(level * 2, u' ') + node.text + " > " +
                         (node.entry ? node.entry->href : QString("-"));
            for (const auto& child : node.children)
                show(*child, level + 1);
        };
        for (const auto& root : o.book->toc().roots())
            show(*root, 0);
        QCOMPARE(shown, tree);
    }

    // A container that names no package document, and a package document without a manifest
    // or without any source of reading order, are books of unknown format; each says why.
    void unknownFormat_data() {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<QByteArray>("opf");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("message");
        const QString noPackage =
            "The container document \"META-INF/container.xml\" names no package document.";
        QTest::newRow("no rootfile")
            << QByteArray("<container><rootfiles/></container>") << QByteArray() << 0 << noPackage;
        QTest::newRow("empty full-path")
            << QByteArray("<container><rootfiles><rootfile full-path=''/></rootfiles></container>")
            << QByteArray() << 0 << noPackage;
        // The manifest element is cut out of the package.
        QTest::newRow("no manifest")
            << QByteArray() << opfXml(Dc, "", "").replace("<manifest></manifest>", "") << 0
            << "Unknown ebook format. The package document \"OEBPS/content.opf\" has no manifest.";
        // The spine argument is a null array rather than "", and the one manifest item still
        // becomes an entry.
        QTest::newRow("no NCX and no spine")
            << QByteArray() << opfXml(Dc, "<item id=\"a\" href=\"a.html\"/>", QByteArray()) << 1
            << "Unknown ebook format. The package document \"OEBPS/content.opf\" has neither a "
               "spine nor an NCX table of contents.";
    }
    void unknownFormat() {
        QFETCH(QByteArray, container);
        QFETCH(QByteArray, opf);
        QFETCH(int, entries);
        QFETCH(QString, message);
        BookFolder folder;
        EpubWriter w = bookWith(opf);
        if (!container.isNull())
            w.add("META-INF/container.xml", container);
        auto o = open(folder, w);
        // No Error here: openBook returns UnknownFormat and the book counts as open, yet its file
        // path stays empty.
        QCOMPARE(o.result, OpenResult::UnknownFormat);
        QCOMPARE(o.book->unknownFormatMessage(), message);
        QVERIFY(o.book->isOpen());
        QCOMPARE(int(o.book->entries().size()), entries);
        QCOMPARE(o.book->filePath(), QString());
    }

    // Every damaged book ends the open with one clear error that names the file and says what
    // is wrong with it. "%1" stands for the book's path.
    void damagedBooks_data() {
        // kind picks the archive built below, bookIsOpen is the book's state after the throw, and
        // message lists the parts the error must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("bookIsOpen");
        QTest::addColumn<QStringList>("message");
        QTest::newRow("missing file")
            << "missing" << false << QStringList({"Cannot open \"%1\": the file does not exist"});
        QTest::newRow("empty file")
            << "empty" << false << QStringList({"Cannot open \"%1\": the file is empty"});
        QTest::newRow("not a zip")
            << "text" << true << QStringList({"Cannot open \"%1\": it is not a ZIP archive"});
        QTest::newRow("a word processor's file, no container")
            << "no-container" << true
            << QStringList({"Cannot open \"%1\": it is not an EPUB book, as it has no "
                            "META-INF/container.xml"});
        QTest::newRow("missing package")
            << "no-package" << true
            << QStringList({"The package document \"OEBPS/content.opf\" that "
                            "META-INF/container.xml names is missing from the book"});
        QTest::newRow("malformed package")
            << "malformed" << true
            << QStringList(
                   {"The document \"OEBPS/content.opf\" is not well-formed XML: ", "(line 3)"});
        QTest::newRow("encrypted container")
            << "encrypted" << true
            << QStringList({"The entry \"META-INF/container.xml\" of \"%1\" is encrypted with a "
                            "password, so it cannot be read"});
        QTest::newRow("description with markup")
            << "text-node" << true
            << QStringList({"Element \"dc:description\" does not contain a single text node"});
        // A package document of 300 MiB of spaces.
        QTest::newRow("huge entry") << "bomb" << true << QStringList({"too large"});
    }
    void damagedBooks() {
        QFETCH(QString, kind);
        QFETCH(bool, bookIsOpen);
        QFETCH(QStringList, message);
        BookFolder folder;
        // For the "missing" kind this stays the path of a file that is never written.
        QString path = folder.path("book.epub");
        EpubWriter w;
        if (kind == "empty")
            path = folder.writeRaw({}, "book.epub");
        else if (kind == "text")
            path = folder.writeRaw("plain text", "book.epub");
        else if (kind == "no-container")
            path = folder.write(w.add("word/document.xml", "<document/>"));
        else if (kind == "no-package")
            path = folder.write(w.container("OEBPS/content.opf"));
        else if (kind == "malformed")
            path = folder.write(bookWith("<package>\n<manifest>\n</package>"));
        else if (kind == "encrypted")
            path = folder.write(
                w.addEncrypted("META-INF/container.xml", EpubWriter::containerXml("c.opf")));
        else if (kind == "text-node")
            path =
                folder.write(bookWith(opfXml("<dc:description><p>x</p></dc:description>", "", "")));
        else if (kind == "bomb")
            path = folder.write(w.container("OEBPS/content.opf")
                                    .add("OEBPS/content.opf", QByteArray(300 * 1024 * 1024, ' ')));
        Book book;
        try {
            book.openBook(path);
            // Reached only if openBook returned instead of throwing.
            QFAIL("the open should have failed");
        } catch (const Error& e) {
            // Each part, with %1 replaced by the book's path, must appear in the message.
            for (const QString& part : message)
                QVERIFY2(e.message().contains(part.arg(path)), qPrintable(e.message()));
        }
        // Only a missing or empty file leaves the book closed; the other damaged books end the
        // open with the book still open.
        QCOMPARE(book.isOpen(), bookIsOpen);
        // A failed open records no file path.
        QCOMPARE(book.filePath(), QString());
    }

    // Some archives list a name twice; they open, and the first entry of the name is read.
    void entryListedTwiceIsOpened() {
        BookFolder folder;
        const QByteArray opf =
            opfXml(Dc, "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                   "<itemref idref=\"a\"/>");
        EpubWriter w = bookWith(opf);
        // container.xmX has the same length as container.xml, so swapping the bytes below keeps
        // every name length and offset in the ZIP valid; the result lists container.xml twice, the
        // first naming OEBPS/content.opf and the second elsewhere.opf.
        w.add("OEBPS/a.xhtml", xhtml("<p>a</p>"))
            .add("META-INF/container.xmX", EpubWriter::containerXml("elsewhere.opf"));
        QFile written(folder.write(w, "written.epub"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString path = folder.writeRaw(
            written.readAll().replace("META-INF/container.xmX", "META-INF/container.xml"),
            "twice.epub");
        Book book;
        QCOMPARE(book.openBook(path), OpenResult::Opened);
        // The first entry is the one read, so the package is found under OEBPS/.
        QCOMPARE(book.docRoot(), QString("OEBPS/"));
        QCOMPARE(readingOrderUrls(book), QStringList({"epub://local/a.xhtml"}));
    }

    void secondOpenStartsAfresh() {
        BookFolder folder;
        const QByteArray opf = opfXml("<dc:title>First</dc:title><dc:publisher>P</dc:publisher>",
                                      NcxItem + "<item id=\"a\" href=\"a.html\"/>", "");
        Book book;
        // The first book has a publisher, an NCX and an anchor entry, all of which the second open
        // must drop.
        book.openBook(folder.write(bookWith(opf, ncxXml(navPoint("A", "a.html#x"))), "one.epub"));
        const QByteArray opf2 = opfXml("<dc:title>Second</dc:title>",
                                       "<item id=\"b\" href=\"b.html\" media-type=\"text/html\"/>",
                                       "<itemref idref=\"b\"/>");
        EpubWriter w2;
        w2.container("content.opf").add("content.opf", opf2).add("b.html", xhtml("<p>b</p>"));
        QCOMPARE(book.openBook(folder.write(w2, "two.epub")), OpenResult::Opened);
        QCOMPARE(hrefs(book), QString("b.html"));
        // The second book has no NCX; its spine fallback captions b.html with the title "t" that
        // xhtml() writes.
        QCOMPARE(captions(book.toc().roots()), QStringList({"t"}));
        QCOMPARE(book.docRoot(), QString());
        QCOMPARE(book.publisher(), QString());
        QCOMPARE(book.caption(), QString("Second - Pagolin"));
    }

    // Each entry says what it is; only manifest items carry the manifest's attributes, so a
    // guide cover or an anchor never lends a media type to the file it names.
    void entriesKeepTheirManifestAttributes() {
        BookFolder folder;
        const QByteArray opf = opfXml(
            Dc,
            NcxItem + "<item id=\"p\" href=\"p.pdf\" media-type=\"application/pdf\" fallback=\"x\" "
                      "properties=\"scripted\"/>"
                      "<item id=\"x\" href=\"x.html\" media-type=\"text/html\"/>",
            "<itemref idref=\"p\"/>", "<reference type=\"cover\" href=\"c.html\" title=\"C\"/>");
        EpubWriter w = bookWith(opf, ncxXml(navPoint("In x", "x.html#here")));
        auto o = open(folder, withDocuments(w, {"x.html", "c.html"}));
        const auto& entries = o.book->entries();
        // Five entries: the guide cover, the NCX item, p, x, and the anchor into x.
        QCOMPARE(entries.size(), size_t(5));
        QCOMPARE(o.book->guideCoverCount(), 1);
        QCOMPARE(entries[0]->kind, BookEntry::Kind::GuideCover);
        QCOMPARE(entries[0]->mediaType, QString());
        QCOMPARE(entries[1]->kind, BookEntry::Kind::ManifestItem);
        // p's media type, fallback and properties reach its entry as written.
        QCOMPARE(entries[2]->mediaType, QString("application/pdf"));
        QCOMPARE(entries[2]->fallback, QString("x"));
        QCOMPARE(entries[2]->properties, QString("scripted"));
        QCOMPARE(entries[4]->kind, BookEntry::Kind::Anchor);
        QCOMPARE(entries[4]->mediaType, QString());
        // The lookup ignores case, so "OEBPS/X.html" finds x.html's type; c.html, named only by
        // the guide, has none.
        QCOMPARE(o.book->mediaTypeOf("OEBPS/X.html"), QString("text/html"));
        QCOMPARE(o.book->mediaTypeOf("OEBPS/c.html"), QString());
        // The spine names only p, a PDF whose fallback is x, yet the reading order holds x.html
        // after the guide cover.
        QCOMPARE(readingOrderUrls(*o.book),
                 QStringList({"epub://local/c.html", "epub://local/x.html"}));
    }
};

QTEST_GUILESS_MAIN(OpenBookTest)
#include "test_openbook.moc"
