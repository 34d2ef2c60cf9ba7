/*
 * Tests the program's command-line modes by starting it as a child process on small books and
 * checking what it prints. Each test builds an EPUB with EpubWriter, has BookFolder write it out,
 * and passes the returned path to the program. The JSON on standard output is parsed and checked
 * against the book: status, message, caption, table of contents, reading order and missing
 * documents. The last test runs every mode and checks that standard error stays empty, except when
 * an error or PAGOLIN_DEBUG=1 calls for output.
 */
#include "tests/BrokenBooks.h"
#include "tests/TestBooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Exit code and standard output of one run of the program.
struct Run {
    int exitCode = -1;
    QByteArray out;
};

Run info(const QString& path) {
    QProcess p;
    // PAGOLIN_BINARY names the program under test; --info takes the book's path as its only
    // argument.
    p.start(PAGOLIN_BINARY, {"--info", path});
    // The result of the wait is not checked, so a run that passes 60 seconds is judged by the exit
    // code and output that exist at that point.
    p.waitForFinished(60000);
    // Only standard output is kept; whatever the program writes to standard error is not read
    // here.
    return {p.exitCode(), p.readAllStandardOutput()};
}

} // namespace

class InfoCommandTest : public QObject {
    Q_OBJECT
private slots:
    // The book has a UTF-8 title, one spine document a.html, and an NCX whose point A holds a
    // nested point aimed at the anchor s in the same file.
    void printsTheBookStateInItsFixedLayout() {
        BookFolder folder;
        EpubWriter w;
        w.container("OEBPS/content.opf")
            .add(
                "OEBPS/content.opf",
                opfXml("<dc:title>T\xc3\xa9</dc:title>",
                       "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                       "<item id=\"a\" href=\"a.html\" media-type=\"text/html\"/>",
                       "<itemref idref=\"a\"/>"))
            .add("OEBPS/toc.ncx", ncxXml(navPoint("A", "a.html", navPoint("In A", "a.html#s"))))
            .add("OEBPS/a.html", xhtml("<p id=\"s\">A</p>"));
        const Run run = info(folder.write(w));
        QCOMPARE(run.exitCode, 0);
        // The start is compared byte for byte, so key order, two-space indentation and the raw
        // UTF-8 of the title are all part of the fixed layout; only the rest is checked as parsed
        // JSON.
        const QByteArray expectedStart = "{\n  \"status\": \"ok\",\n  \"message\": \"\",\n"
                                         "  \"bookIsOpen\": true,\n"
                                         "  \"caption\": \"T\xc3\xa9 - Pagolin\",\n"
                                         "  \"docRoot\": \"OEBPS/\",\n  \"metadata\": {\n"
                                         "    \"title\": \"T\xc3\xa9\",\n";
        QVERIFY2(run.out.startsWith(expectedStart), run.out.constData());
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        const QJsonArray toc = json["toc"].toArray();
        QCOMPARE(toc.size(), 1);
        QCOMPARE(toc[0]["caption"].toString(), QString("A"));
        // Entry numbers index the entries array: A is entry 1 and its nested point is entry 2, so
        // entries[2] carries the anchor s.
        QCOMPARE(toc[0]["entry"].toInt(), 1);
        QCOMPARE(toc[0]["children"][0]["entry"].toInt(), 2);
        QCOMPARE(json["entries"][2]["anchor"].toString(), QString("s"));
        // The nested point stands after the label and the content: position 2.
        QCOMPARE(json["entries"][2]["order"].toString(), QString("1.2"));
        QCOMPARE(json["readingOrder"].toArray(), QJsonArray({"a.html"}));
        QCOMPARE(json["missing"].toArray(), QJsonArray());
    }

