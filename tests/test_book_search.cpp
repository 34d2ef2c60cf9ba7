/*
 * Tests the reader's text taken from an XHTML document, query matching over that text, the context
 * shown around a match, a whole-book search, and the page table that maps text places to pages.
 * Helpers build single documents with xhtml, or a four-document book with a table of contents.
 * OpenSearch pairs a Book with a BookSearch over it: run starts a search and waits for finished,
 * and hits formats each hit as document, place, chapter caption and found text. A place counts
 * non-blank characters; search hits and the page table both use places.
 */
#include "book/Book.h"
#include "book/BookSearch.h"
#include "book/PageTable.h"
#include "book/ReaderText.h"
#include "book/TextQuery.h"
#include "tests/TestBooks.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Reads body, wrapped by xhtml, into a ReaderText and gives places to the listed anchor names. If
// the document cannot be read this only warns, and the test then fails on its comparisons.
ReaderText readText(const QByteArray& body, const QSet<QString>& anchors = {}) {
    ReaderText text;
    if (!readReaderText(xhtml(body), text, anchors))
        qWarning("the test document cannot be read");
    return text;
}

/// What `query` finds in a document of `body`, each hit as the text it covers.
QStringList found(const QByteArray& body, const QString& query, SearchOptions options = {}) {
    const ReaderText text = readText(body);
    QStringList hits;
    for (const TextMatch& match : TextQuery(query, options).findIn(text))
        hits << text.text.mid(match.start, match.end - match.start);
    return hits;
}

QByteArray chapterFile(const QByteArray& body) {
    return xhtml(body);
}

/// A book of the documents a, b, c (in the reading order) and note (outside it, but in the
/// table of contents), with entries for a, a section of a, and c.
QString searchBook(BookFolder& folder, const QByteArray& a, const QByteArray& b,
                   const QByteArray& c, const QByteArray& note) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Search</dc:title>",
                    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                    "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"n\" href=\"note.xhtml\" media-type=\"application/xhtml+xml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>"))
        .add("toc.ncx", ncxXml(navPoint("One", "a.xhtml", navPoint("One, later", "a.xhtml#later")) +
                               navPoint("Three", "c.xhtml") + navPoint("Notes", "note.xhtml")))
        .add("a.xhtml", chapterFile(a))
        .add("b.xhtml", chapterFile(b))
        .add("c.xhtml", chapterFile(c))
        .add("note.xhtml", chapterFile(note));
    return folder.write(w);
}

// book is declared first, so it exists before search is constructed on it.
struct OpenSearch {
    Book book;
    BookSearch search{book};

    explicit OpenSearch(const QString& path) { book.openBook(path); }
    /// Searches the whole book for `text`, from the document `first` on, and waits.
    void run(const QString& text, SearchOptions options = {}, int first = 0) {
        QSignalSpy finished(&search, &BookSearch::finished);
        search.start(TextQuery(text, options), first);
        // If start already finished the search, no further finished signal will come, so the wait
        // is made only while it is still running.
        if (search.isRunning())
            QVERIFY(finished.wait(10000));
    }
    /// Each hit as "document:place chapter [found]".
    QStringList hits() const {
        QStringList out;
        for (const BookHit& hit : search.hits())
            out << QStringLiteral("%1:%2 %3 [%4]")
                       .arg(search.documents()[size_t(hit.document)].fileName)
                       .arg(hit.place)
                       .arg(search.chapterCaption(hit), search.foundTextOf(hit));
        return out;
    }
};

} // namespace

