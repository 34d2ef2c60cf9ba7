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
        ShowError(QStringLiteral("Error sending mail (%1).").arg(result));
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
