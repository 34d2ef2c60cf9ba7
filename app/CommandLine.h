#pragma once

#include "viewer/TextSettings.h"

#include <QSize>
#include <QString>
#include <QStringList>

/// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode { Window, Info, Paginate, Find, Render, Thumbnail, Bookmarks, Help, Invalid };
    /// The largest thumbnail asked for: file managers ask for 128 to 1024 pixels.
    static constexpr int MaxThumbnailSize = 4096;

    Mode mode = Mode::Window;
    /// The book to open (the first argument in window mode); may be empty.
    QString file;
    /// The text to look for and how it must match (Mode::Find: --match-case, --whole-words).
    QString findText;
    bool matchCase = false;
    bool wholeWords = false;
    /// The size of the viewer area in the modes that page a book without a window.
    QSize viewSize = QSize(800, 600);
    /// Whether remembered page tables are read and written (Mode::Paginate: off with --no-cache;
    /// a thumbnail never uses them).
    bool useCache = true;
    /// Pages by measuring one document after another before page 1 is shown (Mode::Paginate:
    /// --sequential), the reference way, instead of counting many documents at a time in the
    /// background after page 1.
    bool sequential = false;
    /// The page to show (Mode::Render: --page N) and the picture to write it to (--out; the
    /// thumbnail's picture in Mode::Thumbnail).
    int page = 0;
    QString out;
    /// The largest width and height of a thumbnail (Mode::Thumbnail).
    int thumbnailSize = 0;
    /// How many pages side by side (Mode::Render: --double, --single; else as the window would
    /// choose for the view size).
    QString pageDisplay = QStringLiteral("automatic");
    /// The colours of the page (Mode::Render: --theme book|light|sepia|dark); the book's own
    /// by default.
    QString theme = QStringLiteral("book");
    /// The text settings of the page (Mode::Render: --font, --line-spacing, --margins,
    /// --justify, --hyphenate); the book's own by default.
    TextSettings text;
    /// The size of the text (Mode::Render: --zoom PERCENT); the documents' own by default.
    float zoom = 1.0f;
    /// Why the command line could not be read (Mode::Invalid).
    QString error;

    /// Reads the arguments after the program name.
    static CommandLine parse(const QStringList& args);
    /// The text `--help` prints.
    static QString usage();
};
