#include "app/AboutBox.h"
#include "app/PropertiesDialog.h"
#include "book/Book.h"
#include "tests/TestBooks.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString LongDescription =
    QStringLiteral("A description long enough to run far past the right edge of its box, ") +
    QStringLiteral("which keeps it on one line and lets the reader scroll through it instead.");

/// Opens a book with every metadata field but the publisher.
std::unique_ptr<Book> bookWithoutPublisher(BookFolder& folder) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title> The Title </dc:title><dc:creator>Ann Author</dc:creator>"
                    "<dc:language>en</dc:language><dc:rights>CC BY</dc:rights>"
                    "<dc:description>" +
                        LongDescription.toUtf8() +
                        "</dc:description><dc:identifier id=\"uid\">urn:x:1</dc:identifier>",
                    "<item id=\"a\" href=\"a.html\"/>", "<itemref idref=\"a\"/>"))
        .add("a.html", xhtml("<p>a</p>"));
    auto book = std::make_unique<Book>();
    book->OpenBook(folder.write(w));
    return book;
}

/// The caption of the label on the same row as `edit`.
QString labelBeside(const QWidget& dialog, const QLineEdit* edit) {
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
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown = QString::fromLatin1(modal->metaObject()->className());
        inspect(modal);
        if (modal->isVisible())
            static_cast<QDialog*>(modal)->reject();
    });
    command();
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

        QCOMPARE(dialog.windowTitle(), QStringLiteral("About this book..."));
        const QList<QPair<QLineEdit*, QPair<QString, QString>>> rows = {
            {dialog.edtTitle, {"Title", "The Title"}},
            {dialog.edtCreator, {"Creator", "Ann Author"}},
            {dialog.edtLang, {"Language", "en"}},
            {dialog.edtPublisher, {"Publisher", ""}},
            {dialog.edtRights, {"Rights", "CC BY"}},
            {dialog.edtDesc, {"Description", LongDescription}},
            {dialog.edtIdent, {"Ident", "urn:x:1"}},
        };
        int previousTop = -1;
        for (const auto& [edit, expected] : rows) {
            QCOMPARE(labelBeside(dialog, edit), expected.first);
            QCOMPARE(edit->text(), expected.second);
            // Top to bottom in this order: rights above description.
            QVERIFY(edit->geometry().top() > previousTop);
            previousTop = edit->geometry().top();
            QVERIFY(edit->isReadOnly());
            QVERIFY(!edit->hasFrame());
            QCOMPARE(edit->focusPolicy(), Qt::ClickFocus);
        }
        QVERIFY(dialog.edtTitle->font().bold());
        QVERIFY(dialog.edtCreator->font().italic());
    }

    void aLongDescriptionStaysOnOneLineFromItsStart() {
        BookFolder folder;
        const auto book = bookWithoutPublisher(folder);
        TfrmProperties dialog;
        dialog.showBook(*book);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* desc = dialog.edtDesc;
        QVERIFY(desc->fontMetrics().horizontalAdvance(LongDescription) > desc->width());
        QCOMPARE(desc->height(), dialog.edtTitle->height());
        QCOMPARE(desc->cursorPosition(), 0);

        // Still selectable and copyable although read-only.
        desc->setFocus();
        QTest::keyClick(desc, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(desc, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), LongDescription);
    }

    void keysCloseTheDialogs_data() {
        QTest::addColumn<bool>("about");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("focusInBox");
        QTest::addColumn<int>("result");
        QTest::newRow("properties: Esc")
            << false << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
        QTest::newRow("properties: Enter")
            << false << int(Qt::Key_Return) << false << int(QDialog::Accepted);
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
            target = static_cast<TfrmProperties*>(dialog.get())->edtDesc;
            target->setFocus();
        }
        QTest::keyClick(target, Qt::Key(key));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), result);
    }

    void propertiesCommand() {
        Book closed;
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
        QApplication::setWindowIcon(QIcon(red));
        QList<QUrl> opened;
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
        QVERIFY(box.isVisible());
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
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
