#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

/// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode { Window, Info, Help, Invalid };

    Mode mode = Mode::Window;
    /// The book to open (the first argument in window mode); may be empty.
    QString file;
    /// Why the command line could not be read (Mode::Invalid).
    QString error;

    /// Reads the arguments after the program name.
    static CommandLine parse(const QStringList& args);
    /// The text `--help` prints.
    static QString usage();
};
