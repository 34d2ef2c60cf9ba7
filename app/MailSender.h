#pragma once

#include <QString>

class Book;

/// Result codes of sendBookByMail.
namespace MailResult {
/// The mail program took the message.
constexpr int Sent = 0;
/// The mail tool (xdg-email) is not installed or could not be started.
constexpr int ToolMissing = -1;
/// The mail tool died from a signal instead of ending.
constexpr int ToolCrashed = 2;
/// Added to an exit status of the mail tool that is not 0: 101 its command line was refused,
/// 102 the attachment does not exist, 103 a program it needs is missing, 104 handing the
/// message over failed, 105 the attachment cannot be read.
constexpr int ExitStatusBase = 100;
} // namespace MailResult

/// The error box's text for the result `result` of sendBookByMail: what went wrong in words,
/// then "Error sending mail (N)." with the code.
QString mailFailureText(int result);

/// Hands a new message with `subject`, `text` and the file `attachment` to the user's mail
/// program through xdg-email, waiting until the tool ends. Every result but Sent is shown in an
/// error box with mailFailureText(). Returns the result code.
int sendBookByMail(const QString& subject, const QString& text, const QString& attachment);

/// The e-mail command: attaches the file of the open book to a new message; without an open
/// book it only says "Please open epub book first.".
void mailBook(const Book& book);
