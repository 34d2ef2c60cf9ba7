/*
 * Hands a message to the user's mail program by starting xdg-email with subject, body and
 * attachment options, and turns the way the tool ends into one MailResult code. The process's
 * finished and errorOccurred signals both lead to reportLater. That step delays the report to the
 * event loop, where any failure is shown in an error box, finished() is emitted and the sender
 * deletes itself.
 */
#include "app/MailSender.h"

#include "app/MessageBoxes.h"
#include "book/Book.h"

#include <QHash>

// Example: 103 gives "No mail program is set up. Error sending mail (103)."; 107 is not in the
// table, so only "Error sending mail (107)." is returned.
QString mailFailureText(int result) {
    // What each result of the mail tool means, in the words of its manual.
    static const QHash<int, QString> words = {
        {MailResult::ToolMissing,
         QStringLiteral("The program xdg-email, which hands the book to the mail program, is not "
                        "installed.")},
        {MailResult::ToolCrashed, QStringLiteral("The program xdg-email stopped unexpectedly.")},
        {MailResult::ExitStatusBase + 1,
         QStringLiteral("The program xdg-email did not understand its command line.")},
        {MailResult::ExitStatusBase + 2, QStringLiteral("The book file was not found.")},
        {MailResult::ExitStatusBase + 3, QStringLiteral("No mail program is set up.")},
        {MailResult::ExitStatusBase + 4,
         QStringLiteral("The mail program could not take the message.")},
        {MailResult::ExitStatusBase + 5, QStringLiteral("The book file cannot be read.")},
    };
    const QString code = QStringLiteral("Error sending mail (%1).").arg(result);
    // A result missing from the table yields an empty string, which leaves only the code.
    const QString said = words.value(result);
    return said.isEmpty() ? code : said + u' ' + code;
}

MailSender::MailSender(const QString& subject, const QString& text, const QString& attachment) {
    QStringList arguments;
    // Empty parts are left out, so the tool never gets an option with an empty value.
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!text.isEmpty())
        arguments << QStringLiteral("--body") << text;
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;
    // Started inside the constructor, so a failure can be signalled before the caller has
    // connected to finished().
    start(arguments);
}

void MailSender::start(const QStringList& arguments) {
    // The tool's output and errors go straight to this program's own output and error streams.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&m_process, &QProcess::finished, this, &MailSender::toolFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &MailSender::toolFailed);
    m_process.start(QStringLiteral("xdg-email"), arguments);
}

// A crash is reported as ToolCrashed (2); a normal exit with status 3 becomes 103, and status 0
// becomes Sent.
void MailSender::toolFinished(int exitCode, QProcess::ExitStatus status) {
    if (status == QProcess::CrashExit)
        reportLater(MailResult::ToolCrashed);
    else
        reportLater(exitCode == 0 ? MailResult::Sent : MailResult::ExitStatusBase + exitCode);
}

void MailSender::toolFailed(QProcess::ProcessError error) {
    // Other errors of a started tool end in finished() as well.
    if (error == QProcess::FailedToStart)
        reportLater(MailResult::ToolMissing);
}

void MailSender::reportLater(int result) {
    // A tool that cannot be started may fail inside start(), before the caller has connected.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            if (result != MailResult::Sent)
                showError(mailFailureText(result));
            emit finished(result);
            // Deleted only after the signal, so receivers of finished() still have a live sender.
            deleteLater();
        },
        Qt::QueuedConnection);
}

// The sender frees itself after finished(), so the returned pointer is only good until then.
MailSender* sendBookByMail(const QString& subject, const QString& text, const QString& attachment) {
    return new MailSender(subject, text, attachment);
}

MailSender* mailBook(const Book& book) {
    if (!book.isOpen()) {
        showMessage(QStringLiteral("Please open epub book first."));
        return nullptr;
    }
    return sendBookByMail(QStringLiteral("Ebook for you"),
                          QStringLiteral("Hi. You can find the ebook attached to this email"),
                          book.archive()->fileName());
}
