#include "viewer/EngineStart.h"

#include "protocol/BookUrlScheme.h"

#include <QByteArray>
#include <QCoreApplication>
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

} // namespace

void prepareEngine() {
    allowEngineAsRoot();
    offerCollectorToScripts();
    registerBookUrlSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
