/*
 * Unit tests for the text, number, temporary-path and ordered-JSON helpers, run by Qt Test without
 * a GUI. Each slot ending in _data fills a table of named columns and rows, and the slot of the
 * same name without that suffix runs once per row, reading the row back with QFETCH.
 */
#include "util/Ascii.h"
#include "util/OrderedJson.h"
#include "util/Utils.h"

#include <QJsonDocument>
#include <QTest>

class UtilTest : public QObject {
    Q_OBJECT
private slots:
    void takeUntilFirstSeparator_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("rest");
        QTest::newRow("found") << "7 / 240" << QChar(u'/') << "7 "
                               << " 240";
        QTest::newRow("absent") << "12" << QChar(u'/') << "12"
                                << "";
        QTest::newRow("first of two") << "a#b#c" << QChar(u'#') << "a"
                                      << "b#c";
        QTest::newRow("at start") << "#x" << QChar(u'#') << ""
                                  << "x";
        QTest::newRow("empty") << "" << QChar(u'#') << ""
                               << "";
    }
    void takeUntilFirstSeparator() {
        QFETCH(QString, input);
        QFETCH(QChar, sep);
        QFETCH(QString, before);
        QFETCH(QString, rest);
        // takeUntil both returns the text before the first separator and shortens its argument, so
        // the second comparison checks what it left behind: the text after that separator, or
        // nothing when the separator is absent.
        QCOMPARE(takeUntil(input, sep), before);
        QCOMPARE(input, rest);
    }

    void parseDecimalWithEitherSeparator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("dot") << "1.5" << 1.5;
        QTest::newRow("comma") << "1,5" << 1.5;
        QTest::newRow("integer") << "2" << 2.0;
        QTest::newRow("two hundredths") << "1.01" << 1.01;
        // Text that is not a number parses to 0.0, so these rows cannot be told apart from a real
        // zero.
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("word") << "abc" << 0.0;
        QTest::newRow("html") << "<html>" << 0.0;
    }
    void parseDecimalWithEitherSeparator() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(parseDecimal(text), value);
    }

    void equalsAnyIgnoresAsciiCaseOnly() {
        const QStringList ext = {".html", ".xhtml", ".htm"};
        QVERIFY(equalsAnyIgnoreCase(".XHTML", ext));
        QVERIFY(equalsAnyIgnoreCase(".htm", ext));
        // A fragment suffix breaks the match: the whole string must equal an entry.
        QVERIFY(!equalsAnyIgnoreCase(".html#s1", ext));
        QVERIFY(!equalsAnyIgnoreCase("", ext));
        // Only A-Z fold: a dotless capital I does not equal i.
        QVERIFY(!equalsAnyIgnoreCase(QString::fromUtf8("\xc4\xb0"), {"i"}));
        // The non-ASCII capital passes through unchanged while B is lowered.
        QCOMPARE(Ascii::lower(QString::fromUtf8("\xc3\x84"
                                                "Bc")),
                 QString::fromUtf8("\xc3\x84"
                                   "bc"));
    }

    void tempDirEndsWithDelimiter() { QVERIFY(tempDir().endsWith(u'/')); }

    void orderedJsonKeepsMemberOrderAndEscapes() {
        OrderedJson o = OrderedJson::object();
        o.add("z", 1).add("a", QString::fromUtf8("q\"\\\n\x01\xc3\xa9")).add("n", OrderedJson());
        o.add("list", OrderedJson::array()).add("t", true);
        // Members keep insertion order, z before a, with a two-space indent and a trailing
        // newline.
        QCOMPARE(o.toJson(),
                 QByteArray("{\n  \"z\": 1,\n  \"a\": \"q\\\"\\\\\\n\\u0001\xc3\xa9\",\n"
                            "  \"n\": null,\n  \"list\": [],\n  \"t\": true\n}\n"));
    }

    // Deeply nested values stay a valid document whose lines do not grow with the depth.
    void orderedJsonIndentsDeepLevelsNoFurther() {
        constexpr int Depth = 300;
        OrderedJson value(QStringLiteral("leaf"));
        for (int i = 0; i < Depth; ++i) {
            OrderedJson level = OrderedJson::array();
            level.append(std::move(value));
            value = std::move(level);
        }
        const QByteArray out = value.toJson();
        QJsonParseError error;
        QJsonDocument::fromJson(out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        qsizetype widest = 0;
        for (const QByteArray& line : out.split('\n'))
            widest = qMax(widest, line.size());
        // The widest line is 40 indent bytes plus the quoted leaf, 46 in all; at two spaces a
        // level, indentation stops growing after 20 levels.
        QCOMPARE(widest, qsizetype(40 + QByteArray("\"leaf\"").size()));
    }
};

// The moc include is needed because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(UtilTest)
#include "test_util.moc"
