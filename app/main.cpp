#include "app/CommandLine.h"
#include "app/InfoCommand.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = CommandLine::parse(args);

    switch (cl.mode) {
    case CommandLine::Mode::Help:
        fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Mode::Invalid:
        fprintf(stderr, "pagolin: %s\n\n%s", cl.error.toLocal8Bit().constData(),
                CommandLine::usage().toLocal8Bit().constData());
        return 1;
    case CommandLine::Mode::Info: {
        QCoreApplication app(argc, argv);
        return runInfoCommand(cl.file);
    }
    case CommandLine::Mode::Window:
        break;
    }
    fputs("pagolin: the reader window is not available in this build; use --info FILE\n", stderr);
    return 1;
}
