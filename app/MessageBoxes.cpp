/*
 * Shows every message box of the program through one function. That function either hands the
 * request to a responder kept in a function-local static, or builds a real application-modal box
 * captioned Book::AppTitle.
 */
#include "app/MessageBoxes.h"

#include "book/Book.h"

#include <QApplication>
#include <QWidget>

namespace {

MessageBoxResponder& responder() {
    // Built empty on first use, so boxes go to the user until setMessageBoxResponder stores a
    // callable.
    static MessageBoxResponder r;
    return r;
}

QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons) {
    // Once a responder is set, no box is built, and its answer stands for the button pressed.
    if (responder())
        return responder()({icon, text, buttons});
    QMessageBox box(icon, Book::AppTitle, text, buttons, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // exec returns the clicked button's StandardButton value as an int, so it converts straight
    // back.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void setMessageBoxResponder(MessageBoxResponder r) {
    responder() = std::move(r);
}

QMessageBox::StandardButton askQuestion(const QString& text, QMessageBox::StandardButtons buttons) {
    return show(QMessageBox::Question, text, buttons);
}

void showInfo(const QString& text) {
    show(QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void showMessage(const QString& text) {
    show(QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void showError(const QString& text) {
    show(QMessageBox::Critical, text, QMessageBox::Ok);
}

QString errorBoxText(const QString& message) {
    // "Bad file" ends in 'e', which sorts after '.', so it becomes "Bad file."; "Done!" ends in
    // '!', which sorts before '.', so it stays as it is.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void showErrorBox(const QString& message) {
    showError(errorBoxText(message));
}
