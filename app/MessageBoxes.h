#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

/// What a message box would show; tests answer boxes through a responder instead of a user.
struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};
using MessageBoxResponder = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

/// Routes every message box of the program to `responder` (null: show them to the user).
void setMessageBoxResponder(MessageBoxResponder responder);

/// A modal question box with the given buttons and the question icon; returns the button pressed.
QMessageBox::StandardButton askQuestion(const QString& text, QMessageBox::StandardButtons buttons);
/// A box with no icon and one OK button.
void showInfo(const QString& text);
/// The plain message box of expected conditions ("Unknown ebook format."): no icon, one OK button.
void showMessage(const QString& text);
/// A box with the error icon and one OK button, showing `text` as it is.
void showError(const QString& text);

/// The text of the error box: `message` with "." added when its last character sorts after ".".
QString errorBoxText(const QString& message);
/// The error box for an error that left a command: the application title as caption, the error
/// icon, one OK button and errorBoxText(message).
void showErrorBox(const QString& message);
