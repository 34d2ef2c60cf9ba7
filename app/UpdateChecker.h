#pragma once

#include "util/Error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

/// What the update check does once a valid installer is in place. Tests replace both so that
/// nothing quits and nothing is started.
struct UpdateHooks {
    /// Asks the application to quit once the command has returned.
    std::function<void()> quit;
    /// Starts the installer at the given path, detached from this program.
    std::function<void(const QString&)> startInstaller;
};

/// A check for updates that could not be carried out; the message says why.
class UpdateCheckError : public Error {
public:
    using Error::Error;
};

/// The update server: $PAGOLIN_UPDATE_URL when set, else "http://pagolin.invalid".
QUrl updateServer();

/// Reads the version page of the update server. Returns true when it names a version newer
/// than this build's, and then sets `setupSha256` to the installer's digest the page names
/// (empty when it names none). Throws UpdateCheckError when the page cannot be fetched.
bool newVersionAvailable(QByteArray* setupSha256 = nullptr);

/// The "Check for updates" command. Says "You have the latest version installed." when the
/// server has nothing newer; otherwise asks whether to download and install. The installer
/// comes into the temporary folder with a progress dialog over `parent` (its Cancel ends the
/// command quietly); a download that is not a program for this machine or whose digest differs
/// from the page's is deleted and raises Error("Error downloding setup"). A valid one becomes
/// "PagolinSetup.exe" in the temporary folder, executable by the user only; then the
/// application is asked to quit and the installer is started. Throws UpdateCheckError when
/// the version page cannot be fetched.
void checkForUpdates(QWidget* parent, const UpdateHooks& hooks = {});
