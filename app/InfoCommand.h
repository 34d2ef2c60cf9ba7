#pragma once

#include <QString>

/// Opens the book at `path` with the window's own model code, prints its state as JSON on
/// standard output and returns the exit status (0 ok, 2 unknown format, 1 error).
int runInfoCommand(const QString& path);
