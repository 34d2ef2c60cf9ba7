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
        QTest::newRow("two pages side by side") << "12-13 / 400" << 12;
        QTest::newRow("no page number") << "- / 57+" << 12;
    }
    void typedPage() {
        QFETCH(QString, text);
        QFETCH(int, page);
        QCOMPARE(pageFromBoxText(text, 12), page);
    }

    void acceptedCharacters() {
        for (QChar c : QStringLiteral("0123456789 /-.!"))
            QVERIFY2(pageBoxAcceptsChar(c), qPrintable(QString(c)));
        for (QChar c : QStringLiteral("aZ:;?@~") + QChar(0xe9))
            QVERIFY2(!pageBoxAcceptsChar(c), qPrintable(QString(c)));
    }

    void text_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("growing");
        QTest::addColumn<QString>("text");
        QTest::newRow("counted") << 12 << 12 << 240 << false << "12 / 240";
        QTest::newRow("two pages") << 12 << 13 << 400 << false << "12-13 / 400";
        QTest::newRow("still counting") << 3 << 3 << 57 << true << "3 / 57+";
        QTest::newRow("page not known yet") << 0 << 0 << 57 << true << "- / 57+";
        QTest::newRow("outside the reading order") << 0 << 0 << 57 << false << "- / 57";
    }
    void text() {
        QFETCH(int, current);
        QFETCH(int, last);
        QFETCH(int, count);
        QFETCH(bool, growing);
        QFETCH(QString, text);
        QCOMPARE(pageBoxText(current, last, count, growing), text);
        // What the box shows is read back as the page it names.
        QCOMPARE(pageFromBoxText(text, -7), current > 0 ? current : -7);
    }
};

QTEST_GUILESS_MAIN(PageBoxTest)
#include "test_page_box.moc"
