#pragma once

#include <QDialog>

class Book;
class QLineEdit;
class QPushButton;

/// The book properties dialog: the metadata of the open book, one read-only line per field.
/// The values can be selected and copied; Esc and Enter both close the dialog.
class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProperties(QWidget* parent = nullptr);

    /// Shows the metadata of `book` as its open read it.
    void showBook(const Book& book);

    QLineEdit* edtTitle;
    QLineEdit* edtCreator;
    QLineEdit* edtLang;
    QLineEdit* edtPublisher;
    QLineEdit* edtRights;
    QLineEdit* edtDesc;
    QLineEdit* edtIdent;
    QPushButton* btOk;

private:
    QLineEdit* addRow(int row, const QString& caption, const QString& labelName,
                      const QString& editName);
};

/// The Properties command: shows the dialog for `book` modally over `parent`; does nothing when
/// no book is open.
void showBookProperties(QWidget* parent, const Book& book);
