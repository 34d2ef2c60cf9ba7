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
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesDialog(QWidget* parent = nullptr);

    /// Shows the metadata of `book` as its open read it (the description as text).
    void showBook(const Book& book);

    WrappedText* title;
    WrappedText* creator;
    WrappedText* language;
    WrappedText* publisher;
    WrappedText* rights;
    WrappedText* description;
    WrappedText* identifier;
    QPushButton* okButton;

private:
    WrappedText* addRow(QGridLayout* grid, const QString& caption, bool scrolls = false);
};

/// The Properties command: shows the dialog for `book` modally over `parent`; does nothing when
/// no book is open.
void showBookProperties(QWidget* parent, const Book& book);
