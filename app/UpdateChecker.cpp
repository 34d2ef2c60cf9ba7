#include "app/UpdateChecker.h"

#include "app/Downloader.h"
#include "app/MessageBoxes.h"
#include "app/SetupFile.h"
#include "app/VersionPage.h"
#include "book/Book.h"
#include "util/Utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

const QString SetupError = QStringLiteral("Error downloding setup");
const QString SetupBaseName = QStringLiteral("PagolinSetup");
// A version page is a few lines; anything much larger is not one.
constexpr qint64 MaxVersionPageSize = 1024 * 1024;
// Fast downloads finish without a dialog flashing up.
constexpr int ProgressDelay = 500;

QUrl serverFile(const QString& path) {
    return QUrl(updateServer().toString(QUrl::StripTrailingSlash) + path);
}

void requestQuit() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void startDetached(const QString& program) {
    QProcess::startDetached(program, {});
}

// Until the dialog shows, its setValue decides when to show it. A modal dialog's setValue
// processes events once it has been shown, so from then on the bar is set instead, and the
// event loop paints it.
void showProgress(QProgressDialog* dialog, QProgressBar* bar, int percent) {
    if (dialog->isVisible() || dialog->wasCanceled()) {
        bar->setMaximum(100);
        bar->setValue(percent);
    } else {
        dialog->setMaximum(100);
        dialog->setValue(percent);
    }
}

// One run of the command: the version page, the question, the installer's download and its
// start. Each step begins when the answer of the one before arrives. The check deletes itself
// once it has ended; parented to the window, it also goes with the window.
class UpdateCheck : public QObject {
public:
    UpdateCheck(QWidget* window, const UpdateHooks& hooks);
    ~UpdateCheck() override;

    /// The check that has started and not yet ended, or null.
    static UpdateCheck*& running();

    void start();

private:
    enum class Step { VersionPage, Setup };

    void downloaded();
    void versionPageArrived();
    void startSetupDownload();
    void setupArrived();
    void installSetup();
    void endWith(const std::function<void()>& lastBox);
    void end();

    QWidget* m_window;
    UpdateHooks m_hooks;
    Downloader* m_downloader;
    QPointer<QProgressDialog> m_dialog;
    Step m_step = Step::VersionPage;
    QByteArray m_sha256;
    QString m_download;
};

UpdateCheck::UpdateCheck(QWidget* window, const UpdateHooks& hooks)
    : QObject(window), m_window(window), m_hooks(hooks), m_downloader(new Downloader(this)) {
    connect(m_downloader, &Downloader::finished, this, &UpdateCheck::downloaded);
}

UpdateCheck::~UpdateCheck() {
    delete m_dialog.data();
    if (running() == this)
        running() = nullptr;
}

UpdateCheck*& UpdateCheck::running() {
    static UpdateCheck* check = nullptr;
    return check;
}

void UpdateCheck::start() {
    running() = this;
    m_step = Step::VersionPage;
    m_downloader->fetch(serverFile(QStringLiteral("/pagolin/version.html")), MaxVersionPageSize);
}

void UpdateCheck::downloaded() {
    if (m_step == Step::VersionPage)
        versionPageArrived();
    else
        setupArrived();
}

void UpdateCheck::versionPageArrived() {
    if (!m_downloader->succeeded()) {
        const QString message =
            QStringLiteral("Cannot check for updates: ") + m_downloader->errorString();
        endWith([&message] { showErrorBox(message); });
        return;
    }
    const VersionPage page(m_downloader->body());
    if (!page.namesNewerVersion(QStringLiteral(PAGOLIN_VERSION).toDouble())) {
        endWith([] { showInfo(QStringLiteral("You have the latest version installed.")); });
        return;
    }
    m_sha256 = page.setupSha256();
    const QPointer<UpdateCheck> alive(this);
    const QMessageBox::StandardButton answer =
        askQuestion(QStringLiteral("New version available, would you like to download and "
                                   "install it?"),
                    QMessageBox::Yes | QMessageBox::No);
    if (!alive)
        return; // the window went while the question was open
    if (answer == QMessageBox::Yes)
        startSetupDownload();
    else
        end();
}

// Downloads the installer into the temporary folder with a progress dialog whose Cancel stops
// it.
void UpdateCheck::startSetupDownload() {
    m_download = tempDir() + SetupBaseName + QStringLiteral(".tmp");
    QFile::remove(m_download);
    m_dialog = new QProgressDialog(QStringLiteral("Downloading the new version..."),
                                   QStringLiteral("Cancel"), 0, 0, m_window);
    m_dialog->setWindowTitle(Book::AppTitle);
    // Only the dialog's Cancel reaches the program while the installer comes.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(ProgressDelay);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    auto* bar = new QProgressBar;
    m_dialog->setBar(bar);
    connect(m_dialog, &QProgressDialog::canceled, m_downloader, &Downloader::cancel);
    QProgressDialog* dialog = m_dialog;
    connect(m_downloader, &Downloader::progress, dialog,
            [dialog, bar](qint64 received, qint64 total) {
                if (total > 0)
                    showProgress(dialog, bar, int(received * 100 / total));
            });
    dialog->setValue(0);
    m_step = Step::Setup;
    m_downloader->downloadToFile(serverFile(QStringLiteral("/pagolin/setup.exe")), m_download);
}

void UpdateCheck::setupArrived() {
    // Downloader reports from the event loop, never from inside the dialog's Cancel.
    delete m_dialog.data();
    if (m_downloader->wasCancelled()) {
        end();
        return;
    }
    if (!m_downloader->succeeded() || !isValidSetupFile(m_download, m_sha256)) {
        QFile::remove(m_download);
        endWith([] { showErrorBox(SetupError); });
        return;
    }
    installSetup();
}

void UpdateCheck::installSetup() {
    // A stale installer that cannot be removed must not be started in place of this one.
    const QString exe = tempDir() + SetupBaseName + QStringLiteral(".exe");
    QFile::remove(exe);
    if (!QFile::rename(m_download, exe)) {
        QFile::remove(m_download);
        endWith([] { showErrorBox(SetupError); });
        return;
    }
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    (m_hooks.quit ? m_hooks.quit : requestQuit)();
    (m_hooks.startInstaller ? m_hooks.startInstaller : startDetached)(exe);
    end();
}

// A message box waits for the user, and the window, with this check, may go meanwhile.
void UpdateCheck::endWith(const std::function<void()>& lastBox) {
    const QPointer<UpdateCheck> alive(this);
    lastBox();
    if (alive)
        end();
}

void UpdateCheck::end() {
    running() = nullptr;
    if (m_hooks.ended)
        m_hooks.ended();
    deleteLater();
}

} // namespace

QUrl updateServer() {
    const QString configured = qEnvironmentVariable("PAGOLIN_UPDATE_URL");
    return QUrl(configured.isEmpty() ? QStringLiteral("http://pagolin.invalid") : configured);
}

void checkForUpdates(QWidget* parent, const UpdateHooks& hooks) {
    if (UpdateCheck::running())
        return;
    (new UpdateCheck(parent, hooks))->start();
}
