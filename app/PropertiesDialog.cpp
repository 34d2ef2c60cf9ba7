/*
 * Builds a resizable dialog of caption and value rows in a grid, one wrapping text for each
 * metadata field, and fills them from a book. The constructor lays out the rows and an OK button
 * and picks a starting size. showBook then puts in the values, and showBookProperties calls it
 * before running the dialog modally.
 */
#include "app/PropertiesDialog.h"

#include "app/DescriptionText.h"
#include "app/WrappedText.h"
#include "book/Book.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QFont withStyle(QFont font, bool bold, bool italic) {
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

PropertiesDialog::PropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About this book..."));
    setSizeGripEnabled(true);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(15);
    // Set on the dialog, so each child uses it unless given its own; the title and creator rows
    // get bold and italic copies of it.
    setFont(verdana);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Only the value column grows as the dialog widens.
    grid->setColumnStretch(1, 1);
    title = addRow(grid, tr("Title"));
    title->setFont(withStyle(verdana, true, false));
    creator = addRow(grid, tr("Creator"));
    creator->setFont(withStyle(verdana, false, true));
    language = addRow(grid, tr("Language"));
    publisher = addRow(grid, tr("Publisher"));
    rights = addRow(grid, tr("Rights"));
    // Only the description scrolls and takes the extra height.
    description = addRow(grid, tr("Description"), true);
    identifier = addRow(grid, tr("Ident"));

    // The only button is both the default (Enter) and the way out; QDialog maps Esc to reject.
    okButton = new QPushButton(tr("Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 12, 12);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // The description keeps a few lines however small the dialog is made.
    description->setMinimumHeight(4 * description->fontMetrics().lineSpacing());
    // Room for lines of about sixty characters and a description of some lines, within the
    // screen.
    const int em = fontMetrics().horizontalAdvance(u'M');
    // With an M 12 pixels wide, 40 em is 480 and 30 em is 360, so the start is 480 wide and at
    // least 360 high, or the layout's size hint if that is taller.
    QSize start(std::max(465, 40 * em), std::max(sizeHint().height(), 30 * em));
    // The parent's screen is used when there is a parent, otherwise the primary screen. The size
    // is capped at 90% of its available area: 1920×1040 available caps it at 1728×936.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(start);
}

WrappedText* PropertiesDialog::addRow(QGridLayout* grid, const QString& caption, bool scrolls) {
    // The row after the last one used, so rows stack top to bottom in the order addRow is called.
    const int row = grid->rowCount();
    auto* label = new QLabel(caption, this);
    auto* edit = new WrappedText(
        scrolls ? WrappedText::Height::Scrolls : WrappedText::Height::FitsText, this);
    // The label stands level with the first line of its value.
    label->setContentsMargins(0, int(edit->document()->documentMargin()), 0, 0);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    // The value fills its whole cell; only the label is held at the top left.
    grid->addWidget(edit, row, 1);
    // The scrolling row takes any extra height as the dialog grows, while the other rows keep the
    // height of their text.
    if (scrolls)
        grid->setRowStretch(row, 1);
    return edit;
}

void PropertiesDialog::showBook(const Book& book) {
    title->setPlainText(book.title());
    creator->setPlainText(book.creator());
    language->setPlainText(book.language());
    // descriptionText turns the description into the plain text shown, without its markup.
    description->setPlainText(descriptionText(book.description()));
    publisher->setPlainText(book.publisher());
    rights->setPlainText(book.rights());
    identifier->setPlainText(book.identifier());
}

void showBookProperties(QWidget* parent, const Book& book) {
    // Without an open book, no dialog is made.
    if (!book.isOpen())
        return;
    PropertiesDialog dialog(parent);
    dialog.showBook(book);
    // exec blocks until OK, Enter or Esc closes the dialog, which lives on this stack frame.
    dialog.exec();
}
