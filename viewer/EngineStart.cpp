#include "viewer/EngineStart.h"

#include "protocol/BookUrlScheme.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>
#include <unistd.h>

namespace {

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

/// Whether the system offers a graphics card to draw with: each one has a render node.
bool hasGraphicsCard() {
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty();
}

void drawInSoftwareWithoutGraphicsCard() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || hasGraphicsCard())
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

void prepareEngine() {
    allowEngineAsRoot();
    offerCollectorToScripts();
    drawInSoftwareWithoutGraphicsCard();
    registerBookUrlSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
