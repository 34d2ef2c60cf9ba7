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

TfrmProperties::TfrmProperties(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About this book..."));
    setSizeGripEnabled(true);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(15);
    setFont(verdana);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    edtTitle =
        addRow(grid, QStringLiteral("Title"), QStringLiteral("Label1"), QStringLiteral("edtTitle"));
    edtTitle->setFont(withStyle(verdana, true, false));
    edtCreator = addRow(grid, QStringLiteral("Creator"), QStringLiteral("Creator"),
                        QStringLiteral("edtCreator"));
    edtCreator->setFont(withStyle(verdana, false, true));
    edtLang = addRow(grid, QStringLiteral("Language"), QStringLiteral("Label3"),
                     QStringLiteral("edtLang"));
    edtPublisher = addRow(grid, QStringLiteral("Publisher"), QStringLiteral("Publisher"),
                          QStringLiteral("edtPublisher"));
    edtRights = addRow(grid, QStringLiteral("Rights"), QStringLiteral("Label5"),
                       QStringLiteral("edtRights"));
    edtDesc = addRow(grid, QStringLiteral("Description"), QStringLiteral("Desc"),
                     QStringLiteral("edtDesc"), true);
    edtIdent =
        addRow(grid, QStringLiteral("Ident"), QStringLiteral("Label7"), QStringLiteral("edtIdent"));

    // The only button is both the default (Enter) and the way out; QDialog maps Esc to reject.
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 12, 12);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // The description keeps a few lines however small the dialog is made.
    edtDesc->setMinimumHeight(4 * edtDesc->fontMetrics().lineSpacing());
    // Room for lines of about sixty characters and a description of some lines, within the
    // screen.
    const int em = fontMetrics().horizontalAdvance(u'M');
    QSize start(std::max(465, 40 * em), std::max(sizeHint().height(), 30 * em));
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(start);
}

WrappedText* TfrmProperties::addRow(QGridLayout* grid, const QString& caption,
                                    const QString& labelName, const QString& editName,
                                    bool scrolls) {
    const int row = grid->rowCount();
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    auto* edit = new WrappedText(
        scrolls ? WrappedText::Height::Scrolls : WrappedText::Height::FitsText, this);
    edit->setObjectName(editName);
    // The label stands level with the first line of its value.
    label->setContentsMargins(0, int(edit->document()->documentMargin()), 0, 0);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(edit, row, 1);
    if (scrolls)
        grid->setRowStretch(row, 1);
    return edit;
}

void TfrmProperties::showBook(const Book& book) {
    edtTitle->setPlainText(book.title());
    edtCreator->setPlainText(book.creator());
    edtLang->setPlainText(book.language());
    edtDesc->setPlainText(DescriptionText(book.description()));
    edtPublisher->setPlainText(book.publisher());
    edtRights->setPlainText(book.rights());
    edtIdent->setPlainText(book.identifier());
}

void showBookProperties(QWidget* parent, const Book& book) {
    if (!book.isOpen())
        return;
    TfrmProperties dialog(parent);
    dialog.showBook(book);
    dialog.exec();
}
