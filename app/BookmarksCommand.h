#pragma once

#include <QString>

/// Prints the bookmarks kept for the book file `file` as JSON; returns the exit code.
int runBookmarksCommand(const QString& file);