    // Documents of the reading order that the archive does not hold are listed and reported;
    // without any readable document the book is an error.
    void missingDocuments_data() {
        // Per row: which of the three spine documents the archive holds, then the expected exit
        // code, status, message, readingOrder and missing lists.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("one of three missing")
            << QStringList({"a.xhtml", "c.xhtml"}) << 0 << "ok"
            << "1 of 3 documents of this book is missing; it is left out."
            << QStringList({"a.xhtml", "c.xhtml"}) << QStringList({"b.xhtml"});
        QTest::newRow("all missing") << QStringList() << 1 << "error"
                                     << "This book has no readable pages." << QStringList()
                                     << QStringList({"a.xhtml", "b.xhtml", "c.xhtml"});
    }
    void missingDocuments() {
        QFETCH(QStringList, present);
        QFETCH(int, exitCode);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QStringList, order);
        QFETCH(QStringList, missing);
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>M</dc:title>",
                        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"b\" href=\"b.xhtml\" media-type=\"application/xhtml+xml\"/>"
                        "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>",
                        "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>"));
        // Only the names in present are written, so the other spine documents are named in the
        // package but absent from the archive.
        for (const QString& name : present)
            w.add(name, xhtml("<p>text</p>"));
        BookFolder folder;
        const Run run = info(folder.write(w));
        QCOMPARE(run.exitCode, exitCode);
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["status"].toString(), status);
        QCOMPARE(json["message"].toString(), message);
        QCOMPARE(json["readingOrder"].toArray(), QJsonArray::fromStringList(order));
        QCOMPARE(json["missing"].toArray(), QJsonArray::fromStringList(missing));
    }

    void statusAndExitCode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("bookIsOpen");
        // An unknown format exits with 2 and still reports the book as open; a missing file exits
        // with 1 and reports it closed.
        QTest::newRow("unknown format") << "unknown" << 2 << "unknown-format" << true;
        QTest::newRow("missing file") << "missing" << 1 << "error" << false;
        QTest::newRow("not a zip") << "text" << 1 << "error" << true;
    }
    void statusAndExitCode() {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, status);
        QFETCH(bool, bookIsOpen);
        BookFolder folder;
        const Run run = info(brokenBook(folder, kind));
        QCOMPARE(run.exitCode, exitCode);
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["status"].toString(), status);
        QCOMPARE(json["bookIsOpen"].toBool(), bookIsOpen);
        QVERIFY(!json["message"].toString().isEmpty());
        // Only the unknown-format row checks the exact message; the other rows only require a
        // non-empty one.
        if (kind == "unknown")
            QCOMPARE(json["message"].toString(),
                     QString("The container document \"META-INF/container.xml\" names no package "
                             "document."));
        // Even a failed open yields a caption ending in " - Pagolin".
        QVERIFY(json["caption"].toString().endsWith(" - Pagolin"));
    }

    // Every mode prints its own output alone: the web engine's diagnostics stay off the
    // standard error unless PAGOLIN_DEBUG=1 asks for them, and real errors still reach it.
    void commandsPrintOnlyTheirOwnOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("debug");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errors"); // what stderr holds; "any" for something
        // An empty errors column means standard error must stay completely empty.
        QTest::newRow("--info") << QStringList{"--info", "BOOK"} << QByteArray() << 0 << "";
        QTest::newRow("--paginate") << QStringList{"--paginate", "BOOK"} << QByteArray() << 0 << "";
        QTest::newRow("--find") << QStringList{"--find", "A", "BOOK"} << QByteArray() << 0 << "";
        QTest::newRow("--render") << QStringList{"--render", "BOOK", "--page", "1", "--out", "OUT"}
                                  << QByteArray() << 0 << "";
        QTest::newRow("--thumbnail")
            << QStringList{"--thumbnail", "BOOK", "OUT", "128"} << QByteArray() << 0 << "";
        QTest::newRow("--paginate, PAGOLIN_DEBUG=1")
            << QStringList{"--paginate", "BOOK"} << QByteArray("1") << 0 << "any";
        QTest::newRow("unknown option")
            << QStringList{"--inf", "BOOK"} << QByteArray() << 1 << "pagolin: unknown option --inf";
        // A size of 0 is refused with exit code 1, as is any size outside 1 to 4096 according to
        // the message.
        QTest::newRow("thumbnail of size 0")
            << QStringList{"--thumbnail", "BOOK", "OUT", "0"} << QByteArray() << 1
            << "pagolin: --thumbnail takes a size from 1 to 4096";
        QTest::newRow("thumbnail without a size")
            << QStringList{"--thumbnail", "BOOK", "OUT"} << QByteArray() << 1
            << "pagolin: --thumbnail takes a book file";
    }
    void commandsPrintOnlyTheirOwnOutput() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, debug);
        QFETCH(int, exitCode);
        QFETCH(QString, errors);
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>Q</dc:title>",
                        "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>",
                        "<itemref idref=\"a\"/>"))
            .add("a.xhtml", xhtml("<p>A</p>"));
        // The anchored pattern replaces only whole arguments equal to BOOK or OUT, so an argument
        // such as --page is never touched.
        args.replaceInStrings(QRegularExpression("^BOOK$"), folder.write(w));
        args.replaceInStrings(QRegularExpression("^OUT$"), folder.path("out.png"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A PAGOLIN_DEBUG inherited from the test's own environment is removed, so rows that
        // expect a silent standard error do not depend on the caller's setting.
        env.remove("PAGOLIN_DEBUG");
        if (!debug.isEmpty())
            env.insert("PAGOLIN_DEBUG", debug);
        p.setProcessEnvironment(env);
        p.start(PAGOLIN_BINARY, args);
        // Unlike info(), a run that does not finish within 60 seconds fails this test.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        // "any" accepts any non-empty output; a non-empty expectation only has to match the start
        // of standard error.
        if (errors == "any")
            QVERIFY(!stderrText.isEmpty());
        else if (errors.isEmpty())
            QCOMPARE(stderrText, QString());
        else
            QVERIFY2(stderrText.startsWith(errors), qPrintable(stderrText));
        // Only successful runs must print a JSON object; the standard output of failing runs is
        // not checked.
        if (exitCode == 0)
            QVERIFY(QJsonDocument::fromJson(p.readAllStandardOutput()).isObject());
    }
};

QTEST_GUILESS_MAIN(InfoCommandTest)
#include "test_info_command.moc"
