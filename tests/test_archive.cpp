/*
 * Checks ArchiveReader against ZIP books built with EpubWriter and written into a temporary
 * BookFolder. The reader is opened with setFileName, then read through entryNames, entrySize,
 * storedName, contains, extractStart and extractToStream. Entry names match whatever their ASCII
 * case, while the stored spelling is kept. Extraction writes at the stream's current position and
 * writes nothing for a missing entry. Damaged files, password-encrypted entries, per-call size
 * limits and a highly compressible oversized entry must each throw ArchiveError with a message
 * naming the file or the entry, and extraction without an open archive throws too.
 */
#include "book/ArchiveReader.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QBuffer>
#include <QTest>

namespace {

// Streams entry `name` into a fresh in-memory buffer and returns its bytes, passing `limit`
// through as the largest entry size the reader accepts; any ArchiveError reaches the caller.
QByteArray extract(ArchiveReader& reader, const QString& name,
                   qint64 limit = ArchiveReader::MaxEntrySize) {
    QByteArray data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    reader.extractToStream(name, stream, limit);
    return data;
}

} // namespace

class ArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void namesMatchIgnoringAsciiCase() {
        BookFolder folder;
        EpubWriter w;
        // Both names are stored in upper case, so the lower-case lookups below can only succeed
        // through case-insensitive matching.
        w.add("META-INF/CONTAINER.XML", "<c/>").add("OEBPS/Text/Ch1.XHTML", "chapter");
        ArchiveReader reader;
        reader.setFileName(folder.write(w));
        QCOMPARE(extract(reader, "META-INF/container.xml"), QByteArray("<c/>"));
        QCOMPARE(extract(reader, "oebps/text/ch1.xhtml"), QByteArray("chapter"));
        // entrySize is the uncompressed length: "chapter" is 7 bytes.
        QCOMPARE(reader.entrySize("oebps/text/ch1.xhtml"), 7);
        // Names come back as stored and in archive order, led by the mimetype entry that
        // EpubWriter writes on its own, as an empty writer's archive also shows.
        QCOMPARE(reader.entryNames(),
                 QStringList({"mimetype", "META-INF/CONTAINER.XML", "OEBPS/Text/Ch1.XHTML"}));
    }

    void missingEntryWritesNothing() {
        BookFolder folder;
        ArchiveReader reader;
        reader.setFileName(folder.write(EpubWriter()));
        QByteArray data;
        QBuffer stream(&data);
        stream.open(QIODevice::WriteOnly);
        // Neither a name that is not in the archive nor an empty name may write anything or move
        // the stream's position.
        reader.extractToStream("OEBPS/none.html", stream);
        reader.extractToStream("", stream);
        QCOMPARE(data.size(), 0);
        QCOMPARE(stream.pos(), 0);
    }

    void writesAtTheStreamPosition() {
        BookFolder folder;
        EpubWriter w;
        w.add("a.txt", "abc");
        ArchiveReader reader;
        reader.setFileName(folder.write(w));
        QByteArray data = "0123456";
        QBuffer stream(&data);
        stream.open(QIODevice::ReadWrite);
        // The buffer holds "0123456"; writing "abc" from position 2 overwrites bytes 2 to 4 and
        // gives "01abc56", so extraction overwrites at the current position and does not insert.
        stream.seek(2);
        reader.extractToStream("a.txt", stream);
        QCOMPARE(data, QByteArray("01abc56"));
    }

    // Each damaged input gives a clear error naming the file; the name is taken only once the
    // file exists and is not empty.
    void damagedInput_data() {
        // nameTaken says whether reader.fileName() still holds the path after the failed open;
        // reason is text the message must contain, left empty for the truncated archive because
        // every message contains the empty string.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "missing" << false << "does not exist";
        QTest::newRow("empty file") << "empty" << false << "is empty";
        QTest::newRow("not a zip") << "text" << true << "not a ZIP archive";
        QTest::newRow("truncated zip") << "truncated" << true << "";
        QTest::newRow("folder") << "folder" << false << "does not exist";
    }
    void damagedInput() {
        QFETCH(QString, kind);
        QFETCH(bool, nameTaken);
        QFETCH(QString, reason);
        BookFolder folder;
        QString path = folder.path("book.epub");
        // The missing-file row needs no setup: path stays at a name that is never written.
        if (kind == "empty") {
            path = folder.writeRaw({}, "book.epub");
        } else if (kind == "text") {
            path = folder.writeRaw("This is not an archive at all.\n", "book.epub");
        } else if (kind == "truncated") {
            EpubWriter w;
            w.add("META-INF/container.xml", QByteArray(5000, 'x'));
            QFile f(folder.write(w));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray whole = f.readAll();
            // Half of the archive keeps its start, which still looks like a ZIP, but drops the end
            // where a ZIP keeps its central directory; the 5000-byte entry gives the file enough
            // length to cut.
            path = folder.writeRaw(whole.left(whole.size() / 2), "cut.epub");
        } else if (kind == "folder") {
            // A folder named like a book is expected to give the same reason as a missing file.
            QVERIFY(QDir(folder.path("")).mkdir("dir.epub"));
            path = folder.path("dir.epub");
        }
        ArchiveReader reader;
        try {
            reader.setFileName(path);
            // Reaching this line means setFileName did not throw, which fails the row.
            QFAIL("the open should have failed");
        } catch (const ArchiveError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        // After the failed open the reader must be closed, keep the name only for the rows that
        // say so, and throw on a later extraction.
        QCOMPARE(reader.fileName().isEmpty(), !nameTaken);
        QVERIFY(!reader.isOpen());
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extract(reader, "META-INF/container.xml"));
    }

    // An archive may list a name twice: it opens, and the first entry of the name is read.
    void nameListedTwice() {
        BookFolder folder;
        EpubWriter w;
        // The second name has the same length as the first, so replacing it in the raw bytes gives
        // two entries called Text/a.xhtml without moving any offset the archive holds.
        w.add("Text/a.xhtml", "first").add("Text/a.xhtmX", "second");
        QFile written(folder.write(w));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString path =
            folder.writeRaw(written.readAll().replace("Text/a.xhtmX", "Text/a.xhtml"), "two.epub");
        ArchiveReader reader;
        reader.setFileName(path);
        // A lookup in another case finds the first of the two entries, and storedName returns its
        // spelling as stored.
        QCOMPARE(extract(reader, "text/A.xhtml"), QByteArray("first"));
        QCOMPARE(reader.storedName("text/A.XHTML"), QString("Text/a.xhtml"));
    }

    // Entries encrypted with a password are known as such and refused with a clear error.
    void passwordEncryptedEntry() {
        BookFolder folder;
        EpubWriter w;
        w.add("open.txt", "open").addEncrypted("Locked.txt", "locked");
        const QString path = folder.write(w);
        ArchiveReader reader;
        reader.setFileName(path);
        // isEncrypted also matches names without regard to case, and it is false both for an open
        // entry and for a name the archive lacks.
        QVERIFY(reader.isEncrypted("locked.txt"));
        QVERIFY(!reader.isEncrypted("open.txt"));
        QVERIFY(!reader.isEncrypted("none.txt"));
        try {
            extract(reader, "locked.txt");
            QFAIL("the entry should have been refused");
        } catch (const ArchiveError& e) {
            // The whole message is compared, and it quotes the name as asked for ("locked.txt"),
            // not as stored ("Locked.txt").
            QCOMPARE(e.message(), QString("The entry \"locked.txt\" of \"%1\" is encrypted with a "
                                          "password, so it cannot be read")
                                      .arg(path));
        }
    }

    void startOfAnEntry() {
        BookFolder folder;
        EpubWriter w;
        w.add("a.txt", "0123456789");
        ArchiveReader reader;
        reader.setFileName(folder.write(w));
        // extractStart gives at most the requested number of bytes, the whole entry when it is
        // shorter, and an empty array rather than an exception for a missing entry.
        QCOMPARE(reader.extractStart("A.TXT", 4), QByteArray("0123"));
        QCOMPARE(reader.extractStart("a.txt", 100), QByteArray("0123456789"));
        QCOMPARE(reader.extractStart("none.txt", 4), QByteArray());
        QVERIFY(reader.contains("A.txt"));
        QVERIFY(!reader.contains("b.txt"));
    }

    void extractWithoutArchiveFails() {
        ArchiveReader reader;
        QVERIFY_THROWS_EXCEPTION(ArchiveError, extract(reader, "a"));
    }

    // A reader that needs only a small entry says how much it takes; a larger entry is refused
    // before it is inflated.
    void extractUpToALimit_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        // The limit is inclusive: an entry of exactly 2000 bytes is read with a limit of 2000 and
        // refused with 1999.
        QTest::newRow("entry as large as the limit") << qint64(2000) << true;
        QTest::newRow("entry larger than the limit") << qint64(1999) << false;
    }
    void extractUpToALimit() {
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        BookFolder folder;
        const QByteArray content(2000, 'c');
        ArchiveReader reader;
        reader.setFileName(folder.write(EpubWriter().add("META-INF/container.xml", content)));
        try {
            QCOMPARE(extract(reader, "META-INF/container.xml", limit), content);
            // Reached only when extraction did not throw, which must agree with the row.
            QVERIFY(read);
        } catch (const ArchiveError& e) {
            QVERIFY2(!read, qPrintable(e.message()));
            QVERIFY2(e.message().contains("\"META-INF/container.xml\""), qPrintable(e.message()));
            // The message quotes the entry name and states the limit the caller passed.
            QVERIFY2(e.message().contains("at most 1999 are read"), qPrintable(e.message()));
        }
    }

    // A few hundred kilobytes of archive that would inflate past the limit are refused before
    // anything is inflated.
    void zipBombIsRefused() {
        BookFolder folder;
        EpubWriter w;
        // One zero byte more than MaxEntrySize; such a run compresses so far that the archive
        // stays under 2 MB, so the refusal must rest on the entry's uncompressed size and not on
        // the file's.
        w.add("OEBPS/bomb.html", QByteArray(ArchiveReader::MaxEntrySize + 1, '\0'));
        const QString path = folder.write(w);
        QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
        ArchiveReader reader;
        reader.setFileName(path);
        try {
            extract(reader, "OEBPS/bomb.html");
            QFAIL("the entry should have been refused");
        } catch (const ArchiveError& e) {
            QVERIFY2(e.message().contains("too large"), qPrintable(e.message()));
            QVERIFY2(e.message().contains("OEBPS/bomb.html"), qPrintable(e.message()));
        }
    }
};

// Builds main() with a non-GUI application object, enough for archive reading.
QTEST_GUILESS_MAIN(ArchiveTest)
#include "test_archive.moc"