class BookSearchTest : public QObject {
    Q_OBJECT
private slots:
    // The reader's text is the body's, as it shows: blocks apart, inline markup joined.
    void readerText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // Paragraphs join with one blank, and a line break also becomes a blank.
        QTest::newRow("blocks apart") << QByteArray("<p>end</p><p>start</p>") << "end start";
        QTest::newRow("line break") << QByteArray("<p>one<br/>two</p>") << "one two";
        QTest::newRow("inline joined")
            << QByteArray("<p>whale<i>ship</i> and <b>sea</b></p>") << "whaleship and sea";
        QTest::newRow("blanks made one")
            << QByteArray("<p>  wide \n\t  apart  </p>") << "wide apart";
        // The no-break space survives the collapsing that turns runs of spaces, newlines and tabs
        // into one blank.
        QTest::newRow("no-break space kept")
            << QByteArray("<p>a&#160;b</p>") << QString::fromUtf8("a\u00a0b");
        QTest::newRow("scripts, styles and templates left out")
            << QByteArray("<p>seen</p><script>hidden()</script><style>p{}</style>"
                          "<template><p>later</p></template>")
            << "seen";
        QTest::newRow("entities and character data")
            << QByteArray("<p>&amp; &#x41;<![CDATA[<raw>]]></p>") << "& A<raw>";
        // The rt annotation stays in the reader's text, though matching passes over it (see the
        // ruby row of matching_data).
        QTest::newRow("ruby annotations kept in the text")
            << QByteArray("<p><ruby>\xe6\xbc\xa2<rt>kan</rt></ruby></p>")
            << QString::fromUtf8("漢kan");
    }
    void readerText() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(readText(body).text, text);
    }

    void readerTextOfDocumentsThatCannotBeRead() {
        ReaderText text;
        // XML defines no nbsp entity, so this document fails to read, as does the unclosed one.
        QVERIFY(!readReaderText("<html><body><p>a &nbsp; b</p></body></html>", text));
        QVERIFY(!readReaderText("<html><body><p>unclosed", text));
        // An empty body still reads, and the title's blanks are trimmed and collapsed.
        QVERIFY(readReaderText("<html><head><title> A  title </title></head><body/></html>", text));
        QCOMPARE(text.title, QString("A title"));
        QCOMPARE(text.text, QString());
    }

    // A place counts the characters that are not blanks; anchors get the place of their text.
    void places() {
        const ReaderText text =
            readText("<p>ab  cd</p><p id='x'>e\xf0\x9d\x90\x80 f</p><p name='y'>g</p>",
                     {"x", "y", "missing"});
        // The double blank in ab  cd becomes one, and the paragraphs join with one blank.
        QCOMPARE(text.text, QString::fromUtf8("ab cd e𝐀 f g"));
        QCOMPARE(text.placeAt(0), 0);
        QCOMPARE(text.placeAt(3), 2);                     // "c", after "ab" and a blank
        QCOMPARE(text.placeAt(6), 4);                     // "e"
        QCOMPARE(text.placeAt(int(text.text.size())), 9); // a surrogate pair counts two
        // x is on the second paragraph, after a, b, c and d, so its place is 4. y, given by a name
        // attribute, is on g, after e, the two units of the pair and f: 4 + 4 = 8.
        QCOMPARE(text.anchors.value("x"), 4);
        QCOMPARE(text.anchors.value("y"), 8);
        QVERIFY(!text.anchors.contains("missing"));
        // The index of places over long texts agrees with counting one by one.
        const ReaderText longText =
            readText(QByteArray("<p>") + QByteArray("ab ").repeated(400) + "</p>");
        // Each repetition of ab and a blank holds two non-blanks in three characters, so offset
        // 900 falls after 300 repetitions, at place 600.
        QCOMPARE(longText.placeAt(3 * 300), 2 * 300);
    }

    void matching_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<QStringList>("hits");
        const QByteArray whale = "<p>The Whale, the whaleship and WHALES.</p>";
        // Without match case, every case form hits, including WHALE inside WHALES.
        QTest::newRow("any case") << whale << "whale" << false << false
                                  << QStringList{"Whale", "whale", "WHALE"};
        QTest::newRow("match case") << whale << "whale" << true << false << QStringList{"whale"};
        // Whole words drops whaleship and WHALES; a comma right after Whale still ends the word.
        QTest::newRow("whole words") << whale << "whale" << false << true << QStringList{"Whale"};
        QTest::newRow("across an element")
            << QByteArray("<p>a whale<i>ship</i> sails</p>") << "whaleship" << false << false
            << QStringList{"whaleship"};
        QTest::newRow("across blocks") << QByteArray("<p>the end</p><p>begins</p>") << "end begins"
                                       << false << false << QStringList{"end begins"};
        // Without match case, accents are set aside, whether precomposed or written with a
        // combining mark. The found text keeps the mark it covers.
        QTest::newRow("accents set aside")
            << QByteArray("<p>Café, cafe, CAFÉ, cafe\xcc\x81</p>") << "cafe" << false << false
            << QStringList{"Café", "cafe", "CAFÉ", QString::fromUtf8("cafe\u0301")};
        QTest::newRow("accents typed")
            << QByteArray("<p>CAFÉ au lait</p>") << "café" << false << false << QStringList{"CAFÉ"};
        // Match case also holds accents to what was typed, so Café is not found.
        QTest::newRow("accents matched with the case")
            << QByteArray("<p>Café, cafe</p>") << "cafe" << true << false << QStringList{"cafe"};
        // A typed straight apostrophe finds the typographic one in the text.
        QTest::newRow("typographic apostrophe")
            << QByteArray("<p>don\xe2\x80\x99t stop</p>") << "don't" << false << false
            << QStringList{QString::fromUtf8("don’t")};
        // A typed space finds a no-break space.
        QTest::newRow("any blank")
            << QByteArray("<p>white&#160;whale</p>") << "white whale" << false << false
            << QStringList{QString::fromUtf8("white\u00a0whale")};
        // A soft hyphen inside a word is passed over, and the found text still contains it.
        QTest::newRow("soft hyphen") << QByteArray("<p>sea&#173;man</p>") << "seaman" << false
                                     << false << QStringList{QString::fromUtf8("sea\u00adman")};
        // The query typed without vowel points finds the word written with them.
        QTest::newRow("Arabic without its vowel points")
            << QByteArray("<p>\xd9\x83\xd9\x8e\xd8\xaa\xd9\x8e\xd8\xa8\xd9\x8e</p>")
            << QString::fromUtf8("كتب") << false << false << QStringList{QString::fromUtf8("كَتَبَ")};
        // Unlike accents, the voicing mark is not set aside, so only one kana is found.
        QTest::newRow("Japanese voiced kana differ")
            << QByteArray("<p>\xe3\x81\x8b\xe3\x81\x8c</p>") << QString::fromUtf8("が") << false
            << false << QStringList{QString::fromUtf8("が")};
        // Whole words still finds a character inside a line of Japanese with no blanks in it.
        QTest::newRow("Japanese within a line, whole words")
            << QByteArray("<p>\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab</p>")
            << QString::fromUtf8("猫") << false << true << QStringList{QString::fromUtf8("猫")};
        // The query is found once, as the syllable standing alone, and not inside the other
        // syllable.
        QTest::newRow("a Hangul syllable is never part of another")
            << QByteArray("<p>\xea\xb0\x81 \xea\xb0\x80</p>") << QString::fromUtf8("가") << false
            << false << QStringList{QString::fromUtf8("가")};
        // Annotations are skipped while matching, so the query spans them. The found text runs
        // from the first character to the last, with the annotation between.
        QTest::newRow("ruby annotations passed over")
            << QByteArray("<p><ruby>\xe6\xbc\xa2<rt>\xe3\x81\x8b\xe3\x82\x93</rt>"
                          "\xe5\xad\x97<rt>\xe3\x81\x98</rt></ruby></p>")
            << QString::fromUtf8("漢字") << false << false
            << QStringList{QString::fromUtf8("漢かん字")};
        // Matching goes on after the end of each hit, so aaaa gives two hits of aa, not three.
        QTest::newRow("no overlaps")
            << QByteArray("<p>aaaa</p>") << "aa" << false << false << QStringList{"aa", "aa"};
        QTest::newRow("only blanks") << whale << "   " << false << false << QStringList{};
        // Runs of blanks inside a query become one and blanks around it are trimmed; a query of
        // blanks alone finds nothing.
        QTest::newRow("blanks inside made one")
            << whale << " the  whale, " << false << false << QStringList{"The Whale,"};
        QTest::newRow("blanks around trimmed")
            << whale << "  whaleship " << false << false << QStringList{"whaleship"};
    }
    void matching() {
        QFETCH(QByteArray, body);
        QFETCH(QString, query);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWords);
        QFETCH(QStringList, hits);
        // The two booleans fill SearchOptions in order: match case, then whole words.
        QCOMPARE(found(body, query, {matchCase, wholeWords}), hits);
    }

    void contextIsCutAtBlanks() {
        const ReaderText text = readText(
            "<p>one two three four five six seven eight needle nine ten eleven twelve</p>");
        const std::vector<TextMatch> matches = TextQuery("needle", {}).findIn(text);
        QCOMPARE(matches.size(), size_t(1));
        int foundAt = 0;
        // A width of 12 on each side, cut back to a blank: seven eight and its blank are exactly
        // 12 characters before the hit. After it, a blank, nine and ten fit, and eleven would pass
        // 12. foundAt is where the hit starts in the returned context.
        const QString context = matchContext(text.text, matches.front(), 12, foundAt);
        QCOMPARE(context, QString("… seven eight needle nine ten …"));
        QCOMPARE(context.mid(foundAt, 6), QString("needle"));
        // Text without blanks is cut where the width ends.
        const ReaderText japanese =
            readText(QString("<p>%1猫%1</p>").arg(QString(30, u'字')).toUtf8());
        const std::vector<TextMatch> cat = TextQuery(QString::fromUtf8("猫"), {}).findIn(japanese);
        // With no blank to cut at, five characters are taken on each side, and the ellipses are
        // still set off by blanks.
        QCOMPARE(matchContext(japanese.text, cat.front(), 5, foundAt),
                 QString::fromUtf8("… 字字字字字猫字字字字字 …"));
    }

    // Hits come in reading order with the entry of the contents they fall under, whichever
    // document the search starts with; a document outside the reading order comes last.
    void hitsInReadingOrderWithTheirChapters() {
        BookFolder folder;
        OpenSearch s(searchBook(folder, "<p>needle</p><p id='later'>a needle</p>",
                                "<p>needle in b</p>", "<p>no hit</p>", "<p>needle noted</p>"));
        // The second needle of a.xhtml follows six letters of needle and the a, so its place is 7.
        // b.xhtml's hit falls under One, later, the last entry before it. The note, outside the
        // reading order, comes last.
        const QStringList expected = {"a.xhtml:0 One [needle]", "a.xhtml:7 One, later [needle]",
                                      "b.xhtml:0 One, later [needle]",
                                      "note.xhtml:0 Notes [needle]"};
        // Starting at documents 0, 1 and 3 gives the same list, so hits are ordered by the book,
        // not by the order they were found in. The upper-case query matches because match case is
        // off.
        for (int first : {0, 1, 3}) {
            s.run("NEEDLE", {}, first);
            QCOMPARE(s.hits(), expected);
            QVERIFY(s.search.isComplete());
        }
        // documents() holds the three reading-order documents, then note.xhtml. Only those in the
        // reading order are paged.
        QCOMPARE(s.search.documents().size(), size_t(4));
        QVERIFY(s.search.documents()[2].paged);
        QVERIFY(!s.search.documents()[3].paged);
        const BookHit& later = s.search.hits()[1];
        // A hit's chapter indexes chapters(), whose entry is the Book's index of the nested
        // table-of-contents entry.
        QCOMPARE(s.search.chapters()[size_t(later.chapter)].entry,
                 s.book.indexOf(s.book.toc().roots()[0]->children[0]->entry));
    }

    // Beyond the text the search keeps, each document is read again for every search, and the
    // words around its hits are kept with them.
    void textNotKept() {
        BookFolder folder;
        OpenSearch s(searchBook(folder, "<p>one needle here</p>", "<p>two</p>",
                                "<p>three needle</p>", "<p>none</p>"));
        s.search.setMaxKeptCharacters(15); // the text of a.xhtml only
        for (int time = 0; time < 2; ++time) {
            // The search runs twice, so the second time must read c.xhtml again and still give the
            // same hits and context.
            s.run("needle");
            // The entry whose anchor a.xhtml lacks leads to its start.
            QCOMPARE(s.hits(),
                     QStringList({"a.xhtml:3 One, later [needle]", "c.xhtml:5 Three [needle]"}));
            int foundAt = 0;
            // The context of c.xhtml's hit comes back though its text was not kept. foundAt is 6,
            // where needle starts after three and a blank.
            QCOMPARE(s.search.contextOf(s.search.hits()[1], foundAt), QString("three needle"));
            QCOMPARE(foundAt, 6);
            // a.xhtml's text is kept, so its hit stores no words; c.xhtml's is not, so its hit
            // carries its own.
            QVERIFY(s.search.hits()[0].context.isEmpty());
            QVERIFY(!s.search.hits()[1].context.isEmpty());
        }
    }

    void documentTitleWhereNoChapterComesBefore() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>One</dc:title>",
                        "<item id=\"c\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                        "<itemref idref=\"c\"/><itemref idref=\"a\"/>"))
            .add("cover.xhtml",
                 "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>The Cover</title></head>"
                 "<body><p>a needle on the cover</p></body></html>")
            .add("a.xhtml", xhtml("<p>needle</p>"));
        OpenSearch s(folder.write(w));
        s.run("needle");
        QCOMPARE(s.search.hits().size(), size_t(2));
        QCOMPARE(s.search.chapterCaption(s.search.hits()[0]), QString("The Cover"));
    }

    void bookOfOneDocument() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>One</dc:title>",
                        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                        "<itemref idref=\"a\"/>"))
            .add("a.xhtml", xhtml("<p>needle and needle</p>"));
        OpenSearch s(folder.write(w));
        s.run("needle");
        QCOMPARE(s.search.hits().size(), size_t(2));
        // Going on after the last hit comes round to the first.
        const BookSearch::Next next = s.search.next({0, 9}, false, true);
        QVERIFY(next.known);
        QCOMPARE(next.hit, 0);
        QVERIFY(next.wrapped);
    }

    // From a place, forward and back, round the book once; nothing is known before the
    // documents in between are searched.
    void nextHitFromAPlace() {
        BookFolder folder;
        OpenSearch s(searchBook(folder, "<p>needle x needle</p>", "<p>none</p>", "<p>needle</p>",
                                "<p>nothing</p>"));
        s.search.start(TextQuery("needle", {}));
        // Asked right after start, before finished, next reports nothing known.
        QVERIFY(!s.search.next({0, 0}, true, true).known);
        QSignalSpy finished(&s.search, &BookSearch::finished);
        QVERIFY(finished.wait(10000));
        struct Case {
            BookPlace from;
            bool inclusive;
            bool forward;
            int hit;
            bool wrapped;
        };
        // Hit 0 is at document 0, place 0. Hit 1 is at document 0, place 7 (needle, then x). Hit 2
        // is at document 2, place 0. So forward from {0, 7}, not inclusive, skips document 1 and
        // lands on hit 2.
        const Case cases[] = {
            {{0, 0}, true, true, 0, false},  // at the place itself
            {{0, 0}, false, true, 1, false}, // after it
            {{0, 7}, false, true, 2, false}, // over a document without hits
            {{2, 0}, false, true, 0, true},  // round to the start
            {{1, 0}, true, false, 1, false}, // back
            {{0, 7}, true, false, 1, false}, // back, at the place itself
            {{0, 0}, false, false, 2, true}, // round to the end
        };
        for (const Case& c : cases) {
            const BookSearch::Next next = s.search.next(c.from, c.inclusive, c.forward);
            QVERIFY(next.known);
            QCOMPARE(next.hit, c.hit);
            QCOMPARE(next.wrapped, c.wrapped);
        }
        s.run("haystack");
        // A finished search without hits still answers: known, with hit -1.
        const BookSearch::Next none = s.search.next({1, 0}, true, true);
        QVERIFY(none.known);
        QCOMPARE(none.hit, -1);
    }

    // A hit is on the last page whose text starts at or before it.
    void pageOfAPlace() {
        PageTable table;
        // Each call gives a URL, a page count, a third argument of 100 that this test never
        // varies, and the first place of each page. a.xhtml takes pages 1 and 2, b.xhtml pages 3
        // to 5, and c.xhtml pages 6 and 7.
        table.appendDocument("epub://local/a.xhtml", 2, 100, {0, 50});
        table.appendDocument("epub://local/b.xhtml", 3, 100, {0, 0, 40});
        table.appendDocument("epub://local/c.xhtml", 2, 100); // places not known
        QCOMPARE(table.pageOfPlace("epub://local/a.xhtml", 0), 1);
        QCOMPARE(table.pageOfPlace("epub://local/a.xhtml", 49), 1);
        QCOMPARE(table.pageOfPlace("epub://local/a.xhtml", 50), 2);
        // A place past the last page's start stays on that last page.
        QCOMPARE(table.pageOfPlace("epub://local/a.xhtml", 5000), 2);
        // A page without text (a picture) holds none of it.
        QCOMPARE(table.pageOfPlace("epub://local/b.xhtml", 0), 4);
        QCOMPARE(table.pageOfPlace("epub://local/b.xhtml", 40), 5);
        // 0 answers both a document whose places are not known yet and one the table does not
        // hold.
        QCOMPARE(table.pageOfPlace("epub://local/c.xhtml", 10), 0);
        QCOMPARE(table.pageOfPlace("epub://local/d.xhtml", 10), 0);
        // Places told later; only as many as the document has pages, and growing.
        QVERIFY(!table.setTextPlaces("epub://local/c.xhtml", {0}));
        QVERIFY(!table.setTextPlaces("epub://local/c.xhtml", {0, 20, 10}));
        QVERIFY(!table.setTextPlaces("epub://local/c.xhtml", {10, 5}));
        QVERIFY(table.setTextPlaces("epub://local/c.xhtml", {0, 9}));
        // With starts 0 and 9, place 10 is on c.xhtml's second page: page 7 of the book, after a's
        // two pages and b's three.
        QCOMPARE(table.pageOfPlace("epub://local/c.xhtml", 10), 7);
    }
};

QTEST_GUILESS_MAIN(BookSearchTest)
#include "test_book_search.moc"
