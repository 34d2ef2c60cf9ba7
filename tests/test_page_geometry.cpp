/*
 * Tests the pure calculations behind the reader's pages. PageLayout turns a view size, display
 * choice and zoom into a PageGeometry of pages, column width and margins, and into a key.
 * PageLayout also maps display names both ways. ReadModes maps read modes and themes to names and
 * picks a theme for a light or dark desktop. ReadingPlace finds the chapter, percentage and pages
 * left from chapter start pages, and formats them as text. Each `_data` slot builds rows that the
 * slot of the same name fetches and compares. No state is shared between rows.
 */
#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"
#include "viewer/ReadingPlace.h"

#include <QTest>

// The pages of a view: how many side by side, how wide the text column, how large the margins.
class PageGeometryTest : public QObject {
    Q_OBJECT
private slots:
    // The columns hold the expected number of pages side by side, the column width, the side
    // margin and the top margin.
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
        // Two pages of 640 pixels each: 576 + 2 * 32 = 640.
        QTest::newRow("1280x1024 automatic")
            << QSize(1280, 1024) << automatic << 1.0 << 2 << 576 << 32 << 40;
        // 800x600 stays single under Automatic: 640 + 2 * 80 = 800.
        QTest::newRow("800x600 automatic")
            << QSize(800, 600) << automatic << 1.0 << 1 << 640 << 80 << 24;
        // A portrait view stays single: 640 + 2 * 180 = 1000.
        QTest::newRow("portrait stays single")
            << QSize(1000, 1400) << automatic << 1.0 << 1 << 640 << 180 << 56;
        // Two pages of 200 pixels: 168 + 2 * 16 = 200.
        QTest::newRow("double when asked")
            << QSize(400, 300) << PageDisplay::Double << 1.0 << 2 << 168 << 16 << 16;
        // Zoomed text keeps a line of about as many characters, as far as the page allows.
        QTest::newRow("zoomed") << QSize(1200, 950) << single << 1.5 << 1 << 960 << 120 << 38;
        // At zoom 2.0 the column would outgrow the page, so it stops at the smallest margins: 720
        // + 2 * 40 = 800.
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
        // The page width is the view width divided by the number of pages, in whole pixels.
        QCOMPARE(g.pageWidth, view.width() / pages);
        // The column and both margins fill the page exactly, with no pixel left over.
        QCOMPARE(g.column + 2 * g.side, g.pageWidth);
        QVERIFY(g.textArea().height() > 0);
    }

    // A view with no width gives an invalid geometry.
    void noViewNoPages() { QVERIFY(!PageLayout().geometry(QSize(0, 300)).isValid()); }

    // Everything that shapes the pages changes the key a page table is remembered under.
    void keyFollowsTheShape() {
        PageLayout layout;
        // The same inputs give the same key; each variant below changes the height, the display or
        // the zoom.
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
    // Each name must map to its display and back again.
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
        // Checks the mode name both ways and the theme on a light and a dark desktop. It also
        // checks that themeName and themeFromName round-trip, with ok set to true.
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
        // The capitalised "Dark" is not a kept name, so names are matched case by case.
        QCOMPARE(ReadModes::fromName("Dark"), ReadMode::FollowDesktop);
        bool ok = true;
        // An unknown theme name sets ok to false.
        ReadModes::themeFromName("neon", &ok);
        QVERIFY(!ok);
    }

    // Where am I: the chapter of the page shown, the share read and the chapter's pages left.
    // Chapters are given by their first pages in contents order (0: not counted yet).
    void readingPlace_data() {
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("left");
        // Chapters start on pages 1, 5 and 9 of 10. Showing page 6 gives chapter 1 (the one
        // starting at 5), 6 / 10 = 60%, and pages 7 and 8 left before page 9.
        const QList<int> three = {1, 5, 9};
        QTest::newRow("first page") << three << 1 << 1 << 10 << 0 << 10 << 3;
        QTest::newRow("inside the second") << three << 6 << 6 << 10 << 1 << 60 << 2;
        QTest::newRow("last page of a chapter") << three << 8 << 8 << 10 << 1 << 80 << 0;
        QTest::newRow("last page of the book") << three << 10 << 10 << 10 << 2 << 100 << 0;
        // The chapter comes from the first page shown (8, chapter 1), the percentage from the last
        // (9 / 10 = 90%), and nothing is left in chapter 1.
        QTest::newRow("two pages, the next chapter beside")
            << three << 8 << 9 << 10 << 1 << 90 << 0;
        // Page 1 lies before the first chapter at page 3, so the chapter is -1. The percentage 1 /
        // 8 is rounded down to 12, and page 2 is left before page 3.
        QTest::newRow("before the first chapter")
            << QList<int>{3, 6} << 1 << 1 << 8 << -1 << 12 << 1;
        // Chapter starts are matched by page, not by list order: page 2 falls in the chapter
        // starting at 1 (index 1), with pages 3 and 4 left before page 5.
        QTest::newRow("chapters out of page order")
            << QList<int>{5, 1} << 2 << 2 << 8 << 1 << 25 << 2;
        // Two chapters start on page 4, and the first of them is chosen. 4 / 6 rounds down to 66%,
        // and pages 5 and 6 are left to the end of the book.
        QTest::newRow("two on one page: the first")
            << QList<int>{1, 4, 4} << 4 << 4 << 6 << 1 << 66 << 2;
        // The start of 0 is skipped, so page 3 is in chapter 0, with pages 4 to 6 left before page
        // 7.
        QTest::newRow("not counted yet is skipped")
            << QList<int>{1, 0, 7} << 3 << 3 << 10 << 0 << 30 << 3;
        // With no chapters, the pages left run to the end of the book: 3 and 4.
        QTest::newRow("no contents") << QList<int>{} << 2 << 2 << 4 << -1 << 50 << 2;
        // With no page shown, there is no chapter, 0% and nothing left.
        QTest::newRow("nothing shown") << three << 0 << 0 << 10 << -1 << 0 << 0;
    }
    void readingPlace() {
        QFETCH(QList<int>, starts);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, count);
        QFETCH(int, chapter);
        QFETCH(int, percent);
        QFETCH(int, left);
        const ReadingPlace place = ReadingPlace::of(starts, first, last, count);
        QCOMPARE(place.chapter, chapter);
        QCOMPARE(place.percent, percent);
        QCOMPARE(place.pagesLeft, left);
    }

    void readingPlaceText_data() {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("text");
        // The parts are joined with em dashes.
        QTest::newRow("counted") << 0 << 5 << true
                                 << QString::fromUtf8(
                                        "Loomings \u2014 42% \u2014 5 pages left in the chapter");
        // One page left uses the singular "page".
        QTest::newRow("one left") << 0 << 1 << true
                                  << QString::fromUtf8(
                                         "Loomings \u2014 42% \u2014 1 page left in the chapter");
        QTest::newRow("last page")
            << 0 << 0 << true
            << QString::fromUtf8("Loomings \u2014 42% \u2014 last page of the chapter");
        // While pages are still being counted, only the title is shown.
        QTest::newRow("while counting") << 0 << 5 << false << "Loomings";
        // With no chapter, only the percentage is shown.
        QTest::newRow("no chapter") << -1 << 5 << true << "42%";
    }
    void readingPlaceText() {
        QFETCH(int, chapter);
        QFETCH(int, left);
        QFETCH(bool, counted);
        QFETCH(QString, text);
        ReadingPlace place;
        place.chapter = chapter;
        place.percent = 42;
        place.pagesLeft = left;
        // The title is passed with a leading space and a trailing newline, and the expected texts
        // show it trimmed.
        QCOMPARE(place.text(" Loomings\n", counted), text);
    }

    void unknownNameIsAutomatic() {
        // Unknown and empty names both fall back to Automatic.
        QCOMPARE(PageLayout::displayFromName("sideways"), PageDisplay::Automatic);
        QCOMPARE(PageLayout::displayFromName(QString()), PageDisplay::Automatic);
    }
};

// Runs with a QCoreApplication and no widgets, since every slot here is a plain calculation.
QTEST_GUILESS_MAIN(PageGeometryTest)
#include "test_page_geometry.moc"
