/*
 * Tests how BookmarkStore keeps bookmarks in the settings file: one key per book, each bookmark an
 * entry that toValue and fromValue convert. Entries are read back in the order of their numbers,
 * and damaged ones are dropped. SettingsStore is used beside the store to show that other keys
 * survive and to plant damaged values by hand. The last test runs the application binary with
 * --bookmarks against a store written in a temporary config folder and checks the JSON it prints.
 */
#include "app/Bookmarks.h"
#include "app/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Bookmarks as kept in the settings file: per book, in order, each entry on its own so that a
// damaged one costs only itself.

namespace {

// A path with a space in it, used only as the key the store files bookmarks under; no file is made
// there.
const QString Book = QStringLiteral("/books/moby dick.epub");

Bookmark mark(const QString& doc, double place,
              const QString& caption = QStringLiteral("Call me")) {
    // Every mark shares the document prefix and the chapter Loomings, so marks differ only by
    // document, place and caption.
    return {QStringLiteral("epub://local/") + doc, place, QStringLiteral("Loomings"), caption};
}

} // namespace

class BookmarksTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // Any message box is answered with Ok, so a store error that asks the user cannot block
        // the run; cleanup removes the responder again.
        setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    }
    void cleanup() { setMessageBoxResponder({}); }

    // Written and read back in order, per book; writing again replaces the list; other
    // settings stay.
    void keptPerBookInOrder() {
        BookmarkStore store(file());
        SettingsStore(file()).writeKey("Software/EPub", {{"MRU1", "/books/a.epub"}});
        // The two marks at c2.xhtml 0.5 must both survive as separate entries, and the last
        // caption mixes non-ASCII guillemets with double quotes to check that they round-trip.
        const QList<Bookmark> marks = {
            mark("c2.xhtml", 0.5), mark("c1.xhtml", 0.0), mark("c2.xhtml", 0.5, "Two on one page"),
            mark("c9.xhtml", 1.0, QString::fromUtf8("\u00abQuoted\u00bb \"x\""))};
        QVERIFY(store.write(Book, marks));
        QVERIFY(store.write("/books/other.epub", {mark("x.xhtml", 0.25)}));
        // Read through a fresh store on the same file, so the result comes from the file and not
        // from anything the first store holds.
        QCOMPARE(BookmarkStore(file()).read(Book), marks);
        QCOMPARE(store.read("/books/other.epub").size(), 1);
        QVERIFY(store.read("/books/none.epub").isEmpty());
        QVERIFY(store.write(Book, {marks.at(1)}));
        QCOMPARE(store.read(Book), QList<Bookmark>{marks.at(1)});
        QCOMPARE(SettingsStore(file()).readKey("Software/EPub")->values.value("MRU1"),
                 QString("/books/a.epub"));
        QVERIFY(store.write(Book, {}));
        QVERIFY(store.read(Book).isEmpty());
    }

    // A damaged entry is passed over; the others are kept, in their order.
    void damagedEntriesAreSkipped_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("not JSON") << "[\"epub://local/a.xhtml\", 0.5";
        QTest::newRow("too short") << "[\"epub://local/a.xhtml\", 0.5]";
        QTest::newRow("place not a number") << "[\"epub://local/a.xhtml\", \"half\", \"\", \"\"]";
        QTest::newRow("no document") << "[\"\", 0.5, \"\", \"\"]";
        QTest::newRow("an object") << "{\"document\": \"a.xhtml\"}";
        QTest::newRow("empty") << "";
    }
    void damagedEntriesAreSkipped() {
        QFETCH(QString, value);
        BookmarkStore store(file());
        QVERIFY(
            store.write(Book, {mark("a.xhtml", 0.1), mark("b.xhtml", 0.2), mark("c.xhtml", 0.3)}));
        SettingsStore settings(file());
        // The three marks written above must sit under Bookmark1 to Bookmark3: overwriting
        // Bookmark2 loses b.xhtml, which is why a, c and d are expected.
        SettingsValues values = settings.readKey(BookmarkStore::KeyPrefix + Book)->values;
        values.insert("Bookmark2", value);
        // As text, Bookmark10 sorts before Bookmark2; expecting d.xhtml last shows that entries
        // are ordered by their number.
        values.insert("Bookmark10", BookmarkStore::toValue(mark("d.xhtml", 0.4)));
        values.insert("Note", "not a bookmark");
        QVERIFY(settings.writeKey(BookmarkStore::KeyPrefix + Book, values));
        const QList<Bookmark> read = store.read(Book);
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(0).documentUrl, QString("epub://local/a.xhtml"));
        QCOMPARE(read.at(1).documentUrl, QString("epub://local/c.xhtml"));
        QCOMPARE(read.at(2).documentUrl, QString("epub://local/d.xhtml")); // 10 after 3
    }

    void aPlaceOutsideTheDocumentIsKeptInside() {
        Bookmark b;
        // Places are clamped into 0..1 on reading, and the entry still counts as read: 7 becomes
        // 1.0 and -2 becomes 0.0.
        QVERIFY(BookmarkStore::fromValue("[\"epub://local/a.xhtml\", 7, \"\", \"\"]", b));
        QCOMPARE(b.place, 1.0);
        QVERIFY(BookmarkStore::fromValue("[\"epub://local/a.xhtml\", -2, \"\", \"\"]", b));
        QCOMPARE(b.place, 0.0);
    }

    // --bookmarks prints the bookmarks kept for a book, found by its full path.
    void bookmarksCommandPrintsJson() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QDir().mkpath(m_dir.filePath("books"));
        const QString book = m_dir.filePath("books/b.epub");
        QVERIFY(BookmarkStore(config.filePath("Pagolin/settings.ini"))
                    .write(QFileInfo(book).absoluteFilePath(),
                           {mark("c1.xhtml", 0.25, "It was"), mark("c2.xhtml", 1.0)}));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The binary looks for its settings under XDG_CONFIG_HOME, so pointing that at the
        // temporary folder makes it read the Pagolin/settings.ini written above.
        env.insert("XDG_CONFIG_HOME", config.path());
        p.setProcessEnvironment(env);
        // Run from the books folder, the relative argument b.epub has to be made absolute to match
        // the key written with absoluteFilePath.
        p.setWorkingDirectory(m_dir.filePath("books"));
        p.start(PAGOLIN_BINARY, {"--bookmarks", "b.epub"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray list = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QCOMPARE(list.size(), 2);
        const QJsonObject first = list.at(0).toObject();
        // QJsonObject returns its keys sorted, so this also checks that no other field is printed.
        QCOMPARE(first.keys(), QStringList({"caption", "chapter", "document", "place"}));
        QCOMPARE(first["caption"].toString(), QString("It was"));
        QCOMPARE(first["chapter"].toString(), QString("Loomings"));
        QCOMPARE(first["document"].toString(), QString("epub://local/c1.xhtml"));
        QCOMPARE(first["place"].toDouble(), 0.25);
        // A book without bookmarks gives an empty list.
        p.start(PAGOLIN_BINARY, {"--bookmarks", "none.epub"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // none.epub does not exist, yet the command still exits with 0 and prints an empty array.
        QCOMPARE(QJsonDocument::fromJson(p.readAllStandardOutput()).array().size(), 0);
    }

private:
    // m_dir lives as long as the test object, so every test function of this class uses the same
    // settings file.
    QString file() const { return m_dir.filePath("config/settings.ini"); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(BookmarksTest)
#include "test_bookmarks.moc"
