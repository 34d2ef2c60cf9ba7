#include "tests/ChildRun.h"
#include "tests/HostileBooks.h"
#include "tests/TestBooks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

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
    // `message` is a part of the message the book gets; `status` that of --info.
    void endsWithinBounds_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("message");
        const QString entity = "is refused: its entity \"e\" has 4000 characters";
        const QString nested = "is refused: its elements are nested more than 256 deep";
        QTest::newRow("entity in the package")
            << "package-entity"
            << "error" << QStringList{"\"OEBPS/content.opf\"", entity};
        QTest::newRow("entity in the NCX") << "ncx-entity"
                                           << "error" << QStringList{"\"OEBPS/toc.ncx\"", entity};
        QTest::newRow("namespace name in the package")
            << "package-namespace"
            << "error" << QStringList{"\"OEBPS/content.opf\" of", "is too large"};
        // The navigation document is left out; the spine gives the table of contents.
        QTest::newRow("namespace name in the navigation document") << "nav-namespace"
                                                                   << "ok" << QStringList{};
        QTest::newRow("padded container")
            << "container-blanks"
            << "error" << QStringList{"\"META-INF/container.xml\" of", "is too large"};
        QTest::newRow("navigation points 10,000 deep")
            << "ncx-deep"
            << "error" << QStringList{"\"OEBPS/toc.ncx\"", nested};
        QTest::newRow("navigation points 3,000 deep")
            << "ncx-3000-levels"
            << "error" << QStringList{"\"OEBPS/toc.ncx\"", nested};
        QTest::newRow("metadata 100,000 deep")
            << "metadata-deep"
            << "error" << QStringList{"\"OEBPS/content.opf\"", nested};
        QTest::newRow("100,000 navigation points")
            << "navpoints-100000"
            << "error" << QStringList{"\"OEBPS/toc.ncx\" of", "is too large"};
    }
    void endsWithinBounds() {
        QFETCH(QString, book);
        QFETCH(QString, status);
        QFETCH(QStringList, message);
        const HostileBook* hostile = FindHostileBook(book);
        QVERIFY(hostile);
        BookFolder folder;
        const QString path = folder.write(hostile->make(), book + ".epub");

        const ChildRun run = runChild(PAGOLIN_BINARY, {"--info", path}, HangMs);
        QVERIFY(run.started);
        QVERIFY2(run.finished,
                 qPrintable(QString("--info did not end within %1 s").arg(HangMs / 1000)));
        if (MemoryIsMeasured)
            QVERIFY2(run.peakKiB < MemoryLimitKiB,
                     qPrintable(QString("--info took %1 MiB").arg(run.peakKiB / 1024)));
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json["status"].toString(), status);
        const QString said = json["message"].toString();
        for (const QString& part : message)
            QVERIFY2(said.contains(part), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(HostileBooksTest)
#include "test_hostile_books.moc"
