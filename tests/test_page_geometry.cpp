#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"

#include <QTest>

// The pages of a view: how many side by side, how wide the text column, how large the margins.
class PageGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void geometry_data() {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<PageDisplay>("display");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("top");
        const auto single = PageDisplay::Single;
        const auto automatic = PageDisplay::Automatic;
        // A narrow view: the column takes the width less the smallest margins.
        QTest::newRow("400x300") << QSize(400, 300) << single << 1.0 << 1 << 360 << 20 << 16;
        // A wide one keeps a readable line, centred.
        QTest::newRow("1200x950 single")
            << QSize(1200, 950) << single << 1.0 << 1 << 640 << 280 << 38;
        QTest::newRow("1280x1024 automatic")
            << QSize(1280, 1024) << automatic << 1.0 << 2 << 576 << 32 << 40;
        QTest::newRow("800x600 automatic")
            << QSize(800, 600) << automatic << 1.0 << 1 << 640 << 80 << 24;
        QTest::newRow("portrait stays single")
            << QSize(1000, 1400) << automatic << 1.0 << 1 << 640 << 180 << 56;
        QTest::newRow("double when asked")
            << QSize(400, 300) << PageDisplay::Double << 1.0 << 2 << 168 << 16 << 16;
        // Zoomed text keeps a line of about as many characters, as far as the page allows.
        QTest::newRow("zoomed") << QSize(1200, 950) << single << 1.5 << 1 << 960 << 120 << 38;
        QTest::newRow("zoomed to the margins")
            << QSize(800, 600) << single << 2.0 << 1 << 720 << 40 << 24;
        // Odd widths: whole pixels, the column takes what the halving leaves over.
        QTest::newRow("odd width") << QSize(401, 301) << single << 1.0 << 1 << 361 << 20 << 16;
        // Margins never eat a tiny view.
        QTest::newRow("tiny") << QSize(30, 20) << single << 1.0 << 1 << 24 << 3 << 2;
    }
    void geometry() {
        QFETCH(QSize, view);
        QFETCH(PageDisplay, display);
        QFETCH(double, zoom);
        QFETCH(int, pages);
        QFETCH(int, column);
        QFETCH(int, side);
        QFETCH(int, top);
        PageLayout layout;
        layout.setDisplay(display);
        layout.setZoom(zoom);
        const PageGeometry g = layout.geometry(view);
        QCOMPARE(g.pages, pages);
        QCOMPARE(g.column, column);
        QCOMPARE(g.side, side);
        QCOMPARE(g.top, top);
        QCOMPARE(g.pageWidth, view.width() / pages);
        QCOMPARE(g.column + 2 * g.side, g.pageWidth);
        QVERIFY(g.textArea().height() > 0);
    }

    void noViewNoPages() { QVERIFY(!PageLayout().geometry(QSize(0, 300)).isValid()); }

    // Everything that shapes the pages changes the key a page table is remembered under.
    void keyFollowsTheShape() {
        PageLayout layout;
        const QByteArray base = layout.geometry(QSize(800, 600)).key();
        QCOMPARE(layout.geometry(QSize(800, 600)).key(), base);
        QVERIFY(layout.geometry(QSize(800, 601)).key() != base);
        layout.setDisplay(PageDisplay::Double);
        QVERIFY(layout.geometry(QSize(800, 600)).key() != base);
        layout.setDisplay(PageDisplay::Automatic);
        layout.setZoom(1.15);
        QVERIFY(layout.geometry(QSize(800, 600)).key() != base);
    }

    void displayNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PageDisplay>("display");
        QTest::newRow("automatic") << "automatic" << PageDisplay::Automatic;
        QTest::newRow("single") << "single" << PageDisplay::Single;
        QTest::newRow("double") << "double" << PageDisplay::Double;
    }
    void displayNames() {
        QFETCH(QString, name);
        QFETCH(PageDisplay, display);
        QCOMPARE(PageLayout::displayName(display), name);
        QCOMPARE(PageLayout::displayFromName(name), display);
    }

    // Read modes: each kept name reads back; "Follow the desktop" is Dark on a dark desktop and
    // the book's own colours on a light one; anything else (an older file) follows the desktop.
    void readModes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ReadMode>("mode");
        QTest::addColumn<ReadTheme>("onLight");
        QTest::addColumn<ReadTheme>("onDark");
        QTest::newRow("desktop") << "desktop" << ReadMode::FollowDesktop << ReadTheme::Book
                                 << ReadTheme::Dark;
        QTest::newRow("book") << "book" << ReadMode::Book << ReadTheme::Book << ReadTheme::Book;
        QTest::newRow("light") << "light" << ReadMode::Light << ReadTheme::Light
                               << ReadTheme::Light;
        QTest::newRow("sepia") << "sepia" << ReadMode::Sepia << ReadTheme::Sepia
                               << ReadTheme::Sepia;
        QTest::newRow("dark") << "dark" << ReadMode::Dark << ReadTheme::Dark << ReadTheme::Dark;
    }
    void readModes() {
        QFETCH(QString, name);
        QFETCH(ReadMode, mode);
        QFETCH(ReadTheme, onLight);
        QFETCH(ReadTheme, onDark);
        QCOMPARE(ReadModes::name(mode), name);
        QCOMPARE(ReadModes::fromName(name), mode);
        QCOMPARE(ReadModes::theme(mode, false), onLight);
        QCOMPARE(ReadModes::theme(mode, true), onDark);
        bool ok = false;
        const ReadTheme theme = ReadModes::themeFromName(ReadModes::themeName(onDark), &ok);
        QVERIFY(ok);
        QCOMPARE(theme, onDark);
    }
    void unknownReadModeFollowsTheDesktop() {
        QCOMPARE(ReadModes::fromName(QString()), ReadMode::FollowDesktop);
        QCOMPARE(ReadModes::fromName("Dark"), ReadMode::FollowDesktop);
        bool ok = true;
        ReadModes::themeFromName("neon", &ok);
        QVERIFY(!ok);
    }

    void unknownNameIsAutomatic() {
        QCOMPARE(PageLayout::displayFromName("sideways"), PageDisplay::Automatic);
        QCOMPARE(PageLayout::displayFromName(QString()), PageDisplay::Automatic);
    }
};

QTEST_GUILESS_MAIN(PageGeometryTest)
#include "test_page_geometry.moc"
