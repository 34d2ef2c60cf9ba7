#include "book/Book.h"
#include "book/ReaderText.h"
#include "book/XmlPath.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QTest>

// Documents that cost far more to read than their size suggests are refused with a message
// that names them and the limit; documents of real books stay readable.

namespace {

const QByteArray Opf = "http://www.idpf.org/2007/opf";

/// `count` copies of `part` inside a root element.
QByteArray repeatedIn(const QByteArray& part, int count) {
    return "<root xmlns='" + Opf + "'>" + part.repeated(count) + "</root>";
}

/// Elements nested `depth` deep.
QByteArray nested(int depth) {
    return QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
}

/// A document that declares entity `e` as `value` and uses it `uses` times in its text.
QByteArray usingEntity(const QByteArray& value, int uses) {
    return "<!DOCTYPE root [<!ENTITY e \"" + value + "\">]><root>" +
           QByteArray("&e;").repeated(uses) + "</root>";
}

/// `count` navigation points of an NCX, each with an id, an order and a label.
QByteArray navPoints(int count) {
    return QByteArray("<navPoint id='p' playOrder='1'><navLabel><text>Chapter</text></navLabel>"
                      "<content src='Text/chapter.xhtml#s'/></navPoint>")
        .repeated(count);
}

/// A package document of `count` chapters, as a book with that many has.
QByteArray manifestAndSpine(int count) {
    const auto [manifest, spine] = manyDocuments(count, "chapter", "Text/");
    return "<package xmlns='" + Opf + "'><manifest>" + manifest + "</manifest><spine>" + spine +
           "</spine></package>";
}

QString refusalOf(const QByteArray& document) {
    try {
        loadXmlDocument(document, "OEBPS/content.opf");
    } catch (const EXmlError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class XmlLimitsTest : public QObject {
    Q_OBJECT
private slots:
    // `refusal` is a part of the message, which always names the document; empty when the
    // document is read.
    void bookFiles_data() {
        const XmlLimits limits = XmlLimits::bookFile();
        const int maxDepth = limits.maxDepth;
        const QByteArray longValue(limits.maxValueLength + 1, 'v');
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("nested to the limit") << nested(maxDepth) << "";
        QTest::newRow("nested past the limit")
            << nested(maxDepth + 1) << QString("nested more than %1 deep").arg(maxDepth);
        QTest::newRow("nested a hundred thousand deep")
            << nested(100000) << QString("nested more than %1 deep").arg(maxDepth);

        QTest::newRow("short entity used often") << usingEntity("&#160;", 10000) << "";
        QTest::newRow("long entity used often")
            << usingEntity(QByteArray(4000, 'x'), 100000) << "its entity \"e\" has 4000 characters";
        // Each reference stays small, but together they would not.
        QTest::newRow("entities expanding entities")
            << QByteArray("<!DOCTYPE root [<!ENTITY d \"" + QByteArray(40, 'x') +
                          "\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\">]><root>" +
                          QByteArray("&e;").repeated(100000) + "</root>")
            << "entity expansion limit";
        // A default value of the document type is copied into every element that lacks it.
        QTest::newRow("attribute defaults")
            << QByteArray("<!DOCTYPE root [<!ATTLIST a b CDATA \"" + QByteArray(4000, 'x') +
                          "\">]><root>" + QByteArray("<a/>").repeated(100000) + "</root>")
            << "more than 224 MiB of memory";

        QTest::newRow("long namespace name")
            << QByteArray("<root xmlns:x='" + longValue + "'><x:a/></root>")
            << "namespace name of more than 65536 characters";
        // The name is copied into every element of that namespace.
        QTest::newRow("namespace name used often")
            << QByteArray("<root xmlns:x='" + QByteArray(60000, 'n') + "'>" +
                          QByteArray("<x:a/>").repeated(4000) + "</root>")
            << "more than 224 MiB of memory";
        QTest::newRow("long attribute value") << QByteArray("<root a='" + longValue + "'/>")
                                              << "attribute value of more than 65536 characters";
        QTest::newRow("many elements with attributes")
            << repeatedIn("<a b='1'/>", 100000) << "more than 224 MiB of memory";

        QTest::newRow("larger than a book file may be")
            << repeatedIn(QByteArray(1024, ' ') + "<a/>", 8 * 1024 + 1)
            << "is too large: it has 8422454 bytes, and at most 8388608 are read";

        // The largest books we know: thousands of chapters and a long table of contents.
        QTest::newRow("20,000 chapters") << manifestAndSpine(20000) << "";
        QTest::newRow("20,000 navigation points") << repeatedIn(navPoints(20000), 1) << "";
    }
    void bookFiles() {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const QString message = refusalOf(document);
        if (refusal.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            return;
        }
        QVERIFY2(message.contains(refusal), qPrintable(message));
        QVERIFY2(message.contains("\"OEBPS/content.opf\""), qPrintable(message));
    }

    // The package document is held while the NCX is read: both count against one limit.
    void documentsOfABookShareTheMemoryLimit() {
        const auto [manifest, spine] = manyDocuments(20000, "chapter", "Text/");
        BookFolder folder;
        EpubWriter w;
        w.container("OEBPS/content.opf")
            .add("OEBPS/content.opf", opfXml("<dc:title>Big</dc:title>",
                                             "<item id=\"ncx\" href=\"toc.ncx\" "
                                             "media-type=\"application/x-dtbncx+xml\"/>" +
                                                 manifest,
                                             spine))
            .add("OEBPS/toc.ncx", ncxXml(navPoints(20000)));
        Book book;
        try {
            book.openBook(folder.write(w));
            QFAIL("the NCX should have been refused");
        } catch (const EXmlError& e) {
            QVERIFY2(e.message().contains("\"OEBPS/toc.ncx\" is refused: reading it with the other "
                                          "documents of the book would take more than 224 MiB"),
                     qPrintable(e.message()));
        }
    }

    // A document that is not well-formed is told as such, with the parser's reason, also when
    // it would pass a limit after the fault.
    void faultsBeforeLimitsAreFaults() {
        const QString message = refusalOf("<root><a></b>" + nested(1000) + "</root>");
        QVERIFY2(message.contains("not well-formed"), qPrintable(message));
    }

    // Past a limit nothing can be said of a document's text: search finds nothing in it, as the
    // view shows it refused.
    void searchTextWithinLimits_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("read");
        const QByteArray body = "<p>" + QByteArray(1000, 'w') + "</p>";
        QTest::newRow("ordinary") << QByteArray("<html><body>" + body + "</body></html>") << true;
        QTest::newRow("long entity used often")
            << usingEntity(QByteArray(4000, 'x'), 100000) << false;
        QTest::newRow("deeply nested") << nested(100000) << false;
        QTest::newRow("larger than a content document may be")
            << QByteArray("<html><body>" + body.repeated(33 * 1024) + "</body></html>") << false;
    }
    void searchTextWithinLimits() {
        QFETCH(QByteArray, document);
        QFETCH(bool, read);
        ReaderText text;
        QCOMPARE(readReaderText(document, text), read);
    }
};

QTEST_GUILESS_MAIN(XmlLimitsTest)
#include "test_xml_limits.moc"
