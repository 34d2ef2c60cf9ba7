#include "app/MailSender.h"

#include "app/MessageBoxes.h"
#include "book/Book.h"

#include <QEventLoop>
#include <QProcess>

namespace {

// Waits for the tool with the window painted but deaf to input, so no second command can start
// while the first one is still handing its message over.
int runMailTool(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(QStringLiteral("xdg-email"), arguments);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.error() == QProcess::FailedToStart)
        return MailResult::ToolMissing;
    if (process.exitStatus() == QProcess::CrashExit)
        return MailResult::ToolCrashed;
    const int status = process.exitCode();
    return status == 0 ? MailResult::Sent : MailResult::ExitStatusBase + status;
}

} // namespace

QString MailFailureText(int result) {
    QString words;
    switch (result) {
    case MailResult::ToolMissing:
        words = QStringLiteral("The program xdg-email, which hands the book to the mail program, "
                               "is not installed.");
        break;
    case MailResult::ToolCrashed:
        words = QStringLiteral("The program xdg-email stopped unexpectedly.");
        break;
    case MailResult::ExitStatusBase + 1:
        words = QStringLiteral("The program xdg-email did not understand its command line.");
        break;
    case MailResult::ExitStatusBase + 2:
        words = QStringLiteral("The book file was not found.");
        break;
    case MailResult::ExitStatusBase + 3:
        words = QStringLiteral("No mail program is set up.");
        break;
    case MailResult::ExitStatusBase + 4:
        words = QStringLiteral("The mail program could not take the message.");
        break;
    case MailResult::ExitStatusBase + 5:
        words = QStringLiteral("The book file cannot be read.");
        break;
    default:
        break;
    }
    const QString code = QStringLiteral("Error sending mail (%1).").arg(result);
    return words.isEmpty() ? code : words + u' ' + code;
}

int SendBookByMail(const QString& subject, const QString& text, const QString& attachment) {
    QStringList arguments;
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!text.isEmpty())
        arguments << QStringLiteral("--body") << text;
    if (!attachment.isEmpty())
        arguments << QStringLiteral("--attach") << attachment;
    const int result = runMailTool(arguments);
    if (result != MailResult::Sent)
        ShowError(MailFailureText(result));
    return result;
}

void actEmailExecute(const Book& book) {
    if (!book.BookIsOpen()) {
        ShowMessage(QStringLiteral("Please open epub book first."));
        return;
    }
    SendBookByMail(QStringLiteral("Ebook for you"),
                   QStringLiteral("Hi. You can find the ebook attached to this email"),
                   book.FEpub->fileName());
}
