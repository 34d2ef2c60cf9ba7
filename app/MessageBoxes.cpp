#include "app/MessageBoxes.h"

#include "book/Book.h"

#include <QApplication>
#include <QWidget>

namespace {

MessageBoxResponder& responder() {
    static MessageBoxResponder r;
    return r;
}

QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons) {
    if (responder())
        return responder()({icon, text, buttons});
    QMessageBox box(icon, Book::AppTitle, text, buttons, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void setMessageBoxResponder(MessageBoxResponder r) {
    responder() = std::move(r);
}

QMessageBox::StandardButton AskQuestion(const QString& text, QMessageBox::StandardButtons buttons) {
    return show(QMessageBox::Question, text, buttons);
}

void ShowInfo(const QString& text) {
    show(QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void ShowMessage(const QString& text) {
    show(QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void ShowError(const QString& text) {
    show(QMessageBox::Critical, text, QMessageBox::Ok);
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) {
    ShowError(ErrorBoxText(message));
}
