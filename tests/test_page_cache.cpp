/*
 * Tests the page-table cache, alone and as the reader uses it. PageCache keeps one file per key in
 * a folder. keyOf builds the key from a book's bytes, the view size, the zoom and a text size.
 * save writes a table of PageInfo rows (page, relPage, docTop, href). load returns an optional
 * that is empty when the file is missing, damaged, stored under another key or breaks the table's
 * rules. The window tests open books through a shared or fresh Reader and check where each table
 * came from, with init emptying the default folder first. The paginate tests run the program
 * binary with its cache redirected and read its JSON report.
 */
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "viewer/BookViewer.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"
#include "viewer/PageCache.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using Table = std::vector<PageInfo>;
using Damage = std::function<QByteArray(const QByteArray& file, const QByteArray& key)>;

/// A book of the chapters one.xhtml and two.xhtml of the given numbers of lines.
QString twoChapters(BookFolder& folder, int one, int two) {
    // The manifest and spine list one.xhtml before two.xhtml, so the pages of one come first in
    // the page table.
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Blocks</dc:title>",
                    "<item id=\"one\" href=\"one.xhtml\"/><item id=\"two\" href=\"two.xhtml\"/>",
                    "<itemref idref=\"one\"/><itemref idref=\"two\"/>"))
        .add("one.xhtml", linesChapter(one))
        .add("two.xhtml", linesChapter(two));
    return folder.write(w);
}

// Aggregate-initialises PageInfo in member order, so the third value lands in docTop and the
// fourth in href.
PageInfo row(int page, int relPage, int docStart, const QString& href) {
    return {page, relPage, docStart, href};
}

/// Three pages of one.xhtml (pages 300 pixels apart) and one of two.xhtml.
Table validTable() {
    const QString one = QStringLiteral("epub://local/one.xhtml");
    const QString two = QStringLiteral("epub://local/two.xhtml");
    // The rows keep the rules the cache checks: page counts up from 1, relPage restarts at 1 for
    // each document and steps by 1, and docTop is (relPage - 1) * 300. For example, the third row
    // has relPage 3 and docTop 600.
    return {row(1, 1, 0, one), row(2, 2, 300, one), row(3, 3, 600, one), row(4, 1, 0, two)};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array rather than failing the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY and QCOMPARE return from this helper only; the failure is still recorded against the
    // running test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QFileInfoList cacheFiles() {
    // Counts only plain files directly in the default folder; subfolders are not listed.
    return QDir(PageCache::defaultFolder()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
}

/// A window with a viewer area of `size`, the zoom `zoom` and one or two pages side by side.
struct Reader : ReaderWindow {
    // The defaults match the one case openIn serves from the shared window; zoom and cache use are
    // set after the base window is built.
    explicit Reader(QSize size = QSize(400, 300), float zoom = 1.0f, bool useCache = true,
                    PageDisplay display = PageDisplay::Single)
        : ReaderWindow(size, display) {
        viewer().setZoom(zoom);
        viewer().setUseCache(useCache);
    }
    // True when the viewer took the last page table it used from the cache rather than measuring
    // it.
    bool cached() const { return viewer().lastTableCached(); }
};

/// Opens `path` in a window with a view of `size` and returns the page table; `cached` tells
/// where it came from. The cache is read from its files at every open, so the window the tests
/// share finds what a new one would.
Table openIn(const QString& path, bool& cached, QSize size = QSize(400, 300), float zoom = 1.0f,
             PageDisplay display = PageDisplay::Single) {
    // Opens the book, records where the table came from in `cached`, and returns a copy of the
    // rows.
    const auto open = [&](Reader& r) {
        openCounted(r.window, path);
        cached = r.cached();
        return r.window.bookViewer()->pageTable().rows();
    };
    // Only the default size, zoom and single display reuse the shared window; any other
    // combination gets a fresh Reader that is destroyed when this returns.
    if (size == QSize(400, 300) && zoom == 1.0f && display == PageDisplay::Single)
        return open(sharedReader<Reader>());
    Reader r(size, zoom, true, display);
    return open(r);
}

// The raw standard output and the object parsed from it; both stay empty when the run fails.
struct PaginateRun {
    QByteArray out;
    QJsonObject json;
};

PaginateRun paginate(const QString& cacheHome, const QString& book, const QStringList& options) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child's cache at `cacheHome`, so its files land in the test's temporary folder
    // and the user's cache is untouched.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    p.setProcessEnvironment(env);
    p.start(PAGOLIN_BINARY, QStringList{"--paginate", book, "--size", "400x300"} + options);
    // Waits up to 120000 ms; a timeout or a non-zero exit gives an empty run, so every JSON lookup
    // afterwards is undefined and the comparisons fail.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    // Output that is not JSON gives a null document, whose object() is empty.
    return {out, QJsonDocument::fromJson(out).object()};
}

} // namespace

