#include "tests/ChildRun.h"
#include "tests/HostileBooks.h"
#include "tests/TestBooks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <unistd.h>

// Each hostile book is opened by the program itself, as a user would, in a process of its own:
// it must end, and within a modest amount of memory, whatever the book does.

namespace {

// Far beyond what any of these books takes now: reaching it means the program hangs.
constexpr int HangMs = 60000;
constexpr qint64 MemoryLimitKiB = 300 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasured = false; // the sanitizer's own memory would be counted
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MemoryIsMeasured = false;
#else
constexpr bool MemoryIsMeasured = true;
#endif
#else
constexpr bool MemoryIsMeasured = true;
#endif

} // namespace

class HostileBooksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The web engine of the paging command cannot start its sandbox as root.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // The book is read with `command`; `message` is a part of the message the book gets.
    void endsWithinBounds_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("message");
        const QString entity = "is refused: its entity \"e\" has 4000 characters";
        const QString nested = "is refused: its elements are nested more than 256 deep";
        QTest::newRow("entity in the package")
            << "--info"
            << "package-entity"
            << "error" << QStringList{"\"OEBPS/content.opf\"", entity};
        QTest::newRow("entity in the NCX") << "--info"
                                           << "ncx-entity"
                                           << "error" << QStringList{"\"OEBPS/toc.ncx\"", entity};
        QTest::newRow("namespace name in the package")
            << "--info"
            << "package-namespace"
            << "error" << QStringList{"\"OEBPS/content.opf\" of", "is too large"};
        // The navigation document is left out; the spine gives the table of contents.
        QTest::newRow("namespace name in the navigation document") << "--info"
                                                                   << "nav-namespace"
                                                                   << "ok" << QStringList{};
        QTest::newRow("padded container")
            << "--info"
            << "container-blanks"
            << "error" << QStringList{"\"META-INF/container.xml\" of", "is too large"};
        QTest::newRow("navigation points 10,000 deep")
            << "--info"
            << "ncx-deep"
            << "error" << QStringList{"\"OEBPS/toc.ncx\"", nested};
        QTest::newRow("navigation points 3,000 deep")
            << "--info"
            << "ncx-3000-levels"
            << "error" << QStringList{"\"OEBPS/toc.ncx\"", nested};
        QTest::newRow("metadata 100,000 deep")
            << "--info"
            << "metadata-deep"
            << "error" << QStringList{"\"OEBPS/content.opf\"", nested};
        // The engine is given a short page instead of the chapter.
        QTest::newRow("entity in a chapter") << "--paginate"
                                             << "content-entity"
                                             << "ok" << QStringList{};
        QTest::newRow("20,000 documents without a table of contents") << "--info"
                                                                      << "spine-20000"
                                                                      << "ok" << QStringList{};
        QTest::newRow("10,000 missing documents")
            << "--paginate"
            << "missing-10000"
            << "ok" << QStringList{"10000 of 10001 documents of this book are missing"};
        QTest::newRow("100,000 navigation points")
            << "--info"
            << "navpoints-100000"
            << "error" << QStringList{"\"OEBPS/toc.ncx\" of", "is too large"};
        // Books of other formats: the first 10,000 pictures are pages, sections past 5,000
        // documents stay in the last one.
        QTest::newRow("comic of 50,000 pictures") << "--info"
                                                  << "comic-50000"
                                                  << "ok" << QStringList{};
        QTest::newRow("entity in a FictionBook")
            << "--info"
            << "fb2-entity"
            << "error" << QStringList{"\"fb2-entity.epub\"", entity};
        QTest::newRow("FictionBook sections 10,000 deep")
            << "--info"
            << "fb2-deep"
            << "error" << QStringList{"\"fb2-deep.epub\"", nested};
        QTest::newRow("FictionBook of 20,000 sections") << "--info"
                                                        << "fb2-sections-20000"
                                                        << "ok" << QStringList{};
        QTest::newRow("padded FictionBook")
            << "--info"
            << "fb2-blanks"
            << "error" << QStringList{"\"book.fb2\" of", "is too large"};
    }
    void endsWithinBounds() {
        QFETCH(QString, command);
        QFETCH(QString, book);
        QFETCH(QString, status);
        QFETCH(QStringList, message);
        const HostileBook* hostile = FindHostileBook(book);
        QVERIFY(hostile);
        BookFolder folder;
        const QString path = folder.write(hostile->make(), book + ".epub");

        const ChildRun run = runChild(PAGOLIN_BINARY, {command, path}, HangMs);
        QVERIFY(run.started);
        QVERIFY2(run.finished,
                 qPrintable(QString("%1 did not end within %2 s").arg(command).arg(HangMs / 1000)));
        // The engine's own processes are not counted: they are not this process's children.
        if (MemoryIsMeasured)
            QVERIFY2(run.peakKiB < MemoryLimitKiB,
                     qPrintable(QString("%1 took %2 MiB").arg(command).arg(run.peakKiB / 1024)));
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["status"].toString(), status);
        const QString said = json["message"].toString();
        for (const QString& part : message)
            QVERIFY2(said.contains(part), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(HostileBooksTest)
#include "test_hostile_books.moc"
