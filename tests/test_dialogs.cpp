/*
 * Exercises the program's dialogs: the book properties dialog with its labelled read-only value
 * boxes that wrap and grow, and the conversion of a book's description markup to plain text. It
 * also covers the keys that close the dialogs, the about box with its injected link opener, and
 * the Find dialog. Test books are built as EPUB packages in a caller's BookFolder and opened with
 * Book. whileModal arms a zero-delay timer before running a command, so the timer fires inside the
 * dialog's own event loop and can inspect and close it. Each command is then checked by the class
 * name of the dialog that came up.
 */
#include "app/AboutBox.h"
#include "app/DescriptionText.h"
#include "app/FindDialog.h"
#include "app/PropertiesDialog.h"
#include "app/WrappedText.h"
#include "book/Book.h"
#include "tests/TestBooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Two literals are joined so the text is far wider than the description box and must wrap over
// several lines.
const QString LongDescription =
    QStringLiteral("A description long enough to run far past the right edge of its box, ") +
    QStringLiteral("which wraps it onto further lines instead of cutting it off there.");

/// Opens a book with every metadata field but the publisher; `title` and `description` are
/// written into the package document as they stand.
std::unique_ptr<Book>
bookWithoutPublisher(BookFolder& folder, const QByteArray& title = " The Title ",
                     const QByteArray& description = LongDescription.toUtf8()) {
    // Title and description are pasted into the package XML unescaped, so callers can pass markup
    // or entities that the XML parser resolves first; the blanks around the default title let the
    // properties test check that it is trimmed.
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>" + title +
                        "</dc:title><dc:creator>Ann Author</dc:creator>"
                        "<dc:language>en</dc:language><dc:rights>CC BY</dc:rights>"
                        "<dc:description>" +
                        description +
                        "</dc:description><dc:identifier id=\"uid\">urn:x:1</dc:identifier>",
                    "<item id=\"a\" href=\"a.html\"/>", "<itemref idref=\"a\"/>"))
        .add("a.html", xhtml("<p>a</p>"));
    // Returned on the heap so the caller owns the book.
    auto book = std::make_unique<Book>();
    book->openBook(folder.write(w));
    return book;
}

/// True when every text of `dialog`'s labels is shown whole.
bool labelsShownWhole(const QWidget& dialog) {
    // Labels showing a pixmap are skipped; any text label narrower or lower than its size hint
    // counts as cut off, and the first such label makes the answer false.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->pixmap().isNull() && (label->width() < label->sizeHint().width() ||
                                         label->height() < label->sizeHint().height()))
            return false;
    }
    return true;
}

/// The caption of the label on the same row as `edit`.
QString labelBeside(const QWidget& dialog, const QWidget* edit) {
    // A label matches when its top edge equals the box's and it lies wholly to the left; the first
    // match wins, and an empty string means no label was found.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->geometry().top() == edit->geometry().top() &&
            label->geometry().right() < edit->geometry().left())
            return label->text();
    }
    return {};
}

