/*
 * Tests a reader that opens a book file in advance with start and hands the result over through
 * take for the same path. Taking for another path gets no book. A second take for the same path
 * gets none. A file changed after start gets none. An error thrown while reading comes out of
 * take. A book of unknown format comes back with that result and an empty fingerprint. Each test
 * writes its book into its own BookFolder and uses a fresh BookPreread.
 */
#include "app/BookPreread.h"
#include "tests/TestBooks.h"
#include "viewer/PageCache.h"

#include <QFile>
#include <QTest>

namespace {

// Package metadata: the title the first test checks, and an identifier with the id uid.
const QByteArray Dc = "<dc:title>Read ahead</dc:title><dc:identifier id=\"uid\">x</dc:identifier>";

// A book with one chapter, c.xhtml, in its reading order; the first test expects it to open with
// OpenResult::Opened.
EpubWriter oneChapterBook() {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml(Dc, "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>",
                    "<itemref idref=\"c\"/>"))
        .add("c.xhtml", xhtml("<p>Text</p>"));
    return w;
}

} // namespace

class BookPrereadTest : public QObject {
    Q_OBJECT
private slots:
    void theBookIsReadOnceForItsPath() {
        BookFolder folder;
        const QString path = folder.write(oneChapterBook());
        BookPreread preread;
        preread.start(path);
        // A take for a path that was never started yields no book, and the lines after it show
        // that the read for path is still waiting.
        QVERIFY(!preread.take(folder.path("other.epub")).book);
        BookPreread::Read read = preread.take(path);
        QVERIFY(read.book);
        QCOMPARE(read.result, OpenResult::Opened);
        QCOMPARE(read.book->title(), QString("Read ahead"));
        // The cache finds the tables of a book read ahead under the key it always had.
        QCOMPARE(read.book->fileFingerprint(), PageCache::bookFingerprint(path));
        // The read is handed over once: a second take for the same path finds nothing.
        QVERIFY(!preread.take(path).book);
    }

    void aFileWrittenOverSinceIsReadAgainByTheCaller() {
        BookFolder folder;
        const QString path = folder.write(oneChapterBook());
        BookPreread preread;
        preread.start(path);
        // Appending after start changes the file that was read, so take gives no book and the
        // caller has to open the file itself.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more bytes");
        file.close();
        QVERIFY(!preread.take(path).book);
    }

    void whatReadingThrowsComesOutOfTake() {
        BookFolder folder;
        // These bytes are not a zip archive, so reading the book fails.
        const QString path = folder.writeRaw("not a zip file at all", "broken.epub");
        BookPreread preread;
        preread.start(path);
        // The test expects the failure from take, not from start.
        QVERIFY_THROWS_EXCEPTION(std::exception, preread.take(path));
    }

    void aBookOfUnknownFormatIsReportedAsSuch() {
        BookFolder folder;
        EpubWriter w;
        // A container whose rootfiles element is empty names no package file.
        w.add("META-INF/container.xml",
              "<?xml version=\"1.0\"?><container version=\"1.0\" "
              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles/></container>");
        const QString path = folder.write(w);
        BookPreread preread;
        preread.start(path);
        const BookPreread::Read read = preread.take(path);
        QVERIFY(read.book);
        QCOMPARE(read.result, OpenResult::UnknownFormat);
        // An unknown format still yields a book object, but with no fingerprint to key a cache by.
        QVERIFY(read.book->fileFingerprint().isEmpty());
    }
};

QTEST_GUILESS_MAIN(BookPrereadTest)
#include "test_book_preread.moc"
