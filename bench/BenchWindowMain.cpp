/*
 * Sets up the reader's application for a window benchmark and runs it. Every message box is
 * answered with Ok after its text is printed, so a run never stops to wait for input.
 */
#include "bench/BenchWindowMain.h"

#include "app/MessageBoxes.h"
#include "app/PagolinApplication.h"
#include "viewer/EngineStart.h"

#include <QStandardPaths>
#include <cstdio>

int runWindowBenchmark(int argc, char* argv[], const char* name,
                       const std::function<int(const QStringList& arguments)>& run) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareEngine();
    PagolinApplication app(argc, argv);
    // Settings (the recent files, reading positions) go to a throwaway place, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    setMessageBoxResponder([name](const MessageBoxRequest& request) {
        std::fprintf(stderr, "%s: message: %s\n", name, qPrintable(request.text));
        return QMessageBox::Ok;
    });
    const int status = run(app.arguments());
    // The responder is cleared once run has returned.
    setMessageBoxResponder(nullptr);
    return status;
}
