/*
 * Picks what the program does from its command line and sets up only what that mode needs. Help
 * and invalid input print the usage without creating any application object. The bookmarks and
 * info modes run on a QCoreApplication, without a GUI. The paging, finding, rendering and
 * thumbnail modes run offscreen, and everything else opens the main window. The timer that main
 * starts first is passed down, so paging can report times from the start of the process.
 */
#include "app/BookmarksCommand.h"
#include "app/CommandLine.h"
#include "app/FindCommand.h"
#include "app/InfoCommand.h"
#include "app/MainWindow.h"
#include "app/PaginateCommand.h"
#include "app/PagolinApplication.h"
#include "app/ProcessLocks.h"
#include "app/QuietDiagnostics.h"
#include "app/RenderCommand.h"
#include "app/ThumbnailCommand.h"
#include "book/Book.h"
#include "viewer/EngineStart.h"
#include "viewer/PaintTrace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Runs the modes that page a book without showing it. The platform is set before the application
// object is created, because Qt chooses its platform plugin when that object is built.
int runOffscreen(int argc, char* argv[], const CommandLine& cl, const QElapsedTimer& sinceStart) {
    // The book is paged in a window that is never put on a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareEngine();
    PagolinApplication app(argc, argv);
    if (cl.mode == CommandLine::Mode::Find)
        return runFindCommand(cl);
    if (cl.mode == CommandLine::Mode::Render)
        return runRenderCommand(cl);
    if (cl.mode == CommandLine::Mode::Thumbnail)
        return runThumbnailCommand(cl);
    // Only Paginate is left at this point, since main sends just these four modes here.
    return runPaginateCommand(cl, sinceStart);
}

int runWindow(int argc, char* argv[], const CommandLine& cl) {
    prepareEngine();
    PagolinApplication app(argc, argv);
    takeProcessLocks();
    // With no file on the command line, the window opens with an empty list.
    MainWindow window(cl.file.isEmpty() ? QStringList() : QStringList{cl.file});
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // The timings that --paginate reports count from here.
    QElapsedTimer sinceStart;
    sinceStart.start();
    PaintTrace::mark("main");
    quietDiagnostics();
    QStringList args;
    // argv[0], the program's own path, is skipped; the rest are decoded in the local 8-bit
    // encoding.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = CommandLine::parse(args);

    switch (cl.mode) {
    case CommandLine::Mode::Help:
        fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Mode::Invalid:
        // The error comes first, then a blank line, then the usage; the exit status is 1.
        fprintf(stderr, "pagolin: %s\n\n%s", cl.error.toLocal8Bit().constData(),
                CommandLine::usage().toLocal8Bit().constData());
        return 1;
    case CommandLine::Mode::Bookmarks: {
        QCoreApplication app(argc, argv);
        // The settings file is the window's.
        QCoreApplication::setApplicationName(Book::AppTitle);
        return runBookmarksCommand(cl.file);
    }
    case CommandLine::Mode::Info: {
        QCoreApplication app(argc, argv);
        return runInfoCommand(cl.file);
    }
    case CommandLine::Mode::Paginate:
    case CommandLine::Mode::Find:
    case CommandLine::Mode::Render:
    case CommandLine::Mode::Thumbnail:
        return runOffscreen(argc, argv, cl, sinceStart);
    case CommandLine::Mode::Window:
        break;
    }
    return runWindow(argc, argv, cl);
}