// Each slot starts from an empty default cache folder, so counts of cache files tell exactly what
// the slot itself wrote.
class PageCacheTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Test mode keeps every test away from the user's own cache.
        QVERIFY(QStandardPaths::isTestModeEnabled());
        // removeRecursively also returns true when the folder does not exist yet, such as before
        // the first test.
        QVERIFY(QDir(PageCache::defaultFolder()).removeRecursively());
    }

    void savedTableLoadsBack() {
        QTemporaryDir dir;
        PageCache cache(dir.path());
        // The arguments are the book bytes, view size, zoom and text size; the same four values
        // always give the same key.
        const QByteArray key = PageCache::keyOf("book", QSize(400, 300), 1.0, 2);
        QVERIFY(!cache.load(key));
        QVERIFY(cache.save(key, validTable()));
        QCOMPARE(cache.load(key).value_or(Table()), validTable());
        // Another book gives another key, so its file is not found even though a table is stored.
        QVERIFY(!cache.load(PageCache::keyOf("other book", QSize(400, 300), 1.0, 2)));
    }

    void keyFollowsEveryInput_data() {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("textSize");
        // Each row changes exactly one input from the base of "book", 400x300, 1.0 and 2, such as
        // a width of 401, so a key equal to the base means that input is ignored.
        QTest::newRow("book") << QByteArray("other") << QSize(400, 300) << 1.0 << 2;
        QTest::newRow("width") << QByteArray("book") << QSize(401, 300) << 1.0 << 2;
        QTest::newRow("height") << QByteArray("book") << QSize(400, 299) << 1.0 << 2;
        QTest::newRow("zoom") << QByteArray("book") << QSize(400, 300) << 1.1 << 2;
        QTest::newRow("text size") << QByteArray("book") << QSize(400, 300) << 1.0 << 3;
    }
    void keyFollowsEveryInput() {
        QFETCH(QByteArray, book);
        QFETCH(QSize, size);
        QFETCH(double, zoom);
        QFETCH(int, textSize);
        const QByteArray base = PageCache::keyOf("book", QSize(400, 300), 1.0, 2);
        QCOMPARE(PageCache::keyOf("book", QSize(400, 300), 1.0, 2), base);
        QVERIFY(PageCache::keyOf(book, size, zoom, textSize) != base);
        // With no book bytes, the key is empty whatever the other inputs are.
        QVERIFY(PageCache::keyOf({}, size, zoom, textSize).isEmpty());
    }

    void fingerprintFollowsContent() {
        BookFolder folder;
        // a and a2 hold the same bytes under different names, so the fingerprint must follow the
        // content, not the file name.
        const QString a = folder.writeRaw("content A", "a.epub");
        const QString b = folder.writeRaw("content B", "b.epub");
        const QString a2 = folder.writeRaw("content A", "a2.epub");
        QVERIFY(!PageCache::bookFingerprint(a).isEmpty());
        QCOMPARE(PageCache::bookFingerprint(a2), PageCache::bookFingerprint(a));
        QVERIFY(PageCache::bookFingerprint(b) != PageCache::bookFingerprint(a));
        // A missing file gives an empty fingerprint.
        QVERIFY(PageCache::bookFingerprint(folder.path("missing.epub")).isEmpty());
    }

    void untrustworthyFileIsIgnoredAndReplaced_data() {
        QTest::addColumn<Damage>("damage");
        // Each damage receives the saved file's bytes and its key and returns the bytes written
        // over the file.
        QTest::newRow("empty") << Damage(
            [](const QByteArray&, const QByteArray&) { return QByteArray(); });
        QTest::newRow("truncated") << Damage(
            [](const QByteArray& file, const QByteArray&) { return file.left(file.size() - 5); });
        QTest::newRow("flipped byte") << Damage([](const QByteArray& file, const QByteArray&) {
            QByteArray bad = file;
            // XORs the middle byte with 0x10, changing one bit and leaving the length the same.
            bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x10);
            return bad;
        });
        QTest::newRow("trailing bytes")
            << Damage([](const QByteArray& file, const QByteArray&) { return file + "x"; });
        QTest::newRow("foreign content") << Damage([](const QByteArray&, const QByteArray&) {
            return QByteArray("[Desktop Entry]\nName=not a page table\n");
        });
        QTest::newRow("other key") << Damage([](const QByteArray&, const QByteArray&) {
            // A well-formed file for another key, so load must compare the key stored in the file
            // with the key asked for.
            return PageCache::encode(PageCache::keyOf("x", QSize(1, 1), 1, 2), validTable());
        });
        // Encodes a valid-looking table with one rule broken under the right key, so only the
        // checks on the rows can reject it.
        const auto breaking = [](std::function<void(Table&)> change) {
            return Damage([change](const QByteArray&, const QByteArray& key) {
                Table table = validTable();
                change(table);
                return PageCache::encode(key, table);
            });
        };
        // The third row claims page 7 instead of 3.
        QTest::newRow("page not index + 1") << breaking([](Table& t) { t[2].page = 7; });
        QTest::newRow("relPage not from 1") << breaking([](Table& t) { t[3].relPage = 2; });
        QTest::newRow("relPage skips") << breaking([](Table& t) { t[2].relPage = 4; });
        // The third row should start at 2 * 300 = 600.
        QTest::newRow("docStart off") << breaking([](Table& t) { t[2].docTop = 500; });
        QTest::newRow("docStart negative") << breaking([](Table& t) {
            // The negative offsets keep a steady 300 step, so only the sign can make them wrong.
            t[1].docTop = -300;
            t[2].docTop = -600;
        });
        // The first page of two.xhtml must start at 0.
        QTest::newRow("first docStart") << breaking([](Table& t) { t[3].docTop = 10; });
        QTest::newRow("not a book URL")
            << breaking([](Table& t) { t[3].href = QStringLiteral("file:///etc/passwd"); });
        QTest::newRow("document again") << breaking(
            [](Table& t) { t.push_back(row(5, 1, 0, QStringLiteral("epub://local/ONE.xhtml"))); });
        // The `known` check below rejects any URL containing "three".
        QTest::newRow("unknown document")
            << breaking([](Table& t) { t[3].href = QStringLiteral("epub://local/three.xhtml"); });
    }
    void untrustworthyFileIsIgnoredAndReplaced() {
        QFETCH(Damage, damage);
        QTemporaryDir dir;
        PageCache cache(dir.path());
        // Stands in for the set of documents of the book: every URL is known except one containing
        // "three".
        const auto known = [](const QString& url) { return !url.contains(QLatin1String("three")); };
        const QByteArray key = PageCache::keyOf("book", QSize(400, 300), 1.0, 2);
        QVERIFY(cache.save(key, validTable()));
        // Proves the intact file loads before it is damaged.
        QVERIFY(cache.load(key, known));
        writeAll(cache.fileOf(key), damage(readAll(cache.fileOf(key)), key));
        QVERIFY(!cache.load(key, known));
        // After a rejected file, a save must overwrite it, and the new file must load.
        QVERIFY(cache.save(key, validTable()));
        QCOMPARE(cache.load(key, known).value_or(Table()), validTable());
    }

    void brokenTableIsNotSaved() {
        QTemporaryDir dir;
        PageCache cache(dir.path());
        Table table = validTable();
        // Gives the second row relPage 1 again, breaking the rule that relPage steps by 1 within a
        // document.
        table[1].relPage = 1;
        QVERIFY(!cache.save(PageCache::keyOf("book", QSize(400, 300), 1.0, 2), table));
        // Nothing is written, not even a partial file, so the folder stays empty.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void leastRecentlyUsedFilesAreDropped() {
        QTemporaryDir dir;
        // A limit of three files.
        PageCache cache(dir.path(), 3);
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QList<QByteArray> keys;
        for (int i = 0; i < 5; ++i) {
            keys << PageCache::keyOf(QByteArray::number(i), QSize(400, 300), 1.0, 2);
            QVERIFY(cache.save(keys.last(), validTable()));
            QFile file(cache.fileOf(keys.last()));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Back-dates each file by an hour less i seconds, so keys[0] is the oldest and keys[4]
            // the newest. The file is opened because setFileTime works on an open file.
            QVERIFY(file.setFileTime(past.addSecs(i), QFileDevice::FileModificationTime));
            if (i == 2)
                QVERIFY(cache.load(keys.first())); // a hit makes the oldest the newest
        }
        // The sixth file goes over the limit of three. After the hit on keys[0], it is expected to
        // be newer than every back-dated file, so keys[0], keys[4] and "last" stay and keys[1] to
        // keys[3] are dropped.
        QVERIFY(cache.save(PageCache::keyOf("last", QSize(400, 300), 1.0, 2), validTable()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
        QVERIFY(cache.load(keys[0]));
        QVERIFY(cache.load(keys[4]));
        QVERIFY(!cache.load(keys[1]));
        QVERIFY(!cache.load(keys[2]));
        QVERIFY(!cache.load(keys[3]));
    }

    void secondOpenInTheSameViewIsCached() {
        BookFolder folder;
        const QString path = twoChapters(folder, 50, 12);
        // Starting `cached` at true makes the later QVERIFY(!cached) prove that openIn set it.
        bool cached = true;
        const Table measured = openIn(path, cached);
        QVERIFY(!cached);
        // The 50-line first chapter is expected to need more than one page.
        QVERIFY(measured.size() >= 2);
        QCOMPARE(cacheFiles().size(), 1);
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, path);
        // The second open in the same shared window must read the file the first one wrote.
        QVERIFY(r.cached());
        QCOMPARE(r.window.bookViewer()->pageTable().rows(), measured);
        QCOMPARE(r.window.bookViewer()->pageCount(), int(measured.size()));
        QCOMPARE(r.window.bookViewer()->currentPage(), 1);
        // A cached table must drive the viewer as a measured one does: same page count, first page
        // shown, and a scroll bar maximum equal to the number of rows.
        QCOMPARE(r.window.pageScrollBar()->maximum(), int(measured.size()));
    }

    void otherViewOrZoomMisses_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<PageDisplay>("display");
        // Each row changes one of size, zoom or display from the shared window's default.
        QTest::newRow("wider") << QSize(500, 300) << 1.0f << PageDisplay::Single;
        QTest::newRow("taller") << QSize(400, 450) << 1.0f << PageDisplay::Single;
        QTest::newRow("zoomed") << QSize(400, 300) << 1.25f << PageDisplay::Single;
        QTest::newRow("two pages") << QSize(400, 300) << 1.0f << PageDisplay::Double;
    }
    void otherViewOrZoomMisses() {
        QFETCH(QSize, size);
        QFETCH(float, zoom);
        QFETCH(PageDisplay, display);
        BookFolder folder;
        const QString path = twoChapters(folder, 50, 12);
        bool cached = true;
        openIn(path, cached);
        QVERIFY(!cached);
        openIn(path, cached, size, zoom, display);
        QVERIFY(!cached);
        // Two files are expected: one for the default view and one for the changed one.
        QCOMPARE(cacheFiles().size(), 2);
        // Opening a second time with the changed view finds its own file.
        openIn(path, cached, size, zoom, display);
        QVERIFY(cached);
    }

    void changedBookFileMisses() {
        BookFolder folder;
        bool cached = true;
        const Table before = openIn(twoChapters(folder, 50, 12), cached);
        QVERIFY(!cached);
        // Rewrites the book with a shorter first chapter. The changed book must not reuse the old
        // table, and the test expects two rows, one page per chapter.
        const Table after = openIn(twoChapters(folder, 12, 12), cached);
        QVERIFY(!cached);
        QCOMPARE(int(after.size()), 2);
        QVERIFY(before.size() > after.size());
    }

    void damagedCacheFileIsMeasuredAgain_data() {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("truncated") << Damage(
            [](const QByteArray& file, const QByteArray&) { return file.left(file.size() / 2); });
        QTest::newRow("flipped byte") << Damage([](const QByteArray& file, const QByteArray&) {
            QByteArray bad = file;
            // XORs the byte 40 from the end with 0x01, flipping its lowest bit.
            bad[bad.size() - 40] = char(bad[bad.size() - 40] ^ 0x01);
            return bad;
        });
        QTest::newRow("foreign content")
            << Damage([](const QByteArray&, const QByteArray&) { return QByteArray(4096, 'z'); });
        QTest::newRow("rows that break the rules")
            << Damage([](const QByteArray&, const QByteArray& key) {
                   Table table = validTable();
                   // Gives the second row relPage 3 instead of 2, breaking the step of 1.
                   table[1].relPage = 3;
                   return PageCache::encode(key, table);
               });
        QTest::newRow("document not in the book")
            << Damage([](const QByteArray&, const QByteArray& key) {
                   Table table = validTable();
                   // A well-formed row whose document is not part of the opened book.
                   table[3].href = QStringLiteral("epub://local/elsewhere.xhtml");
                   return PageCache::encode(key, table);
               });
    }
    void damagedCacheFileIsMeasuredAgain() {
        QFETCH(Damage, damage);
        BookFolder folder;
        const QString path = twoChapters(folder, 50, 12);
        bool cached = true;
        const Table measured = openIn(path, cached);
        QVERIFY(!cached);
        const QFileInfoList files = cacheFiles();
        QCOMPARE(files.size(), 1);
        const QString file = files.first().absoluteFilePath();
        // The cache file's base name is the key in hex, so decoding it lets the damage re-encode a
        // table under the right key.
        const QByteArray key = QByteArray::fromHex(files.first().completeBaseName().toLatin1());
        writeAll(file, damage(readAll(file), key));
        // The damaged file is ignored and the table is measured again to the same rows. That
        // measurement rewrites the file, so the third open is cached.
        QCOMPARE(openIn(path, cached), measured);
        QVERIFY(!cached);
        QCOMPARE(openIn(path, cached), measured);
        QVERIFY(cached);
    }

    void withoutCacheNothingIsReadOrWritten() {
        BookFolder folder;
        const QString path = twoChapters(folder, 50, 12);
        bool cached = true;
        openIn(path, cached);
        QCOMPARE(cacheFiles().size(), 1);
        // Keeps the stored bytes to prove that the uncached window does not rewrite the file.
        const QByteArray stored = readAll(cacheFiles().first().absoluteFilePath());
        const Table measured = openIn(path, cached);
        QVERIFY(cached);
        // useCache false: the window neither reads the cache nor writes to it.
        Reader r(QSize(400, 300), 1.0f, false);
        openCounted(r.window, path);
        QVERIFY(!r.cached());
        QCOMPARE(r.window.bookViewer()->pageTable().rows(), measured);
        QCOMPARE(cacheFiles().size(), 1);
        QCOMPARE(readAll(cacheFiles().first().absoluteFilePath()), stored);
    }

    void commandLineOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("useCache");
        QTest::addColumn<bool>("sequential");
        // Options may come before or after the book file. The file is only checked for rows that
        // parse as valid.
        QTest::newRow("plain") << QStringList{"--paginate", "b.epub"} << true << true << false;
        QTest::newRow("no cache") << QStringList{"--paginate", "b.epub", "--no-cache"} << true
                                  << false << false;
        QTest::newRow("sequential")
            << QStringList{"--paginate", "--sequential", "b.epub"} << true << true << true;
        QTest::newRow("both") << QStringList{"--paginate", "--no-cache", "b.epub", "--sequential"}
                              << true << false << true;
        // Only --paginate takes --no-cache; with --info or with no mode option, the command line
        // is expected to be invalid.
        QTest::newRow("info") << QStringList{"--info", "b.epub", "--no-cache"} << false << true
                              << false;
        QTest::newRow("window") << QStringList{"--no-cache", "b.epub"} << false << true << false;
    }
    void commandLineOptions() {
        QFETCH(QStringList, args);
        QFETCH(bool, valid);
        QFETCH(bool, useCache);
        QFETCH(bool, sequential);
        const CommandLine cl = CommandLine::parse(args);
        QCOMPARE(cl.mode != CommandLine::Mode::Invalid, valid);
        if (valid) {
            QCOMPARE(cl.file, QStringLiteral("b.epub"));
            QCOMPARE(cl.useCache, useCache);
            QCOMPARE(cl.sequential, sequential);
        }
        // The usage text must mention both options.
        QVERIFY(CommandLine::usage().contains(QStringLiteral("--no-cache")));
        QVERIFY(CommandLine::usage().contains(QStringLiteral("--sequential")));
    }

    void paginateReportsTheCache_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("secondCached");
        QTest::newRow("cache") << QStringList() << true;
        QTest::newRow("sequential") << QStringList{"--sequential"} << true;
        // With --no-cache the second run measures again and is not cached.
        QTest::newRow("no cache") << QStringList{"--no-cache"} << false;
    }
    void paginateReportsTheCache() {
        QFETCH(QStringList, options);
        QFETCH(bool, secondCached);
        BookFolder folder;
        QTemporaryDir cacheHome;
        const QString path = twoChapters(folder, 50, 12);
        // Both runs share one cache home, so the second can read what the first wrote.
        const PaginateRun first = paginate(cacheHome.path(), path, options);
        const PaginateRun second = paginate(cacheHome.path(), path, options);
        QCOMPARE(first.json["status"].toString(), QStringLiteral("ok"));
        QCOMPARE(first.json["cached"], QJsonValue(false));
        QCOMPARE(second.json["cached"], QJsonValue(secondCached));
        // Counted or remembered, both runs must report the same pages.
        QCOMPARE(second.json["pages"].toArray(), first.json["pages"].toArray());
        QVERIFY(first.json["pageCount"].toInt() >= 2);
        QCOMPARE(first.json["pages"].toArray().size(), first.json["pageCount"].toInt());
        for (const PaginateRun& run : {first, second}) {
            // The view pages the document it shows as the table does, counted or remembered.
            QCOMPARE(run.json["viewMismatches"], QJsonValue(0));
            QCOMPARE(run.json["viewMismatchDocuments"], QJsonValue(QJsonArray()));
            const QJsonObject elapsed = run.json["elapsedMs"].toObject();
            // The first page is shown no earlier than the open ends, and the whole table is ready
            // only after the open.
            QVERIFY(elapsed["firstPage"].toInteger() > 0);
            QVERIFY(elapsed["firstPage"].toInteger() >= elapsed["open"].toInteger());
            // The whole table is complete after the open, whichever way it was made.
            QVERIFY(elapsed["table"].toInteger() > elapsed["open"].toInteger());
            // Finds where each quoted key first appears in the raw output. The keys must appear in
            // this order. A missing key other than the first gives -1, which breaks the order, so
            // one check also proves every key is present.
            std::vector<qsizetype> places;
            for (const char* key :
                 {"\"status\"", "\"message\"", "\"viewHeight\"", "\"pageCount\"", "\"pages\"",
                  "\"elapsedMs\"", "\"open\"", "\"firstPage\"", "\"paginate\"", "\"table\"",
                  "\"cached\"", "\"viewMismatches\""})
                places.push_back(run.out.indexOf(key));
            QVERIFY2(places.front() >= 0 && std::is_sorted(places.begin(), places.end()),
                     run.out.constData());
        }
        // Any subfolder under the cache home means the program wrote a cache; that is expected
        // only when the second run reads one.
        const bool wrote =
            !QDir(cacheHome.path()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty();
        QCOMPARE(wrote, secondCached);
    }
};

PAGOLIN_ENGINE_TEST_MAIN(PageCacheTest)
#include "test_page_cache.moc"
