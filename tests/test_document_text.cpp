/*
 * Tests two readers of a chapter's XHTML bytes. isMadeByScripts flags a document that has a script
 * and whose body would show nothing without it, and documentTitle takes the text of the head's
 * title. Each data row is either wrapped in a full document or given as one. The expected answers
 * cover hidden content, pictures, malformed markup and entity expansion.
 */
#include "book/DocumentText.h"
#include "book/ScriptedDocument.h"

#include <QTest>

class DocumentTextTest : public QObject {
    Q_OBJECT
private slots:
    // A document is made by scripts when it has one and its body shows nothing without it.
    void madeByScripts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("scripted");
        // Inserted into the head only for rows that need a script somewhere other than the body.
        const QByteArray script = "<script src='app.js'/>";
        // A body holding nothing but a script counts even with no script in the head.
        QTest::newRow("body is one script")
            << QByteArray("<script>go()</script>") << QByteArray() << true;
        // Blanks and an empty span show nothing, so the div is only a frame for the script to
        // fill.
        QTest::newRow("empty frame for the script")
            << QByteArray("<div id='app'>\n  <span/>\n</div>") << script << true;
        QTest::newRow("styles and templates hide their text")
            << QByteArray("<style>p{}</style><template><p>later</p></template>") << script << true;
        QTest::newRow("text") << QByteArray("<div><p>Once</p></div>") << script << false;
        QTest::newRow("text after the script")
            << QByteArray("<script>go()</script><p>Once</p>") << QByteArray() << false;
        // Text inside noscript counts as shown, so the document is not judged to be made by
        // scripts.
        QTest::newRow("no-script text shows")
            << QByteArray("<noscript>Turn scripts on</noscript>") << script << false;
        // A picture counts as content even with an empty alt text.
        QTest::newRow("picture") << QByteArray("<div><img src='a.png' alt=''/></div>") << script
                                 << false;
        QTest::newRow("drawing") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")
                                 << script << false;
        // With no script at all, an empty body is not made by scripts.
        QTest::newRow("no script, empty body") << QByteArray() << QByteArray() << false;
        // A non-breaking space counts as text although it is white space.
        QTest::newRow("non-breaking space is text")
            << QByteArray("<p>&#160;</p>") << script << false;
    }
    void madeByScripts() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, head);
        QFETCH(bool, scripted);
        const QByteArray document = "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T"
                                    "</title>" +
                                    head + "</head><body>" + body + "</body></html>";
        QCOMPARE(isMadeByScripts(document), scripted);
    }

    void notWellFormedIsNotJudged() {
        // The unclosed div makes the markup ill-formed, and such input is answered false rather
        // than judged.
        QVERIFY(!isMadeByScripts("<html><body><script>go()</script><div></body>"));
    }

    void titles_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("title");
        // White space inside the title collapses and its ends are trimmed, giving "A title".
        QTest::newRow("title") << QByteArray("<html><head><title> A\n  title </title></head>"
                                             "<body/></html>")
                               << "A title";
        QTest::newRow("entity") << QByteArray("<html><head><title>A &amp; B</title></head></html>")
                                << "A & B";
        QTest::newRow("empty title") << QByteArray("<html><head><title/></head></html>") << "";
        // Only a title inside the head counts.
        QTest::newRow("title in the body is no title")
            << QByteArray("<html><head/><body><title>No</title></body></html>") << "";
        // The document breaks off after the title, which is still found.
        QTest::newRow("only the start of a long document")
            << QByteArray("<html><head><title>Start</title><meta charset='utf-8'/>") << "Start";
        // The unclosed br makes the markup not XML, and the answer is empty.
        QTest::newRow("markup that is not XML")
            << QByteArray("<html><head><title>Soup<br></head></html>") << "";
        QTest::newRow("declared entity")
            << QByteArray("<!DOCTYPE html [<!ENTITY t \"The title\">]><html><head><title>&t;"
                          "</title></head></html>")
            << "The title";
        // The start of a document could otherwise expand to a hundred million characters.
        QTest::newRow("entity expanding far beyond a title")
            << QByteArray("<!DOCTYPE html [<!ENTITY t \"" + QByteArray(4000, 'x') +
                          "\">]><html><head><title>" + QByteArray("&t;").repeated(16000) +
                          "</title></head></html>")
            << "";
    }
    void titles() {
        QFETCH(QByteArray, document);
        QFETCH(QString, title);
        QCOMPARE(documentTitle(document), title);
    }
};

QTEST_GUILESS_MAIN(DocumentTextTest)
#include "test_document_text.moc"
