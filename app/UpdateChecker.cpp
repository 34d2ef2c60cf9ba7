#include "app/UpdateChecker.h"

#include "app/Downloader.h"
#include "app/MessageBoxes.h"
#include "app/SetupFile.h"
#include "app/VersionPage.h"
#include "book/Book.h"
#include "util/Utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>

namespace {

const QString SetupError = QStringLiteral("Error downloding setup");
const QString SetupBaseName = QStringLiteral("PagolinSetup");
// A version page is a few lines; anything much larger is not one.
constexpr qint64 MaxVersionPageSize = 1024 * 1024;
// Fast downloads finish without a dialog flashing up.
constexpr int ProgressDelay = 500;

enum class Download { Saved, Failed, Cancelled };

QUrl serverFile(const QString& path) {
    return QUrl(updateServer().toString(QUrl::StripTrailingSlash) + path);
}

// Downloads the installer into `fileName` with a progress dialog whose Cancel stops it.
Download downloadSetup(QWidget* parent, const QString& fileName) {
    QProgressDialog dialog(QStringLiteral("Downloading the new version..."),
                           QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(Book::AppTitle);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(ProgressDelay);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    Downloader downloader;
    // The modal dialog keeps input from the window; only its Cancel gets through.
    downloader.setAllowUserInput(true);
    QObject::connect(&dialog, &QProgressDialog::canceled, &downloader, &Downloader::cancel);
    QObject::connect(&downloader, &Downloader::progress, &dialog,
                     [&dialog](qint64 received, qint64 total) {
                         if (total <= 0)
                             return;
                         dialog.setMaximum(100);
                         dialog.setValue(int(received * 100 / total));
                     });
    dialog.setValue(0);
    const qint64 saved =
        downloader.downloadToFile(serverFile(QStringLiteral("/pagolin/setup.exe")), fileName);
    if (downloader.wasCancelled())
        return Download::Cancelled;
    return saved < 0 ? Download::Failed : Download::Saved;
}

void requestQuit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void startDetached(const QString& program) {
    QProcess::startDetached(program, {});
}

} // namespace

QUrl updateServer() {
    const QString configured = qEnvironmentVariable("PAGOLIN_UPDATE_URL");
    return QUrl(configured.isEmpty() ? QStringLiteral("http://pagolin.invalid") : configured);
}

bool newVersionAvailable(QByteArray* setupSha256) {
    Downloader downloader;
    const QByteArray page =
        downloader.fetch(serverFile(QStringLiteral("/pagolin/version.html")), MaxVersionPageSize);
    if (page.isNull())
        throw UpdateCheckError(QStringLiteral("Cannot check for updates: ") +
                               downloader.errorString());
    const VersionPage versionPage(page);
    if (!versionPage.namesNewerVersion(QStringLiteral(PAGOLIN_VERSION).toDouble()))
        return false;
    if (setupSha256)
        *setupSha256 = versionPage.setupSha256();
    return true;
}

void checkForUpdates(QWidget* parent, const UpdateHooks& hooks) {
    QByteArray sha256;
    if (!newVersionAvailable(&sha256)) {
        showInfo(QStringLiteral("You have the latest version installed."));
        return;
    }
    if (askQuestion(QStringLiteral("New version available, would you like to download and "
                                   "install it?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    const QString tmp = tempDir() + SetupBaseName + QStringLiteral(".tmp");
    QFile::remove(tmp);
    const Download download = downloadSetup(parent, tmp);
    if (download == Download::Cancelled)
        return;
    if (download == Download::Failed || !isValidSetupFile(tmp, sha256)) {
        QFile::remove(tmp);
        throw Error(SetupError);
    }
    // A stale installer that cannot be removed must not be started in place of this one.
    const QString exe = tempDir() + SetupBaseName + QStringLiteral(".exe");
    QFile::remove(exe);
    if (!QFile::rename(tmp, exe)) {
        QFile::remove(tmp);
        throw Error(SetupError);
    }
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    (hooks.quit ? hooks.quit : requestQuit)();
    (hooks.startInstaller ? hooks.startInstaller : startDetached)(exe);
}
