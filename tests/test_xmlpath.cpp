/*
 * Tests the DOM lookup helpers on small documents parsed by loadXmlDocument. A path search walks a
 * child-node list one name per level and goes only into the first element that matches. Text
 * reading accepts only a lone text node. Attributes are matched by their exact written name.
 * Lookups that find nothing return a null node, while parse errors and content that is not a
 * single text node raise EXmlError.
 */
#include "book/XmlPath.h"
#include "util/Error.h"

#include <QTest>

namespace {

// Every document is named "test.xml", which malformedXmlGivesReasonAndLine expects to find in the
// error message.
QDomDocument parse(const QByteArray& xml) {
    return loadXmlDocument(xml, "test.xml");
}

} // namespace

class XmlPathTest : public QObject {
    Q_OBJECT
private slots:
    // The leading comment is skipped, and "container" finds "Container", so the element name is
    // matched without regard to case. An empty name, an empty path and an empty node list each
    // give a null node.
    void onePathStepIsFindChildNode() {
        const QDomDocument doc = parse("<!-- c --><Container a='1'/>");
        QCOMPARE(findNodePath(doc.childNodes(), {"container"}).nodeName(), QString("Container"));
        QVERIFY(findChildNode(doc.childNodes(), "").isNull());
        QVERIFY(findNodePath(doc.childNodes(), {}).isNull());
        QVERIFY(findNodePath(QDomNodeList(), {"container"}).isNull());
    }

    // The search goes down only through the first matching element at each level. The second
    // rootfile is never chosen, and "x" inside the second metadata element is not found.
    void firstMatchAtEachLevelOnly() {
        const QDomDocument doc = parse("<container><rootfiles>"
                                       "<rootfile full-path='first.opf'/>"
                                       "<rootfile full-path='second.opf'/>"
                                       "</rootfiles></container>");
        const QDomNode node =
            findNodePath(doc.childNodes(), {"container", "rootfiles", "rootfile"});
        QCOMPARE(attributeText(node, "full-path"), QString("first.opf"));

        const QDomDocument two = parse("<package><metadata/><metadata><x>found</x></metadata>"
                                       "</package>");
        QVERIFY(findNodePath(two.childNodes(), {"package", "metadata", "x"}).isNull());
    }

    // The prefix as written is part of the name, but its case is not. "dc:title" matches only
    // DC:TITLE, not the unprefixed title or x:title, even though all three share one namespace.
    // Likewise "package" does not match "opf:package".
    void namesKeepTheirPrefix() {
        const QDomDocument doc =
            parse("<package xmlns='http://www.idpf.org/2007/opf' "
                  "xmlns:dc='http://purl.org/dc/elements/1.1/'"
                  " xmlns:x='http://purl.org/dc/elements/1.1/'>"
                  "<metadata><title>plain</title><x:title>other prefix</x:title>"
                  "<DC:TITLE xmlns:DC='http://purl.org/dc/elements/1.1/'>caps</DC:TITLE>"
                  "</metadata></package>");
        QCOMPARE(nodePathText(doc.childNodes(), {"package", "metadata", "dc:title"}),
                 QString("caps"));
        const QDomDocument prefixed =
            parse("<opf:package xmlns:opf='http://www.idpf.org/2007/opf'><opf:manifest/>"
                  "</opf:package>");
        QVERIFY(findNodePath(prefixed.childNodes(), {"package", "manifest"}).isNull());
    }

