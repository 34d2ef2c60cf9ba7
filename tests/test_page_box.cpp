/*
 * Tests the page box's text helpers and widget. pageBoxText writes the current page or two-page
 * spread against the page count, adding a plus while the count is growing and a dash when the page
 * is 0. pageFromBoxText reads the leading page number back and returns its second argument when
 * none can be read. pageBoxAcceptsChar decides which typed characters the box takes, and PageBox
 * must size itself so its widest text fits at each font it is given.
 */
#include "viewer/PageBox.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

class PageBoxTest : public QObject {
    Q_OBJECT
private slots:
    void typedPage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::newRow("page and count") << "7 / 240" << 7;
        QTest::newRow("leading blanks") << "   7" << 7;
        // Numbers are not checked against the book: 0 and 9999 come back as typed.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("beyond the book") << "9999" << 9999;
        // Each row without a readable leading number yields the fallback 12 passed below; "1 2"
        // counts as unreadable, while "12-13 / 400" reads as the first page of the spread.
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
        // Letters, other punctuation and a character outside ASCII are all refused.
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
        // A current page of 0 is shown as a dash, and the plus appears only while growing is true.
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

    // The box shows the whole of the widest text it can show for the book, at the fonts the
    // window may give it, and takes its width again when its font changes.
    void widestTextFits_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<qreal>("points");
        // Each page count is tried at fonts from half to four times the 18 points the box is first
        // laid out at.
        for (const qreal points : {9.0, 18.0, 36.0, 72.0}) {
            const QByteArray size = QByteArray::number(points) + " points";
            QTest::newRow("a short book at " + size) << 12 << 11 << points;
            // first is the left page of the spread, so with growing set the box shows "1692-1693 /
            // 2933+".
            QTest::newRow("2933 pages at " + size) << 2933 << 1692 << points;
            QTest::newRow("10000 pages at " + size) << 10000 << 9999 << points;
        }
    }
    void widestTextFits() {
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(qreal, points);
        // 38 is checked below as the least height the box keeps, whatever its font.
        PageBox box(38);
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSizeF(18);
        box.setFont(font);
        box.showPages(first, first + 1, count, true);
        box.show();
        // The width at 18 points is kept to check that a larger font widens the box.
        const int widthAt18 = box.width();
        font.setPointSizeF(points);
        box.setFont(font);
        // Changing the font must leave the text as showPages set it.
        QCOMPARE(box.text(), pageBoxText(first, first + 1, count, true));
        const int advance = box.fontMetrics().horizontalAdvance(box.text());
        QVERIFY2(advance <= box.contentsRect().width(),
                 qPrintable(QString("%1 px of text in %2 px").arg(advance).arg(box.width())));
        // The room the line edit draws its text in, less its margins of two pixels.
        QStyleOptionFrame option;
        option.initFrom(&box);
        option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
        // The style's rectangle for line edit text inside the frame, from which the two-pixel
        // margin on each side is taken below.
        const QRect inside =
            box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
        QVERIFY2(advance <= inside.width() - 4,
                 qPrintable(QString("%1 px of text in %2 px").arg(advance).arg(inside.width())));
        QVERIFY(box.height() >= 38);
        QVERIFY(box.height() >= box.fontMetrics().height());
        if (points > 18)
            QVERIFY(box.width() > widthAt18);
        // The text of a two-page spread of the last pages fits as well.
        const QString widest = pageBoxText(count - 1, count, count, true);
        box.showPages(count - 1, count, count, true);
        QCOMPARE(box.text(), widest);
        // The room measured before this showPages is reused, so the last spread must fit in the
        // width the box already has.
        QVERIFY(box.fontMetrics().horizontalAdvance(widest) <= inside.width() - 4);
    }
};

QTEST_MAIN(PageBoxTest)
#include "test_page_box.moc"
