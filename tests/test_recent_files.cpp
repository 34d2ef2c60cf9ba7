/*
 * Checks the recent-files list against a settings file in a temporary folder. Entries load from
 * numbered MRU values under one section, new paths go to the top and push out the oldest past the
 * limit, and a save writes them back while leaving other sections and names in place. Each test
 * builds its own SettingsFixture, so the file is absent unless a row writes it, and the fixture's
 * recorder catches any message box. Menu tests attach the list to a QMenu and check that it adds
 * and removes only its own actions, forgets a destroyed menu and reports clicks. A file that
 * cannot be read is reported once and is not overwritten.
 */
#include "app/MessageBoxes.h"
#include "app/RecentFiles.h"
#include "tests/MessageBoxRecorder.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The key every test reads and writes. Its "/" belongs to the name, so the file holds the key
// escaped in one section header, as the expected texts below show.
const QString Key = QStringLiteral("Software/EPub");

/// A settings file in a folder of its own, and the message boxes shown while it is in use.
class SettingsFixture {
public:
    SettingsFixture() { QVERIFY(m_dir.isValid()); }

    // The file lies one folder below the temporary one, so writeFile must create config/ first,
    // and a fresh fixture starts with no file at all.
    QString file() const { return m_dir.filePath(QStringLiteral("config/settings.ini")); }

    void writeFile(const QByteArray& text) const {
        QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Returns an empty array when the file is missing or cannot be opened, as when a folder stands
    // in its place.
    QByteArray readFile() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    /// The values stored under "Software/EPub".
    SettingsValues stored() const {
        // Parses the file through SettingsStore, so rows compare the values of this one key rather
        // than raw bytes; a missing key gives empty values.
        const auto key = SettingsStore(file()).readKey(Key);
        return key ? key->values : SettingsValues();
    }

    MessageBoxRecorder boxes;

private:
    QTemporaryDir m_dir;
};

// The text of each action in menu order, including actions the list did not add.
QStringList captions(const QMenu& menu) {
    QStringList out;
    for (const QAction* a : menu.actions())
        out << a->text();
    return out;
}

} // namespace

