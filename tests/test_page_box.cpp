#include "viewer/PageBox.h"

#include <QTest>

class PageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void typedPage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::newRow("page and count") << "7 / 240" << 7;
        QTest::newRow("leading blanks") << "   7" << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("beyond the book") << "9999" << 9999;
        QTest::newRow("empty") << "" << 12;
        QTest::newRow("only a slash") << "/ 240" << 12;
        QTest::newRow("blank inside") << "1 2" << 12;
    }
    void typedPage() {
        QFETCH(QString, text);
        QFETCH(int, page);
        QCOMPARE(PageFromBoxText(text, 12), page);
    }

    void acceptedCharacters() {
        for (QChar c : QStringLiteral("0123456789 /-.!"))
            QVERIFY2(PageBoxAcceptsChar(c), qPrintable(QString(c)));
        for (QChar c : QStringLiteral("aZ:;?@~") + QChar(0xe9))
            QVERIFY2(!PageBoxAcceptsChar(c), qPrintable(QString(c)));
    }

    void text() { QCOMPARE(PageBoxText(12, 240), QString("12 / 240")); }
};

QTEST_GUILESS_MAIN(PageBoxTest)
#include "test_page_box.moc"
