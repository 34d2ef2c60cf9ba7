#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

/// What the update check does once a valid installer is in place, and whom it tells that it has
/// ended. Tests replace the first two so that nothing quits and nothing is started.
struct UpdateHooks {
    /// Asks the application to quit once the command has returned.
    std::function<void()> quit;
    /// Starts the installer at the given path, detached from this program.
    std::function<void(const QString&)> startInstaller;
    /// Called when the command has ended, whichever way, after its last message box.
    std::function<void()> ended;
};

/// The update server: $PAGOLIN_UPDATE_URL when set, else "http://pagolin.invalid".
QUrl updateServer();

/// The "Check for updates" command. Starts reading the version page of the update server and
/// returns; the rest follows as the answers come. When the page cannot be fetched, the error box
/// says "Cannot check for updates: " and why. Says "You have the latest version installed." when
/// the server has nothing newer; otherwise asks whether to download and install. The installer
/// comes into the temporary folder with a progress dialog over `parent` (its Cancel ends the
/// command quietly); a download that is not a program for this machine or whose digest differs
/// from the page's is deleted and the error box says "Error downloding setup". A valid one
/// becomes "PagolinSetup.exe" in the temporary folder, executable by the user only; then the
/// application is asked to quit and the installer is started. The command belongs to `parent`
/// and ends with it. While one check runs, a second does nothing: both would download into the
/// same files.
void checkForUpdates(QWidget* parent, const UpdateHooks& hooks = {});
