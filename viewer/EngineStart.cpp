#include "viewer/EngineStart.h"

#include "protocol/BookUrlScheme.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <unistd.h>

namespace {

constexpr char GlIntegration[] = "QT_XCB_GL_INTEGRATION";
bool glIntegrationChosenHere = false;

void allowEngineAsRoot() {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void offerCollectorToScripts() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--js-flags"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--js-flags=--expose-gc";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

/// Whether the system offers a graphics card to draw with: each one has a render node, except
/// a card run by its maker's own driver, which may have only that driver's device.
bool hasGraphicsCard() {
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty() ||
           QFileInfo::exists(QStringLiteral("/dev/nvidia0"));
}

/// Chooses how the window draws the engine's pages: in software when there is no graphics card
/// and the user chose nothing, else through OpenGL, whose contexts the engine shares with the
/// window. Sharing them makes the application start OpenGL at once, which drawing in software
/// has no use for.
void chooseDrawing() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || hasGraphicsCard()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Nor does the window system's connection load OpenGL: on X11 that is the processor's
    // emulation of a card, about a tenth of a second to start and its libraries in memory.
    if (!qEnvironmentVariableIsSet(GlIntegration)) {
        qputenv(GlIntegration, "none");
        glIntegrationChosenHere = true;
    }
}

} // namespace

void prepareEngine() {
    allowEngineAsRoot();
    offerCollectorToScripts();
    chooseDrawing();
    registerBookUrlSchemes();
}

void forgetStartupChoices() {
    if (glIntegrationChosenHere)
        qunsetenv(GlIntegration);
    glIntegrationChosenHere = false;
}
