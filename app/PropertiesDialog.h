#pragma once

#include <QDialog>

class Book;
class QGridLayout;
class QPushButton;
class WrappedText;

/// The book properties dialog: the metadata of the open book, one read-only value beside each
/// label. Long values wrap; the description is shown as text, without its markup, and scrolls.
/// The values can be selected and copied; Esc and Enter both close the dialog, which can be
/// resized.
class TfrmProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProperties(QWidget* parent = nullptr);

    /// Shows the metadata of `book` as its open read it (the description as text).
    void showBook(const Book& book);

    WrappedText* edtTitle;
    WrappedText* edtCreator;
    WrappedText* edtLang;
    WrappedText* edtPublisher;
    WrappedText* edtRights;
    WrappedText* edtDesc;
    WrappedText* edtIdent;
    QPushButton* btOk;

private:
    WrappedText* addRow(QGridLayout* grid, const QString& caption, const QString& labelName,
                        const QString& editName, bool scrolls = false);
};

/// The Properties command: shows the dialog for `book` modally over `parent`; does nothing when
/// no book is open.
void showBookProperties(QWidget* parent, const Book& book);
