#include "app/QuietDiagnostics.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

QtMessageHandler qtHandler = nullptr;

void passRealErrors(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        fprintf(stderr, "%s\n",
                qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

/// The engine's own logging (written by its processes, not through Qt) keeps only what ends
/// a process. A flag the user set for the engine is kept and comes first.
void quietEngineLogging() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level") || flags.contains("--enable-logging"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace

bool diagnosticsWanted() {
    return qgetenv("PAGOLIN_DEBUG") == "1";
}

void quietDiagnostics() {
    if (diagnosticsWanted())
        return;
    qtHandler = qInstallMessageHandler(passRealErrors);
    quietEngineLogging();
}
