#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

class Book;

/// Result codes of sending a book by mail.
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

/// The error box's text for the result `result` of sending by mail: what went wrong in words,
/// then "Error sending mail (N)." with the code.
QString mailFailureText(int result);

/// One message handed to the user's mail program through xdg-email. The window goes on while
/// the tool runs (with some mail programs, until the message is sent); when it ends, every
/// result but Sent is shown in an error box with mailFailureText(), then finished() is emitted
/// and the sender deletes itself. It has no parent: quitting the program leaves the tool and
/// the message it opened as they are.
class MailSender : public QObject {
    Q_OBJECT
public:
    MailSender(const QString& subject, const QString& text, const QString& attachment);

signals:
    /// The tool has ended with `result`, one of MailResult; emitted from the event loop.
    void finished(int result);

private:
    void start(const QStringList& arguments);
    void toolFinished(int exitCode, QProcess::ExitStatus status);
    void toolFailed(QProcess::ProcessError error);
    void reportLater(int result);

    QProcess m_process;
};

/// Starts handing a new message with `subject`, `text` and the file `attachment` to the user's
/// mail program and returns its sender, which reports when the tool has ended.
MailSender* sendBookByMail(const QString& subject, const QString& text, const QString& attachment);

/// The e-mail command: attaches the file of the open book to a new message and returns the
/// sender; without an open book it only says "Please open epub book first." and returns null.
MailSender* mailBook(const Book& book);
