#include "app/PropertiesDialog.h"

#include "book/Book.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int LabelX = 24;
constexpr int EditX = 117;
constexpr int EditWidth = 335;
constexpr int EditHeight = 26;
constexpr int FirstEditY = 27;
constexpr int RowStep = 27;

QFont withStyle(QFont font, bool bold, bool italic) {
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

TfrmProperties::TfrmProperties(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About this book..."));
    setFixedSize(465, 274);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(15);
    setFont(verdana);

    edtTitle =
        addRow(0, QStringLiteral("Title"), QStringLiteral("Label1"), QStringLiteral("edtTitle"));
    edtTitle->setFont(withStyle(verdana, true, false));
    edtCreator = addRow(1, QStringLiteral("Creator"), QStringLiteral("Creator"),
                        QStringLiteral("edtCreator"));
    edtCreator->setFont(withStyle(verdana, false, true));
    edtLang =
        addRow(2, QStringLiteral("Language"), QStringLiteral("Label3"), QStringLiteral("edtLang"));
    edtPublisher = addRow(3, QStringLiteral("Publisher"), QStringLiteral("Publisher"),
                          QStringLiteral("edtPublisher"));
    edtRights =
        addRow(4, QStringLiteral("Rights"), QStringLiteral("Label5"), QStringLiteral("edtRights"));
    edtDesc =
        addRow(5, QStringLiteral("Description"), QStringLiteral("Desc"), QStringLiteral("edtDesc"));
    edtIdent =
        addRow(6, QStringLiteral("Ident"), QStringLiteral("Label7"), QStringLiteral("edtIdent"));

    // The only button is both the default (Enter) and the way out; QDialog maps Esc to reject.
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setGeometry(363, 233, 89, 25);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
}

QLineEdit* TfrmProperties::addRow(int row, const QString& caption, const QString& labelName,
                                  const QString& editName) {
    const int editY = FirstEditY + row * RowStep;
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    label->setGeometry(LabelX, editY, EditX - LabelX, EditHeight);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(editName);
    edit->setGeometry(EditX, editY, EditWidth, EditHeight);
    // Read-only but still selectable and copyable; a click focuses it, Tab passes it by.
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

void TfrmProperties::showBook(const Book& book) {
    edtTitle->setText(book.FMetaTitle);
    edtCreator->setText(book.FMetaCreator);
    edtLang->setText(book.FMetaLang);
    edtDesc->setText(book.FMetaDesc);
    edtPublisher->setText(book.FMetaPublisher);
    edtRights->setText(book.FMetaRights);
    edtIdent->setText(book.FMetaIdent);
    // Long values show their beginning, not the end where setText leaves the cursor.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setCursorPosition(0);
}

void showBookProperties(QWidget* parent, const Book& book) {
    if (!book.BookIsOpen())
        return;
    TfrmProperties dialog(parent);
    dialog.showBook(book);
    dialog.exec();
}
