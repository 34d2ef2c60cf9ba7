/*
 * Checks the pure window-placement functions against worked rectangles: the area a window gets at
 * its first start, how a remembered area is fitted back onto the screens present now, and how a
 * placement is written to and read back from an INI file. Each geometry test passes plain
 * rectangles, margins and a screen list straight to the functions, so no window is created. The
 * file tests save with saveWindowPlacement, then edit the INI by hand through QSettings, then read
 * it with loadWindowPlacement; a load that yields nothing means the window opens as at its first
 * start.
 */
#include "app/WindowPlacement.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Each size is two thirds of the available one, cut to a whole number, and the result is
    // centred. For example, 1280 gives 853 and x = 0 + (1280 - 853) / 2 = 213; 994 gives 662 and y
    // = 30 + (994 - 662) / 2 = 196.
    void firstStartTakesTwoThirdsOfTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("area");
        QTest::newRow("1280x1024 less a panel")
            << QRect(0, 30, 1280, 994) << QRect(213, 196, 853, 662);
        // A desktop scale of 2 halves the screen in the window's own pixels.
        QTest::newRow("the same screen at scale 2")
            << QRect(0, 15, 640, 497) << QRect(107, 98, 426, 331);
        // Placement is measured from the screen's own origin: a width of 682 centred in 1024 gives
        // x = 1920 + 171 = 2091.
        QTest::newRow("a second screen right of the first")
            << QRect(1920, 0, 1024, 768) << QRect(2091, 128, 682, 512);
    }
    void firstStartTakesTwoThirdsOfTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, area);
        const QRect first = firstWindowArea(available);
        QCOMPARE(first, area);
        // The cut-down, centred area must also lie wholly within the available area.
        QVERIFY(available.contains(first));
    }

    // `primary` indexes `screens`, and `frame` is the window decoration around the client area,
    // here a 30-pixel title bar with 4-pixel borders.
    void aRememberedWindowIsFittedToTheScreens_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QRect>("fitted");
        const QRect left(0, 0, 1280, 1024);
        const QRect right(1280, 0, 1920, 1080);
        const QMargins titleBar(4, 30, 4, 4);
        QTest::newRow("inside its screen: kept")
            << QRect(100, 130, 800, 600) << titleBar << QList<QRect>{left} << 0
            << QRect(100, 130, 800, 600);
        QTest::newRow("on the second screen: kept there")
            << QRect(1500, 100, 800, 600) << titleBar << QList<QRect>{left, right} << 0
            << QRect(1500, 100, 800, 600);
        // With the frame, 1344 + 34 exceeds 1024, so the height becomes 1024 - 34 = 990 and y
        // becomes 30, which puts the frame top at 0. The right frame edge, 200 + 1134 + 4 = 1338,
        // sticks out by 58, so x moves to 142.
        QTest::newRow("larger than the screen: shrunk into it, title bar on screen")
            << QRect(200, 300, 1134, 1344) << titleBar << QList<QRect>{left} << 0
            << QRect(142, 30, 1134, 990);
        // Without a frame, the area is pushed in by its overhang: x = 1280 - 800 = 480 and y =
        // 1024 - 600 = 424.
        QTest::newRow("standing out right and below: moved in")
            << QRect(1000, 900, 800, 600) << QMargins() << QList<QRect>{left} << 0
            << QRect(480, 424, 800, 600);
        QTest::newRow("title bar above the screen: moved down")
            << QRect(100, 10, 800, 600) << titleBar << QList<QRect>{left} << 0
            << QRect(100, 30, 800, 600);
        // 100 pixels lie on the left screen and 700 on the right, so the window moves wholly onto
        // the right one, at x = 1280.
        QTest::newRow("mostly on the second screen: goes there")
            << QRect(1180, 100, 800, 600) << QMargins() << QList<QRect>{left, right} << 0
            << QRect(1280, 100, 800, 600);
        // The area touches no listed screen, so it is centred on the primary: (1280 - 800) / 2 =
        // 240 and (1024 - 600) / 2 = 212.
        QTest::newRow("its screen is gone: centred on the primary one")
            << QRect(1500, 100, 800, 600) << QMargins() << QList<QRect>{left} << 0
            << QRect(240, 212, 800, 600);
        // Primary index 1 is the right screen: x = 1280 + (1920 - 800) / 2 = 1840 and y = (1080 -
        // 600) / 2 = 240.
        QTest::newRow("its screen is gone, the primary is the second one")
            << QRect(-2000, 100, 800, 600) << QMargins() << QList<QRect>{left, right} << 1
            << QRect(1840, 240, 800, 600);
        QTest::newRow("no screen known: unchanged")
            << QRect(-2000, 100, 800, 600) << QMargins() << QList<QRect>{} << 0
            << QRect(-2000, 100, 800, 600);
    }
    void aRememberedWindowIsFittedToTheScreens() {
        QFETCH(QRect, area);
        QFETCH(QMargins, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(int, primary);
        QFETCH(QRect, fitted);
        QCOMPARE(fitWindowArea(area, frame, screens, primary), fitted);
    }

    // A file that does not exist yet reads as no placement. A negative x and every field must
    // survive the round trip.
    void thePlacementIsKeptAndReadBack() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(!loadWindowPlacement(file));
        WindowPlacement kept;
        kept.area = QRect(-300, 40, 900, 700);
        kept.frame = QMargins(2, 28, 2, 2);
        kept.maximized = true;
        kept.contentsWidth = 310;
        saveWindowPlacement(kept, file);
        const std::optional<WindowPlacement> read = loadWindowPlacement(file);
        QVERIFY(read);
        QCOMPARE(read->area, kept.area);
        QCOMPARE(read->frame, kept.frame);
        QCOMPARE(read->maximized, true);
        QCOMPARE(read->contentsWidth, 310);
    }

    // A placement edited by hand or cut short is not used: the window then opens as at its
    // first start.
    void aDamagedPlacementIsIgnored_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("no width") << "Width"
                                  << "";
        QTest::newRow("a width that is no number") << "Width"
                                                   << "wide";
        QTest::newRow("no height") << "Height"
                                   << "0";
        QTest::newRow("a negative height") << "Height"
                                           << "-5";
    }
    // Writes a valid placement first, so that only the edited key can make the load fail.
    void aDamagedPlacementIsIgnored() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        WindowPlacement kept;
        kept.area = QRect(10, 20, 900, 700);
        saveWindowPlacement(kept, file);
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.beginGroup(SettingsStore::sectionName(WindowSettingsKey));
            // An empty value in the table means the key is deleted rather than set.
            if (value.isEmpty())
                settings.remove(key);
            else
                settings.setValue(key, value);
        }
        QVERIFY(!loadWindowPlacement(file));
    }
};

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
