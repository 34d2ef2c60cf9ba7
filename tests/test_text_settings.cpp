#include "app/CommandLine.h"
#include "app/MessageBoxes.h"
#include "app/PreferencesDialog.h"
#include "app/SettingsStore.h"
#include "app/ViewSettings.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/Zoom.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

// The reader's text settings: the Preferences dialog changes the page shown at once, the pages
// are counted again exactly as the view lays them out, the place is kept, and the choice is kept
// for the next run.

namespace {

QByteArray prose(int paragraphs, int from = 1) {
    QByteArray out;
    for (int i = from; i < from + paragraphs; ++i)
        out += "<p>Paragraph " + QByteArray::number(i) +
               " of ordinary prose that wraps over several lines, with words of every length "
               "and a few longer ones, notwithstanding the hyphenation of extraordinarily "
               "long words.</p>";
    return out;
}

/// Three chapters of prose (one with preformatted text and a centred line), in English.
QString proseBook(BookFolder& folder) {
    const QByteArray style = "<style>p { text-align: left; font-family: monospace; } "
                             ".centre { text-align: center; }</style>";
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Prose</dc:title><dc:language>en</dc:language>",
                    "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>"
                    "<item id=\"c\" href=\"c.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>"))
        .add("a.xhtml", xhtml("<p class=\"centre\">A centred line</p>" + prose(12), style))
        .add("b.xhtml", xhtml(prose(25, 100) + "<pre>code stays  as it is</pre>", style))
        .add("c.xhtml", xhtml(prose(3, 200), style));
    return folder.write(w);
}

/// Every document's page count as the view lays it out, against the page table's.
QStringList countsAgainstTheView(ReaderWindow& r) {
    QStringList differences;
    const PageTable& table = r.viewer().pageTable();
    QStringList documents;
    for (const PageInfo& row : table.rows())
        if (!documents.contains(row.href))
            documents << row.href;
    for (const QString& url : documents) {
        r.viewer().goToPage(table.firstPageOf(url));
        if (!waitUntil([&r] { return r.viewer().isSettled(); }, 60000))
            return {QStringLiteral("not settled")};
        const int shown =
            evaluate(*r.window.htmlView(),
                     LayoutScripts::call(QStringLiteral("pageCount"), r.viewer().geometry()))
                .toInt();
        if (shown != table.pageCountOf(url))
            differences << QStringLiteral("%1: view %2, table %3")
                               .arg(url)
                               .arg(shown)
                               .arg(table.pageCountOf(url));
    }
    return differences;
}

QString computed(ReaderWindow& r, const QString& selector, const QString& property) {
    return evaluate(*r.window.htmlView(),
                    QStringLiteral("getComputedStyle(document.querySelector(%1))[%2]")
                        .arg(LayoutScripts::quoted(selector), LayoutScripts::quoted(property)))
        .toString();
}

/// The reader window of a 500 x 400 view that the dialog's tests take turns with.
struct Reader : ReaderWindow {
    Reader() : ReaderWindow(QSize(500, 400)) {}
};

} // namespace

class TextSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // Each setting chosen in the dialog changes the page shown at once; the book is counted
    // again, in the measuring pages, exactly as the view lays each document out; Cancel comes
    // back to the pages and the place of before. A font that is not installed falls back to
    // another one without a fault.
    void eachSettingIsCountedAsTheViewShowsIt_data() {
        QTest::addColumn<QString>("box");      // the dialog's control
        QTest::addColumn<QVariant>("value");   // the entry chosen, by its data
        QTest::addColumn<QString>("selector"); // an element the setting shows in
        QTest::addColumn<QString>("property"); // its computed style
        QTest::addColumn<QString>("expected"); // what that becomes (a part of it)
        QTest::addColumn<bool>("morePages");   // whether the book must have more pages
        QTest::newRow("serif") << "fontBox" << QVariant("serif") << "p"
                               << "fontFamily"
                               << "serif" << false;
        QTest::newRow("sans-serif") << "fontBox" << QVariant("sans-serif") << "p"
                                    << "fontFamily"
                                    << "sans-serif" << false;
        QTest::newRow("not installed") << "fontBox" << QVariant("No Such Family Anywhere") << "p"
                                       << "fontFamily"
                                       << "\"No Such Family Anywhere\", serif" << false;
        QTest::newRow("line spacing") << "lineSpacingBox" << QVariant(1.8) << "p"
                                      << "lineHeight"
                                      << "px" << true;
        QTest::newRow("narrow margins") << "marginsBox" << QVariant(int(PageMargins::Narrow)) << "p"
                                        << "display"
                                        << "block" << false;
        QTest::newRow("wide margins") << "marginsBox" << QVariant(int(PageMargins::Wide)) << "p"
                                      << "display"
                                      << "block" << false;
        QTest::newRow("justified")
            << "justificationBox" << QVariant(int(Justification::On)) << "p:not(.centre)"
            << "textAlign"
            << "justify" << false;
        QTest::newRow("not justified")
            << "justificationBox" << QVariant(int(Justification::Off)) << "p:not(.centre)"
            << "textAlign"
            << "start" << false;
        QTest::newRow("hyphenated") << "hyphenationBox" << QVariant(true) << "p"
                                    << "hyphens"
                                    << "auto" << false;
        QTest::newRow("larger") << "sizeBox"
                                << QVariant(zoomStep(zoomStep(1.0f, ZoomInFactor), ZoomInFactor))
                                << "body"
                                << "zoom"
                                << "1.3" << true;
    }
    void eachSettingIsCountedAsTheViewShowsIt() {
        QFETCH(QString, box);
        QFETCH(QVariant, value);
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        QFETCH(bool, morePages);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, proseBook(folder));
        const int pages = r.pageCount();
        const PageTable& table = r.viewer().pageTable();
        const int bStart = table.firstPageOf("epub://local/b.xhtml");
        r.viewer().goToPage(bStart + 3);
        settle(r);
        const QString before = computed(r, selector, property);
        const PageGeometry geometry = r.viewer().geometry();
        QString document;
        double place = 0;
        QVERIFY(r.viewer().currentPlace(document, place));
        bool sawDialog = false;
        r.window.preferencesShown = [&](PreferencesDialog& dialog) {
            sawDialog = true;
            if (auto* check = dialog.findChild<QCheckBox*>(box)) {
                check->setChecked(value.toBool());
            } else {
                auto* combo = dialog.findChild<QComboBox*>(box);
                QVERIFY(combo);
                // A family removed from the system since the list was made.
                if (combo->findData(value) < 0 && box == "fontBox")
                    combo->addItem(value.toString(), value);
                const int i = combo->findData(value);
                QVERIFY2(i >= 0, qPrintable(value.toString()));
                combo->setCurrentIndex(i);
            }
            // At once, while the dialog is open.
            settle(r);
            const QString now = computed(r, selector, property);
            QVERIFY2(now.contains(expected), qPrintable(now));
            if (morePages)
                QVERIFY2(r.pageCount() > pages, qPrintable(QString::number(r.pageCount())));
            if (box == "marginsBox")
                QVERIFY(value.toInt() == int(PageMargins::Wide)
                            ? r.viewer().geometry().side > geometry.side
                            : r.viewer().geometry().side < geometry.side);
            // The page shown holds the text read before.
            const QString pageOfPlace = LayoutScripts::call("pageOfPlace", r.viewer().geometry(),
                                                            {QString::number(place, 'g', 17)});
            QCOMPARE(evaluate(*r.window.htmlView(), pageOfPlace).toInt() + 1,
                     r.viewer().pageTable().row(r.page()).relPage);
            QCOMPARE(countsAgainstTheView(r), QStringList());
            dialog.reject();
        };
        r.window.action(Command::Preferences)->trigger();
        QVERIFY(sawDialog);
        settle(r);
        TextSettings book;
        book.language = "en";
        QCOMPARE(r.viewer().textSettings(), book);
        QCOMPARE(computed(r, selector, property), before);
        QCOMPARE(r.pageCount(), pages);
        QCOMPARE(r.viewer().geometry(), geometry);
        QCOMPARE(loadTextSettings(), TextSettings());
    }

    // The choice made in the dialog is kept for the next run, size included; a settings file
    // written before there were text settings gives the book's own text at its own size, and
    // values that are not understood read as the defaults.
    void keptForTheNextRun() {
        {
            ReaderWindow r(QSize(400, 300));
            r.window.preferencesShown = [](PreferencesDialog& dialog) {
                dialog.fontBox->setCurrentIndex(dialog.fontBox->findData("sans-serif"));
                dialog.lineSpacingBox->setCurrentIndex(dialog.lineSpacingBox->findData(1.5));
                dialog.marginsBox->setCurrentIndex(
                    dialog.marginsBox->findData(int(PageMargins::Wide)));
                dialog.justificationBox->setCurrentIndex(
                    dialog.justificationBox->findData(int(Justification::On)));
                dialog.hyphenationBox->setChecked(true);
                dialog.sizeBox->setCurrentIndex(
                    dialog.sizeBox->findData(zoomStep(1.0f, ZoomInFactor)));
                QCOMPARE(dialog.sizeBox->currentText(), "115%");
                dialog.accept();
            };
            r.window.action(Command::Preferences)->trigger();
        }
        ReaderWindow again(QSize(400, 300));
        const TextSettings kept = again.viewer().textSettings();
        QCOMPARE(kept.font, "sans-serif");
        QCOMPARE(kept.lineSpacing, 1.5);
        QCOMPARE(kept.margins, PageMargins::Wide);
        QCOMPARE(kept.justification, Justification::On);
        QVERIFY(kept.hyphenation);
        QCOMPARE(again.viewer().zoom(), 1.15f);

        QTemporaryDir dir;
        const QString file = dir.filePath("settings.ini");
        QVERIFY(SettingsStore(file).writeKey(ViewSettingsKey,
                                             {{"PageDisplay", "single"}, {"ReadMode", "dark"}}));
        QCOMPARE(loadTextSettings(file), TextSettings());
        QCOMPARE(loadZoom(file), 1.0f);
        QVERIFY(SettingsStore(file).writeKey(ViewSettingsKey, {{"LineSpacing", "7"},
                                                               {"Margins", "vast"},
                                                               {"Justification", "x"},
                                                               {"Hyphenation", "maybe"},
                                                               {"Zoom", "900"},
                                                               {"Font", " Serif Pro "}}));
        TextSettings odd = loadTextSettings(file);
        QCOMPARE(odd.font, "Serif Pro");
        odd.font.clear();
        QCOMPARE(odd, TextSettings());
        QCOMPARE(loadZoom(file), ZoomMax);
        // The other view settings stay as they were.
        TextSettings serif;
        serif.font = "serif";
        saveTextSettings(serif, file);
        QCOMPARE(SettingsStore(file).readKey(ViewSettingsKey)->values.value("Zoom"), "900");
    }

    // The dialog offers the zoom's steps from the smallest to the largest, each in per cent, and
    // a size kept from outside them as it is.
    void sizesAreTheZoomSteps() {
        const QList<float> steps = PreferencesDialog::zoomSteps();
        QCOMPARE(steps.first(), ZoomMinStored);
        QCOMPARE(steps.last(), ZoomMax);
        QVERIFY(steps.contains(1.0f));
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        PreferencesDialog dialog({TextSettings(), 1.234f});
        QCOMPARE(dialog.sizeBox->currentText(), "123%");
        QCOMPARE(dialog.sizeBox->count(), steps.size() + 1);
        QCOMPARE(dialog.choice().zoom, 1.234f);
        TextSettings notInstalled;
        notInstalled.font = "No Such Family";
        PreferencesDialog missing({notInstalled, 1.0f});
        QCOMPARE(missing.fontBox->currentText(), "No Such Family (not installed)");
        QCOMPARE(missing.choice().text.font, "No Such Family");
    }

    // --render takes the text settings; a value it does not know is refused with the reason.
    void renderOptions_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");
        QTest::newRow("all") << QStringList{"--font",    "DejaVu Sans", "--line-spacing",
                                            "1.2",       "--margins",   "narrow",
                                            "--justify", "off",         "--hyphenate",
                                            "--zoom",    "150"}
                             << "";
        QTest::newRow("spacing") << QStringList{"--line-spacing", "2"}
                                 << "--line-spacing takes book, 1.2, 1.5 or 1.8";
        QTest::newRow("margins") << QStringList{"--margins", "huge"}
                                 << "--margins takes narrow, normal or wide";
        QTest::newRow("justify") << QStringList{"--justify", "yes"}
                                 << "--justify takes book, on or off";
        QTest::newRow("zoom") << QStringList{"--zoom", "1000"}
                              << "--zoom takes a size in per cent from 10 to 500";
    }
    void renderOptions() {
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        const CommandLine cl = CommandLine::parse(
            QStringList{"--render", "book.epub", "--page", "1", "--out", "x.png"} + options);
        QCOMPARE(cl.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(cl.text.font, "DejaVu Sans");
        QCOMPARE(cl.text.lineSpacing, 1.2);
        QCOMPARE(cl.text.margins, PageMargins::Narrow);
        QCOMPARE(cl.text.justification, Justification::Off);
        QVERIFY(cl.text.hyphenation);
        QCOMPARE(cl.zoom, 1.5f);
    }
};

PAGOLIN_ENGINE_TEST_MAIN(TextSettingsTest)
#include "test_text_settings.moc"