/// Runs `command`, which shows a modal dialog, and hands that dialog to `inspect` while it
/// runs; returns the dialog's class name, empty when none came up.
template <typename Command, typename Inspect> QString whileModal(Command command, Inspect inspect) {
    // Stays empty unless the timer below finds a modal widget.
    QString shown;
    // Armed before command() because a modal dialog blocks in its own event loop, and a zero timer
    // runs inside that loop; capturing by reference holds because the lambda runs before this
    // function returns, either during command() or in the processEvents() below.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown = QString::fromLatin1(modal->metaObject()->className());
        inspect(modal);
        // inspect may already have accepted or rejected the dialog, and rejecting only a visible
        // one keeps that result; the cast assumes the modal widget is a QDialog.
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->reject();
    });
    command();
    // When command() showed no dialog the timer is still pending; this runs it, it finds no modal
    // widget, and the result stays empty.
    QCoreApplication::processEvents();
    return shown;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void propertiesShowEachFieldBesideItsLabel() {
        BookFolder folder;
        const auto book = bookWithoutPublisher(folder);
        TfrmProperties dialog;
        dialog.showBook(*book);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), QStringLiteral("About this book..."));
        // Each row pairs a box with the caption expected beside it and its text; the publisher is
        // empty because the test book has none, and the title has lost its blanks.
        const QList<QPair<WrappedText*, QPair<QString, QString>>> rows = {
            {dialog.edtTitle, {"Title", "The Title"}},
            {dialog.edtCreator, {"Creator", "Ann Author"}},
            {dialog.edtLang, {"Language", "en"}},
            {dialog.edtPublisher, {"Publisher", ""}},
            {dialog.edtRights, {"Rights", "CC BY"}},
            {dialog.edtDesc, {"Description", LongDescription}},
            {dialog.edtIdent, {"Ident", "urn:x:1"}},
        };
        // Starting at -1 lets the first box pass with any top of 0 or more.
        int previousTop = -1;
        for (const auto& [edit, expected] : rows) {
            QCOMPARE(labelBeside(dialog, edit), expected.first);
            QCOMPARE(edit->text(), expected.second);
            // Top to bottom in this order: rights above description.
            QVERIFY(edit->geometry().top() > previousTop);
            previousTop = edit->geometry().top();
            // Each box must be read-only, frameless and take focus only by a click.
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->frameShape(), QFrame::NoFrame);
            QCOMPARE(edit->focusPolicy(), Qt::ClickFocus);
        }
        QVERIFY(dialog.edtTitle->font().bold());
        QVERIFY(dialog.edtCreator->font().italic());
    }

    // Long values wrap, a long word anywhere, and grow the box downwards; the dialog can be
    // resized, and a narrower one wraps more.
    void longValuesWrap_data() {
        QTest::addColumn<QByteArray>("title");
        // 50 repeats of six characters give 300 characters; the second row has no break point at
        // all, so the box must wrap inside the word.
        QTest::newRow("300 characters in words") << QByteArray("Words ").repeated(50);
        QTest::newRow("300 characters without a blank") << QByteArray(300, 'x');
    }
    void longValuesWrap() {
        QFETCH(QByteArray, title);
        BookFolder folder;
        const auto book = bookWithoutPublisher(folder, title);
        TfrmProperties dialog;
        dialog.showBook(*book);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // "Words " ends in a blank, which the dialog trims, so the expected text is trimmed too.
        QCOMPARE(dialog.edtTitle->text(), QString::fromLatin1(title.trimmed()));
        // Differing minimum and maximum sizes show the dialog can be resized.
        QVERIFY(dialog.minimumSize() != dialog.maximumSize());
        const auto fitsWidth = [](const WrappedText* box) {
            // One pixel of slack allows for the document's fractional size against the viewport's
            // whole pixels.
            return box->document()->size().width() <= box->viewport()->width() + 1;
        };
        const auto fitsHeight = [](const WrappedText* box) {
            return box->document()->size().height() <= box->viewport()->height() + 1;
        };
        QVERIFY(fitsWidth(dialog.edtTitle));
        // The language box holds one short line, so its height is that of one line.
        const int oneLine = dialog.edtLang->height();
        const int wide = dialog.edtTitle->height();
        QVERIFY2(wide > 2 * oneLine, qPrintable(QString("%1 / %2").arg(wide).arg(oneLine)));
        // Every line of the title is in view: the box is as high as its text.
        QVERIFY(fitsHeight(dialog.edtTitle));

        // Two thirds of the width, for example 600 pixels become 400, which forces more lines.
        dialog.resize(dialog.width() * 2 / 3, dialog.height());
        // Retried because the layout settles over later events after the resize.
        QTRY_VERIFY(dialog.edtTitle->height() > wide);
        QVERIFY(fitsWidth(dialog.edtTitle));
        QVERIFY(fitsHeight(dialog.edtTitle));
    }

    void theDescriptionIsTextThatCanBeCopied() {
        BookFolder folder;
        // The description is escaped once for the XML, so after parsing it is markup: "&amp;amp;"
        // becomes "&amp;" and then "&", "&amp;hellip;" becomes the ellipsis, and the two
        // paragraphs are parted by an empty line.
        const auto book = bookWithoutPublisher(
            folder, "T",
            "&lt;div&gt;&lt;p&gt;Against &lt;i&gt;all &lt;b&gt;odds&lt;/b&gt;&lt;/i&gt; "
            "&amp;amp; more&amp;hellip;&lt;/p&gt;&lt;p&gt;Second part&lt;/p&gt;&lt;/div&gt;");
        TfrmProperties dialog;
        dialog.showBook(*book);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        WrappedText* desc = dialog.edtDesc;
        const QString text = QStringLiteral("Against all odds & more\u2026\n\nSecond part");
        QCOMPARE(desc->text(), text);
        // The description takes the room the dialog has left.
        QVERIFY(desc->height() > 3 * dialog.edtLang->height());

        // Still selectable and copyable although read-only.
        desc->setFocus();
        // Ctrl+A then Ctrl+C select all the text and copy it to the clipboard.
        QTest::keyClick(desc, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(desc, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void descriptionsBecomeText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        // Text with no markup is kept as it is, so "<" and "&" need no escaping.
        QTest::newRow("plain text stays") << "Just words, 3 < 4 & more."
                                          << "Just words, 3 < 4 & more.";
        QTest::newRow("plain line breaks stay") << "Line one\nLine two"
                                                << "Line one\nLine two";
        QTest::newRow("nested markup and entities")
            << "<div><p>Against <i>all <b>odds</b></i> &amp; more&hellip;</p>"
               "<p>Second&nbsp;part</p></div>"
            << "Against all odds & more\u2026\n\nSecond part";
        QTest::newRow("escaped characters only, line breaks kept")
            << "Tom &amp; Jerry\nsecond line &#8212; &#x2014;"
            << "Tom & Jerry\nsecond line \u2014 \u2014";
        QTest::newRow("line break inside a paragraph") << "<p>one<br/> two</p>"
                                                       << "one\ntwo";
        // List items are parted by an empty line, as paragraphs are.
        QTest::newRow("list items") << "<ul><li>a</li><li>b</li></ul>"
                                    << "a\n\nb";
        // The image is dropped and the blanks around it collapse to one, leaving "see here".
        QTest::newRow("a picture is left out, not fetched")
            << "<p>see <img src=\"/etc/hostname\"/> here</p>"
            << "see here";
        // Blanks and line breaks around the markup are trimmed away.
        QTest::newRow("markup with white space around") << "\n  <p>x</p>\n"
                                                        << "x";
    }
    void descriptionsBecomeText() {
        QFETCH(QString, description);
        QFETCH(QString, text);
        QCOMPARE(DescriptionText(description), text);
    }

    void keysCloseTheDialogs_data() {
        QTest::addColumn<bool>("about");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusInBox");
        // Holds a QDialog::DialogCode as an int.
        QTest::addColumn<int>("result");
        QTest::newRow("properties: Esc")
            << false << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
        QTest::newRow("properties: Enter")
            << false << int(Qt::Key_Return) << false << int(QDialog::Accepted);
        // Enter in a read-only value box still reaches the dialog and accepts it.
        QTest::newRow("properties: Enter in a value box")
            << false << int(Qt::Key_Return) << true << int(QDialog::Accepted);
        QTest::newRow("properties: Esc in a value box")
            << false << int(Qt::Key_Escape) << true << int(QDialog::Rejected);
        QTest::newRow("about: Esc")
            << true << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
        QTest::newRow("about: Enter presses OK")
            << true << int(Qt::Key_Return) << false << int(QDialog::Accepted);
    }

    void keysCloseTheDialogs() {
        QFETCH(bool, about);
        QFETCH(int, key);
        QFETCH(bool, focusInBox);
        QFETCH(int, result);
        std::unique_ptr<QDialog> dialog;
        if (about)
            dialog = std::make_unique<TAboutBox>();
        else
            dialog = std::make_unique<TfrmProperties>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QWidget* target = dialog.get();
        if (focusInBox) {
            // The cast holds only because every row with focusInBox set is a properties row.
            target = static_cast<TfrmProperties*>(dialog.get())->edtDesc;
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key(key));
        // The key must close the dialog and leave the result the row expects.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), result);
    }

    void propertiesCommand() {
        Book closed;
        // A book that was never opened brings up no dialog, so the class name stays empty.
        QString shown = whileModal([&] { showBookProperties(nullptr, closed); }, [](QWidget*) {});
        QCOMPARE(shown, QString());

        BookFolder folder;
        const auto book = bookWithoutPublisher(folder);
        QString title;
        shown = whileModal(
            [&] { showBookProperties(nullptr, *book); },
            [&](QWidget* w) { title = static_cast<TfrmProperties*>(w)->edtTitle->text(); });
        QCOMPARE(shown, QStringLiteral("TfrmProperties"));
        QCOMPARE(title, QStringLiteral("The Title"));
    }

    void aboutBoxShowsTheProgramAndOpensTheWebAddress() {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // Set before the box is built, which reads the program icon; the red top-left pixel
        // checked below proves it was used.
        QApplication::setWindowIcon(QIcon(red));
        QList<QUrl> opened;
        // The opener is injected so that clicking the link records the address instead of opening
        // it, and returning true reports success.
        TAboutBox box(nullptr, [&](const QUrl& url) {
            opened << url;
            return true;
        });
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.ProductName->text(), QStringLiteral("Pagolin"));
        QCOMPARE(box.Version->text(), QStringLiteral("Version: 1.0"));
        QVERIFY(box.Copyright->text().contains(QStringLiteral("The Pagolin developers")));
        QVERIFY(!box.Copyright->text().contains(u'\n'));
        QCOMPARE(box.ProgramIcon->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));

        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(box.Comments, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://pagolin.invalid/"))});
        // Clicking the link opens the address exactly once and leaves the box open.
        QVERIFY(box.isVisible());
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // Laid out, not placed: the texts are whole at the box's own font and at a large one.
    void aboutTextsAreWhole_data() {
        QTest::addColumn<int>("pixels");
        // 0 keeps the box's own font, and 24 sets a 24-pixel font.
        QTest::newRow("own font") << 0;
        QTest::newRow("large font") << 24;
    }
    void aboutTextsAreWhole() {
        QFETCH(int, pixels);
        TAboutBox box(nullptr, [](const QUrl&) { return true; });
        if (pixels > 0) {
            QFont large = box.font();
            large.setPixelSize(pixels);
            box.setFont(large);
        }
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Retried until the layout has sized every label to its hint after show().
        QTRY_VERIFY(labelsShownWhole(box));
        QVERIFY(box.Copyright->text().endsWith(QStringLiteral("The Pagolin developers")));
        // The OK button gets at least the width its text needs.
        QVERIFY(box.OKButton->width() >= box.OKButton->sizeHint().width());
        // A dialog border: the box cannot be resized.
        QCOMPARE(box.minimumSize(), box.maximumSize());
    }

    // The Find box is wide enough for its title with the program's name after it, so the
    // window manager need not cut it; it starts with the text and the options of the search
    // before.
    void theFindBoxShowsItsWholeTitle() {
        QString title;
        int width = 0;
        QString initial;
        bool matchCase = false;
        std::optional<FindRequest> found;
        const QString shown = whileModal(
            [&] {
                // The dialog starts from the text "before" and the options {true, false}, whose
                // first member is matchCase, as the check below shows.
                found = FindDialog::ask(nullptr, {QStringLiteral("before"), {true, false}});
            },
            [&](QWidget* w) {
                auto* box = static_cast<FindDialog*>(w);
                title = box->windowTitle();
                width = box->width();
                initial = box->request().text;
                matchCase = box->request().options.matchCase;
                // The inspector reads the starting values, then types new ones and accepts, so
                // ask() returns them; whileModal leaves an accepted, hidden dialog alone.
                box->findChild<QLineEdit*>(QStringLiteral("findText"))->setText("after");
                box->findChild<QCheckBox*>(QStringLiteral("wholeWords"))->setChecked(true);
                box->accept();
            });
        QCOMPARE(shown, QStringLiteral("FindDialog"));
        QCOMPARE(title, QStringLiteral("Find"));
        QCOMPARE(initial, QStringLiteral("before"));
        QVERIFY(matchCase);
        // A bold application font stands in for the window manager's title font; the box must be
        // wider than "Find — " plus the display name set in it.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QString wmTitle =
            QStringLiteral("Find \u2014 ") + QGuiApplication::applicationDisplayName();
        QVERIFY(width > QFontMetrics(bold).horizontalAdvance(wmTitle));
        QVERIFY(found);
        QCOMPARE(found->text, QStringLiteral("after"));
        // Both options come back: matchCase as passed in and wholeWords as ticked.
        QVERIFY(found->options.matchCase && found->options.wholeWords);
    }

    void aboutCommand() {
        QString version;
        const QString shown =
            whileModal([] { showAboutBox(nullptr, [](const QUrl&) { return true; }); },
                       [&](QWidget* w) { version = static_cast<TAboutBox*>(w)->Version->text(); });
        QCOMPARE(shown, QStringLiteral("TAboutBox"));
        QCOMPARE(version, QStringLiteral("Version: 1.0"));
    }
};

QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
