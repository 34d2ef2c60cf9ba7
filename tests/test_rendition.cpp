#include "book/Book.h"
#include "book/Pagination.h"
#include "book/Spreads.h"
#include "tests/TestBooks.h"

#include <QTest>

// How the package asks for its documents to be presented: flowing into pages or one page each at
// a size of their own, where such pages stand in a spread, and which way the pages turn.

namespace {

/// A package of three documents a, b and c with `metadata` and the spine's `attributes` and
/// itemref `properties` (one per document, empty for none).
QByteArray package(const QByteArray& metadata, const QByteArray& attributes,
                   const QList<QByteArray>& properties) {
    QByteArray manifest;
    QByteArray spine;
    const QList<QByteArray> ids = {"a", "b", "c"};
    // properties must hold one entry per id; a shorter list would be indexed out of range.
    for (int i = 0; i < ids.size(); ++i) {
        manifest += "<item id=\"" + ids[i] + "\" href=\"" + ids[i] +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine +=
            "<itemref idref=\"" + ids[i] + "\"" +
            (properties[i].isEmpty() ? QByteArray() : " properties=\"" + properties[i] + "\"") +
            "/>";
    }
    // Metadata goes inside <metadata>, and attributes follow "<spine" directly, so a non-empty
    // attributes value needs its own leading blank, as in the rows.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
           "unique-identifier=\"uid\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>R</dc:title>" +
           metadata + "</metadata>\n<manifest>" + manifest + "</manifest>\n<spine" + attributes +
           ">" + spine + "</spine>\n</package>\n";
}

// Writes the package at the archive root with a short page for each of a, b and c, and returns the
// path that folder.write gives.
QString write(BookFolder& folder, const QByteArray& opf) {
    EpubWriter w;
    w.container("content.opf").add("content.opf", opf);
    for (const char* name : {"a.xhtml", "b.xhtml", "c.xhtml"})
        w.add(name, xhtml("<p>text</p>"));
    return folder.write(w);
}

/// Each document as "F" (fixed) or "R" (reflowable) followed by its spread: "", "L", "R", "C".
QString shownAs(const Book& book) {
    QStringList out;
    for (const char* name : {"a.xhtml", "b.xhtml", "c.xhtml"}) {
        const DocumentRendition r = book.rendition().of(QStringLiteral("epub://local/") + name);
        const QString spread = r.spread == PageSpread::Left     ? "L"
                               : r.spread == PageSpread::Right  ? "R"
                               : r.spread == PageSpread::Center ? "C"
                                                                : "";
        // For example, a fixed page on the left gives "FL", and a reflowable page with no side
        // gives "R".
        out << (r.fixedLayout ? "F" : "R") + spread;
    }
    return out.join(u' ');
}

const QByteArray FixedBook = "<meta property=\"rendition:layout\">pre-paginated</meta>";

} // namespace

class RenditionTest : public QObject {
    Q_OBJECT
private slots:
    void presentation_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QByteArray>("spine");
        QTest::addColumn<QList<QByteArray>>("properties");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("progression");

