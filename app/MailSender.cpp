#include "app/MailSender.h"

#include "app/MessageBoxes.h"
#include "book/Book.h"

#include <QEventLoop>
#include <QHash>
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
    const QString said = words.value(result);
    return said.isEmpty() ? code : said + u' ' + code;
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
    if (!book.isOpen()) {
        ShowMessage(QStringLiteral("Please open epub book first."));
        return;
    }
    SendBookByMail(QStringLiteral("Ebook for you"),
                   QStringLiteral("Hi. You can find the ebook attached to this email"),
                   book.archive()->fileName());
}
