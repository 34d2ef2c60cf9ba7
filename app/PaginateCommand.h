#pragma once

#include <QSize>
#include <QString>

/// Opens the book at `path` in a window that is never shown on screen, with a viewer area of
/// `viewSize`, pages it with the window's own code and prints the page table as JSON. Returns
/// the exit status (0 ok, 2 unknown format, 1 error). Needs the application object.
int runPaginateCommand(const QString& path, QSize viewSize);