        // none: no itemref carries properties.
        const QList<QByteArray> none = {{}, {}, {}};
        QTest::newRow("reflowable book") << QByteArray() << QByteArray() << none << "R R R"
                                         << "default";
        QTest::newRow("fixed book") << FixedBook << QByteArray() << none << "F F F"
                                    << "default";
        QTest::newRow("fixed book, blanks around the value")
            << QByteArray("<meta property=\"rendition:layout\"> pre-paginated </meta>")
            << QByteArray() << none << "F F F"
            << "default";
        QTest::newRow("explicitly reflowable book")
            << QByteArray("<meta property=\"rendition:layout\">reflowable</meta>") << QByteArray()
            << none << "R R R"
            << "default";
        // Item a's reflowable property wins over the fixed book. Item c stays fixed and takes its
        // left side from the unprefixed name.
        QTest::newRow("items override the book both ways")
            << FixedBook << QByteArray()
            << QList<QByteArray>{"rendition:layout-reflowable", {}, "page-spread-left"} << "R F FL"
            << "default";
        QTest::newRow("one fixed item in a reflowable book")
            << QByteArray() << QByteArray()
            << QList<QByteArray>{{},
                                 "rendition:layout-pre-paginated rendition:page-spread-right",
                                 {}}
            << "R FR R"
            << "default";
        QTest::newRow("spreads, new and old names")
            << FixedBook << QByteArray(" page-progression-direction=\"rtl\"")
            << QList<QByteArray>{"rendition:page-spread-right", "page-spread-left",
                                 "rendition:page-spread-center"}
            << "FR FL FC"
            << "rtl";
        // With rendition:spread set to none, every document is centred, even one that asks for the
        // left side and one that is reflowable.
        QTest::newRow("a book without spreads")
            << FixedBook + "<meta property=\"rendition:spread\">none</meta>" << QByteArray()
            << QList<QByteArray>{"rendition:page-spread-left", {}, "rendition:layout-reflowable"}
            << "FC FC RC"
            << "default";
        QTest::newRow("left to right said")
            << QByteArray() << QByteArray(" page-progression-direction=\"ltr\"") << none << "R R R"
            << "ltr";
        // An unknown direction falls back to the default.
        QTest::newRow("unknown direction")
            << QByteArray() << QByteArray(" page-progression-direction=\"sideways\"") << none
            << "R R R"
            << "default";
    }
    void presentation() {
        QFETCH(QByteArray, metadata);
        QFETCH(QByteArray, spine);
        QFETCH(QList<QByteArray>, properties);
        QFETCH(QString, expected);
        QFETCH(QString, progression);
        BookFolder folder;
        Book book;
        QCOMPARE(book.openBook(write(folder, package(metadata, spine, properties))),
                 OpenResult::Opened);
        QCOMPARE(shownAs(book), expected);
        QCOMPARE(Rendition::progressionName(book.rendition().progression()), progression);
        // hasFixedLayout holds exactly when some document is fixed.
        QCOMPARE(book.rendition().hasFixedLayout(), expected.contains(u'F'));
    }

    // A document is found whatever the escapes and letter case of its URL, and a spine item
    // that names no document does not shift the items after it.
    void documentsFoundByUrl() {
        BookFolder folder;
        EpubWriter w;
        // The css item in the spine names no document, yet the page after it still gets its
        // pre-paginated property.
        w.container("content.opf")
            .add("content.opf",
                 "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                 "version=\"3.0\"><metadata/><manifest>"
                 "<item id=\"css\" href=\"s.css\" media-type=\"text/css\"/>"
                 "<item id=\"p\" href=\"Page%20One.xhtml\" media-type=\"application/xhtml+xml\"/>"
                 "</manifest><spine><itemref idref=\"css\"/>"
                 "<itemref idref=\"p\" properties=\"rendition:layout-pre-paginated\"/></spine>"
                 "</package>")
            .add("s.css", "p {}")
            .add("Page One.xhtml", xhtml("<p>x</p>"));
        Book book;
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        // The match ignores letter case, %20 escaping and the #x fragment.
        QVERIFY(book.rendition().of(QStringLiteral("epub://local/page one.xhtml")).fixedLayout);
        QVERIFY(book.rendition().of(QStringLiteral("epub://local/PAGE%20ONE.xhtml#x")).fixedLayout);
        QCOMPARE(book.rendition().fixedDocuments().size(), 1);
        // A new book forgets it all.
        QCOMPARE(book.openBook(write(folder, package({}, {}, {{}, {}, {}}))), OpenResult::Opened);
        QVERIFY(!book.rendition().hasFixedLayout());
        QVERIFY(!book.rendition().of(QStringLiteral("epub://local/page one.xhtml")).fixedLayout);
    }

    void spreads_data() {
        // Rows give the side each page asks for, the direction, and the pages of each view with
        // "|" between views.
        QTest::addColumn<QString>("asked"); // one letter per page: A(uto) L R C
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("views"); // the pages of each view, "|" between views

        QTest::newRow("pairs from the left") << "AAAAA" << false << "01|23|4";
        QTest::newRow("left, right, then a centred page") << "LRC" << false << "01|2";
        QTest::newRow("a right page first stands alone") << "RAAA" << false << "0|12|3";
        QTest::newRow("a left page breaks an open spread") << "ALAR" << false << "0|12|3";
        QTest::newRow("centred between pairs") << "AACAA" << false << "01|2|34";
        QTest::newRow("right to left pairs from the right") << "AAAAA" << true << "01|23|4";
        QTest::newRow("right to left, a left page first stands alone") << "LAA" << true << "0|12";
        QTest::newRow("right to left, declared sides") << "RLRL" << true << "01|23";
        QTest::newRow("two right pages in a row") << "RR" << false << "0|1";
    }
    void spreads() {
        QFETCH(QString, asked);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, views);
        std::vector<PageSpread> spreads;
        for (QChar c : asked)
            spreads.push_back(c == u'L'   ? PageSpread::Left
                              : c == u'R' ? PageSpread::Right
                              : c == u'C' ? PageSpread::Center
                                          : PageSpread::Auto);
        // For each page, pairSpreads gives first, the index of the first page of its view, and
        // partner, the other page of its view or -1.
        const std::vector<SpreadPlace> places = pairSpreads(spreads, rightToLeft);
        QStringList shown;
        for (int i = 0; i < int(places.size()); ++i) {
            const SpreadPlace& p = places[size_t(i)];
            // Trace "RAAA" left to right: page 0 stands alone (first 0, partner -1), pages 1 and 2
            // pair (first 1, partners 2 and 1), and page 3 stands alone, giving "0|12|3".
            QCOMPARE(p.first, p.partner >= 0 ? std::min(i, p.partner) : i);
            // Only a view's first page adds the view to shown, so each view appears once.
            if (p.first != i)
                continue;
            shown << QString::number(i) + (p.partner >= 0 ? QString::number(p.partner) : "");
        }
        QCOMPARE(shown.join(u'|'), views);
    }

    // Which half each page of a spread takes, both ways the pages can turn.
    void spreadSides() {
        // Left to right, pages without a declared side alternate Left, Right, Left; right to left,
        // they start with Right.
        const std::vector<PageSpread> autos(3, PageSpread::Auto);
        const auto ltr = pairSpreads(autos, false);
        QCOMPARE(ltr[0].side, PageSpread::Left);
        QCOMPARE(ltr[1].side, PageSpread::Right);
        QCOMPARE(ltr[2].side, PageSpread::Left);
        const auto rtl = pairSpreads(autos, true);
        QCOMPARE(rtl[0].side, PageSpread::Right);
        QCOMPARE(rtl[1].side, PageSpread::Left);
        QCOMPARE(rtl[2].side, PageSpread::Right);
        // A centred page takes the centre and has no partner.
        const auto centred = pairSpreads({PageSpread::Center}, false);
        QCOMPARE(centred[0].side, PageSpread::Center);
        QCOMPARE(centred[0].partner, -1);
    }
};

QTEST_GUILESS_MAIN(RenditionTest)
#include "test_rendition.moc"