class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    // In test mode the standard locations point at test folders, so no test here touches the
    // user's own ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // With no file the list is empty and the menu keeps only its own action. The file appears only
    // on save, and the newer path takes MRU1. A new object on the same file then loads both paths
    // in that order.
    void firstRunHasNoItemsAndFirstSaveCreatesTheKey() {
        SettingsFixture settings;
        QMenu menu;
        menu.addAction(QStringLiteral("Other"));
        RecentFiles mru(nullptr, settings.file());
        mru.setRegistryPath(Key);
        mru.setParentMenu(&menu);
        QVERIFY(mru.items().isEmpty());
        QCOMPARE(captions(menu), QStringList{QStringLiteral("Other")});
        QVERIFY(!QFile::exists(settings.file()));

        mru.addFile(QStringLiteral("/books/first.epub"));
        mru.save();
        QCOMPARE(settings.readFile(), QByteArray("[Software%252FEPub]\n"
                                                 "MRU1=/books/first.epub\n"));
        mru.addFile(QStringLiteral("/books/second.epub"));
        mru.save();
        // "Software/EPub" is one section; its "/" does not make a group "Software".
        QCOMPARE(settings.readFile(), QByteArray("[Software%252FEPub]\n"
                                                 "MRU1=/books/second.epub\n"
                                                 "MRU2=/books/first.epub\n"));
        QCOMPARE(captions(menu),
                 (QStringList{QStringLiteral("Other"), QStringLiteral("/books/second.epub"),
                              QStringLiteral("/books/first.epub")}));
        // No box is shown on a first run, although the file did not exist.
        QVERIFY(settings.boxes.shown.isEmpty());

        RecentFiles next(nullptr, settings.file());
        next.setRegistryPath(Key);
        QCOMPARE(next.items(), (QStringList{QStringLiteral("/books/second.epub"),
                                            QStringLiteral("/books/first.epub")}));
    }

    // Each row gives the file's text (null for no file), what loads from it, the paths added in
    // order, the list after those adds, and the values stored under the key after a save.
    void loadAddAndSave_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<SettingsValues>("stored");

        // Four entries, newest first. The first row shows that a fifth add drops MRU4.
        const QByteArray four = "[Software%252FEPub]\nMRU1=/b/d.epub\nMRU2=/b/c.epub\n"
                                "MRU3=/b/b.epub\nMRU4=/b/a.epub\n";
        QTest::newRow("a fifth book drops the oldest")
            << four << QStringList{"/b/d.epub", "/b/c.epub", "/b/b.epub", "/b/a.epub"}
            << QStringList{"/b/e.epub"}
            << QStringList{"/b/e.epub", "/b/d.epub", "/b/c.epub", "/b/b.epub"}
            << SettingsValues{{"MRU1", "/b/e.epub"},
                              {"MRU2", "/b/d.epub"},
                              {"MRU3", "/b/c.epub"},
                              {"MRU4", "/b/b.epub"}};
        QTest::newRow("a listed book moves to the top")
            << four << QStringList{"/b/d.epub", "/b/c.epub", "/b/b.epub", "/b/a.epub"}
            << QStringList{"/b/b.epub"}
            << QStringList{"/b/b.epub", "/b/d.epub", "/b/c.epub", "/b/a.epub"}
            << SettingsValues{{"MRU1", "/b/b.epub"},
                              {"MRU2", "/b/d.epub"},
                              {"MRU3", "/b/c.epub"},
                              {"MRU4", "/b/a.epub"}};
        // Paths match without regard to ASCII case: the listed entry is replaced by the added
        // spelling rather than kept beside it.
        QTest::newRow("a case variant moves to the top in its new case")
            << QByteArray("[Software%252FEPub]\nMRU1=/b/One.epub\nMRU2=/b/Two.epub\n")
            << QStringList{"/b/One.epub", "/b/Two.epub"} << QStringList{"/B/TWO.epub"}
            << QStringList{"/B/TWO.epub", "/b/One.epub"}
            << SettingsValues{{"MRU1", "/B/TWO.epub"}, {"MRU2", "/b/One.epub"}};
        // The accented lowercase and uppercase letters count as different, so both paths stay.
        QTest::newRow("only ASCII letters fold")
            << QByteArray("[Software%252FEPub]\nMRU1=/b/\xc3\xa9.epub\n")
            << QStringList{"/b/\u00e9.epub"} << QStringList{"/b/\u00c9.epub"}
            << QStringList{"/b/\u00c9.epub", "/b/\u00e9.epub"}
            << SettingsValues{{"MRU1", "/b/\u00c9.epub"}, {"MRU2", "/b/\u00e9.epub"}};
        // Only MRU1 and MRU3 load. After adding d the list is d, a, c, so the save writes MRU1 to
        // MRU3 and leaves MRU5 and Other as they were.
        QTest::newRow("a gap loads packed; the save clears up to the gap")
            << QByteArray("[Software%252FEPub]\nMRU1=/b/a.epub\nMRU3=/b/c.epub\n"
                          "MRU5=/b/e.epub\nOther=kept\n")
            << QStringList{"/b/a.epub", "/b/c.epub"} << QStringList{"/b/d.epub"}
            << QStringList{"/b/d.epub", "/b/a.epub", "/b/c.epub"}
            << SettingsValues{{"MRU1", "/b/d.epub"},
                              {"MRU2", "/b/a.epub"},
                              {"MRU3", "/b/c.epub"},
                              {"MRU5", "/b/e.epub"},
                              {"Other", "kept"}};
        // MRU1 is missing, so the save clears nothing and MRU2 stays beside the new MRU1.
        QTest::newRow("names that are not MRU numbers are not entries")
            << QByteArray("[Software%252FEPub]\nMRU01=/b/x.epub\nmru2=/b/y.epub\n"
                          "MRU2=/b/b.epub\nMRUx=/b/z.epub\n")
            << QStringList{"/b/b.epub"} << QStringList{} << QStringList{"/b/b.epub"}
            << SettingsValues{{"MRU01", "/b/x.epub"},
                              {"mru2", "/b/y.epub"},
                              {"MRU1", "/b/b.epub"},
                              {"MRU2", "/b/b.epub"},
                              {"MRUx", "/b/z.epub"}};
        // An empty path adds nothing and leaves the stored value alone.
        QTest::newRow("an empty name is ignored")
            << QByteArray("[Software%252FEPub]\nMRU1=/b/a.epub\n") << QStringList{"/b/a.epub"}
            << QStringList{""} << QStringList{"/b/a.epub"} << SettingsValues{{"MRU1", "/b/a.epub"}};
        // Starting with no file, the first save creates it, and the stored value keeps its commas,
        // quotes and "=" unaltered.
        QTest::newRow("paths with commas, quotes and '='")
            << QByteArray() << QStringList{} << QStringList{"/b/a, \"b\" = c.epub"}
            << QStringList{"/b/a, \"b\" = c.epub"}
            << SettingsValues{{"MRU1", "/b/a, \"b\" = c.epub"}};
        // A plain [Software] section is another key: its MRU1 is not loaded, and loadAddAndSave
        // checks that its bytes survive the save.
        QTest::newRow("another key of the same file stays")
            << QByteArray("[Software]\nMRU1=/elsewhere.epub\n") << QStringList{}
            << QStringList{"/b/a.epub"} << QStringList{"/b/a.epub"}
            << SettingsValues{{"MRU1", "/b/a.epub"}};
    }

    void loadAddAndSave() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, added);
        QFETCH(QStringList, list);
        QFETCH(SettingsValues, stored);
        SettingsFixture settings;
        // Rows with a null array start with no file at all.
        if (!file.isNull())
            settings.writeFile(file);

        RecentFiles mru(nullptr, settings.file());
        mru.setRegistryPath(Key);
        QCOMPARE(mru.items(), loaded);
        for (const QString& name : added)
            mru.addFile(name);
        QCOMPARE(mru.items(), list);
        mru.save();
        QCOMPARE(settings.stored(), stored);
        QVERIFY(settings.boxes.shown.isEmpty());
        if (file.startsWith("[Software]"))
            QVERIFY(settings.readFile().contains("[Software]\nMRU1=/elsewhere.epub\n"));
    }

    // Each row sets the limit after three adds. It gives the limit read back, the count at once,
    // and the count after one more add.
    void maxItems_data() {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("kept");
        QTest::addColumn<int>("countNow");
        QTest::addColumn<int>("countAfterAdd");

        QTest::newRow("0 keeps the entries until the next add, which trims to 1")
            << 0u << 1u << 3 << 1;
        QTest::newRow("2 drops the oldest at once") << 2u << 2u << 2 << 2;
        // A value above 2147483647 reads back as 2147483646, while 2147483647 itself is kept as
        // given.
        QTest::newRow("more than 2147483647 is capped") << 3000000000u << 2147483646u << 3 << 4;
        QTest::newRow("the largest value is kept") << 2147483647u << 2147483647u << 3 << 4;
    }

    void maxItems() {
        QFETCH(quint32, value);
        QFETCH(quint32, kept);
        QFETCH(int, countNow);
        QFETCH(int, countAfterAdd);
        SettingsFixture settings;
        QMenu menu;
        // No registry path is set, so these checks concern only the list and the menu.
        RecentFiles mru(nullptr, settings.file());
        mru.setParentMenu(&menu);
        for (const char* name : {"/b/a.epub", "/b/b.epub", "/b/c.epub"})
            mru.addFile(QString::fromLatin1(name));

        mru.setMaxItems(value);
        QCOMPARE(mru.maxItems(), kept);
        QCOMPARE(mru.items().size(), countNow);
        QCOMPARE(mru.items().first(), QStringLiteral("/b/c.epub"));
        // The menu starts empty, so its action count equals the item count.
        QCOMPARE(menu.actions().size(), countNow);
        mru.addFile(QStringLiteral("/b/d.epub"));
        QCOMPARE(mru.items().size(), countAfterAdd);
        QCOMPARE(mru.items().first(), QStringLiteral("/b/d.epub"));
        QCOMPARE(menu.actions().size(), countAfterAdd);
    }

    // The action text doubles "&" so Qt does not take it as an accelerator mark. With full paths
    // off, only the file name is shown, still escaped.
    void captionsShowAmpersandsAndOptionallyTheFileNameOnly() {
        SettingsFixture settings;
        QMenu menu;
        RecentFiles mru(nullptr, settings.file());
        mru.setParentMenu(&menu);
        mru.addFile(QStringLiteral("/b/Tom & Jerry.epub"));
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("/b/Tom && Jerry.epub"));
        // What the menu shows: the doubled "&" is one "&", not an accelerator mark.
        QCOMPARE(menu.actions().at(0)->iconText(), QStringLiteral("/b/Tom & Jerry.epub"));

        mru.setShowFullPath(false);
        QCOMPARE(captions(menu), QStringList{QStringLiteral("Tom && Jerry.epub")});
    }

    // Two lists share one menu, and each appends after the actions already there. Moving mru to
    // another menu removes only mru's actions.
    void onlyItsOwnItemsAreRemoved() {
        SettingsFixture settings;
        QMenu menu;
        menu.addAction(QStringLiteral("Before"));
        RecentFiles mru(nullptr, settings.file());
        RecentFiles other(nullptr, settings.file());
        other.setParentMenu(&menu);
        other.addFile(QStringLiteral("/other.epub"));
        mru.setParentMenu(&menu);
        mru.addFile(QStringLiteral("/b/a.epub"));
        mru.addFile(QStringLiteral("/b/b.epub"));
        QCOMPARE(captions(menu), (QStringList{"Before", "/other.epub", "/b/b.epub", "/b/a.epub"}));

        QMenu second;
        second.addAction(QStringLiteral("Stays"));
        mru.setParentMenu(&second);
        QCOMPARE(captions(menu), (QStringList{"Before", "/other.epub"}));
        QCOMPARE(captions(second), (QStringList{"Stays", "/b/b.epub", "/b/a.epub"}));
    }

    // Deleting the menu clears parentMenu(), and later adds still update the list.
    void aDestroyedMenuIsForgotten() {
        SettingsFixture settings;
        RecentFiles mru(nullptr, settings.file());
        auto* menu = new QMenu;
        mru.setParentMenu(menu);
        mru.addFile(QStringLiteral("/b/a.epub"));
        delete menu;
        QCOMPARE(mru.parentMenu(), nullptr);
        mru.addFile(QStringLiteral("/b/b.epub"));
        QCOMPARE(mru.items().size(), 2);
    }

    // Captions show file names only, yet the handler gets the full stored path and the list itself
    // as sender. Index 1 is the older entry. A click neither reorders the list nor writes the
    // file.
    void aClickReportsTheStoredPathAndChangesNothing() {
        SettingsFixture settings;
        QMenu menu;
        RecentFiles mru(nullptr, settings.file());
        mru.setShowFullPath(false);
        mru.setParentMenu(&menu);
        mru.addFile(QStringLiteral("/b/a.epub"));
        mru.addFile(QStringLiteral("/b/b.epub"));
        QList<QPair<QObject*, QString>> clicks;
        mru.setOnClick([&](QObject* sender, const QString& name) {
            clicks.append({sender, name});
        });

        menu.actions().at(1)->trigger();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).first, &mru);
        QCOMPARE(clicks.at(0).second, QStringLiteral("/b/a.epub"));
        QCOMPARE(mru.items(), (QStringList{"/b/b.epub", "/b/a.epub"}));
        QVERIFY(!QFile::exists(settings.file()));
    }

    void aClickHandlerMayChangeTheList() {
        SettingsFixture settings;
        QMenu menu;
        RecentFiles mru(nullptr, settings.file());
        mru.setParentMenu(&menu);
        mru.addFile(QStringLiteral("/b/a.epub"));
        mru.addFile(QStringLiteral("/b/b.epub"));
        // The window's open adds the book again: the clicked item is rebuilt under its click.
        mru.setOnClick([&](QObject*, const QString& name) { mru.addFile(name); });
        menu.actions().at(1)->trigger();
        // Delivers pending deleteLater requests, so the menu is inspected after any actions
        // dropped during the click are really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(mru.items(), (QStringList{"/b/a.epub", "/b/b.epub"}));
        QCOMPARE(captions(menu), (QStringList{"/b/a.epub", "/b/b.epub"}));
    }

    // Two files with a damaged line, one of them in a section other than the key's, and a folder
    // where the file should be.
    void anUnreadableFileIsReportedOnceAndNotOverwritten_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("damaged section line")
            << false << QByteArray("[Software%252FEPub\nMRU1=/b/a.epub\n[Mine]\nkeep=1\n");
        QTest::newRow("damaged line in another section")
            << false << QByteArray("[Software%252FEPub]\nMRU1=/b/a.epub\n[Mine]\nno equals\n");
        QTest::newRow("a folder in its place") << true << QByteArray();
    }

    // Three saves by two objects on the same unreadable file show one box naming the file. The
    // file keeps its bytes, or stays a folder, while the list in memory still takes the new paths.
    void anUnreadableFileIsReportedOnceAndNotOverwritten() {
        QFETCH(bool, folder);
        QFETCH(QByteArray, content);
        SettingsFixture settings;
        if (folder)
            QVERIFY(QDir().mkpath(settings.file()));
        else
            settings.writeFile(content);

        RecentFiles mru(nullptr, settings.file());
        mru.setRegistryPath(Key);
        mru.addFile(QStringLiteral("/b/new.epub"));
        mru.save();
        mru.addFile(QStringLiteral("/b/newer.epub"));
        mru.save();
        RecentFiles again(nullptr, settings.file());
        again.setRegistryPath(Key);
        again.addFile(QStringLiteral("/b/third.epub"));
        again.save();

        QCOMPARE(settings.boxes.shown.size(), 1);
        QVERIFY2(settings.boxes.texts().at(0).contains(settings.file()),
                 qPrintable(settings.boxes.texts().at(0)));
        QVERIFY(settings.boxes.texts().at(0).contains(QStringLiteral("cannot be read")));
        if (folder)
            QVERIFY(QFileInfo(settings.file()).isDir());
        else
            QCOMPARE(settings.readFile(), content);
        QCOMPARE(mru.items().first(), QStringLiteral("/b/newer.epub"));
    }
};

QTEST_MAIN(RecentFilesTest)
#include "test_recent_files.moc"