    // Entities and CDATA come back decoded, while an empty element and whitespace-only text both
    // give an empty string.
    void nodeText_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("<r><dc:t xmlns:dc='d'>Title</dc:t></r>") << "Title";
        QTest::newRow("empty element") << QByteArray("<r><dc:t xmlns:dc='d'/></r>") << "";
        QTest::newRow("entity") << QByteArray(
                                       "<r><dc:t xmlns:dc='d'>A &amp; B &lt;C&gt;</dc:t></r>")
                                << "A & B <C>";
        QTest::newRow("cdata") << QByteArray(
                                      "<r><dc:t xmlns:dc='d'><![CDATA[<b>x</b>]]></dc:t></r>")
                               << "<b>x</b>";
        QTest::newRow("blank") << QByteArray("<r><dc:t xmlns:dc='d'>   </dc:t></r>") << "";
    }
    void nodeText() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, text);
        QCOMPARE(nodePathText(parse(xml).childNodes(), {"r", "dc:t"}), text);
    }

    // Element children, text mixed with elements and a lone comment all fail, and each gives the
    // same message naming the element.
    void textOfMixedContentFails_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("child elements") << QByteArray(
            "<r><dc:description xmlns:dc='d'><p>One</p><p>Two</p></dc:description></r>");
        QTest::newRow("text and element")
            << QByteArray("<r><dc:description xmlns:dc='d'>One <b>two</b></dc:description></r>");
        QTest::newRow("comment only")
            << QByteArray("<r><dc:description xmlns:dc='d'><!-- x --></dc:description></r>");
    }
    void textOfMixedContentFails() {
        QFETCH(QByteArray, xml);
        try {
            nodePathText(parse(xml).childNodes(), {"r", "dc:description"});
            QFAIL("reading the text should fail");
        } catch (const EXmlError& e) {
            QCOMPARE(e.message(),
                     QString("Element \"dc:description\" does not contain a single text node"));
        }
    }

    // The whitespace between the tags is not kept as text nodes, which leaves two items and the
    // comment.
    void whitespaceOnlyTextIsNoNode() {
        const QDomDocument doc = parse("<m>\n  <item/>\n  <!-- c -->\n  <item/>\n</m>");
        QCOMPARE(doc.documentElement().childNodes().count(), 3);
    }

    // The namespace URI matches despite the upper-case "HTTP" in the document, but the local name
    // must match exactly, so "NCX" fails. The prefix "n:" does not stop a match, and the
    // processing instruction before the root is skipped.
    void searchByNameAndNamespace() {
        const QDomDocument doc =
            parse("<?pi x?><ncx xmlns='HTTP://www.daisy.org/z3986/2005/ncx/'/>");
        QCOMPARE(findNodeByNameAndNamespace(doc.childNodes(), "ncx",
                                            "http://www.daisy.org/z3986/2005/ncx/")
                     .nodeName(),
                 QString("ncx"));
        QVERIFY(findNodeByNameAndNamespace(doc.childNodes(), "NCX",
                                           "http://www.daisy.org/z3986/2005/ncx/")
                    .isNull());
        const QDomDocument pre = parse("<n:ncx xmlns:n='http://www.daisy.org/z3986/2005/ncx/'/>");
        QVERIFY(!findNodeByNameAndNamespace(pre.childNodes(), "ncx",
                                            "http://www.daisy.org/z3986/2005/ncx/")
                     .isNull());
    }

    // Attribute names are case-sensitive: "href" misses "Href". A prefixed attribute is found by
    // its full written name.
    void attributesByExactName() {
        const QDomDocument doc = parse("<item id='a' Href='X.html' xmlns:o='o' o:role='r'/>");
        const QDomNode item = doc.documentElement();
        QCOMPARE(attributeText(item, "id"), QString("a"));
        QCOMPARE(attributeText(item, "href"), QString());
        QVERIFY(!hasAttribute(item, "href"));
        QVERIFY(hasAttribute(item, "Href"));
        QCOMPARE(attributeText(item, "o:role"), QString("r"));
    }

    // The message gives the document name and the line of the fault, here 2. An empty document
    // also throws.
    void malformedXmlGivesReasonAndLine() {
        try {
            parse("<a>\n<b></a>");
            QFAIL("parsing should fail");
        } catch (const EXmlError& e) {
            QVERIFY2(e.message().contains("test.xml"), qPrintable(e.message()));
            QVERIFY2(e.message().contains("line 2"), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(EXmlError, parse(""));
    }
};

QTEST_GUILESS_MAIN(XmlPathTest)
#include "test_xmlpath.moc"
