#pragma once

#include <QSize>
#include <QString>

/// Opens the book at `path` as the window does (viewer area `viewSize`, never shown on
/// screen), selects the first entry of the table of contents and runs Find next for `text`
/// again and again until a run finds nothing. Prints every hit as JSON and returns the exit
/// status (0 ok, 2 unknown format, 1 error). Needs the application object.
int runFindCommand(const QString& text, const QString& path, QSize viewSize);
