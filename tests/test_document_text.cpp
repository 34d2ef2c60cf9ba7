#include "book/DocumentText.h"

#include <QTest>

class DocumentTextTest : public QObject {
    Q_OBJECT
private slots:
    void mayContain_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("may");
        const QByteArray doc = "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>The "
                               "<b>Nee</b>dle&#160;in\n   a <i>hay</i>stack &amp; more</p>"
                               "</body></html>";
        QTest::newRow("plain") << doc << "stack" << true;
        QTest::newRow("any case") << doc << "NEEDLE" << true;
        QTest::newRow("split by markup") << doc << "haystack" << true;
        QTest::newRow("white space folded") << doc << "in a hay" << true;
        QTest::newRow("entity") << doc << "& more" << true;
        QTest::newRow("absent") << doc << "thread" << false;
        QTest::newRow("not well-formed") << QByteArray("<p>a &nbsp; b</p>") << "thread" << true;
        QTest::newRow("unclosed") << QByteArray("<html><body>text") << "zzz" << true;
    }
    void mayContain() {
        QFETCH(QByteArray, document);
        QFETCH(QString, text);
        QFETCH(bool, may);
        QCOMPARE(DocumentMayContain(document, text), may);
    }
};

QTEST_GUILESS_MAIN(DocumentTextTest)
#include "test_document_text.moc"
