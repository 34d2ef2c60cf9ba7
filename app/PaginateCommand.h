#pragma once

#include <QString>

class QElapsedTimer;
struct CommandLine;

/// Opens the book `cl.file` in a window that is never shown on screen, with a viewer area of
/// `cl.viewSize`, pages it with the window's own code (from the cache unless `cl.useCache` is
/// off) and prints the page table as JSON. `sinceStart` was started when the program started.
/// Returns the exit status (0 ok, 2 unknown format, 1 error). Needs the application object.
int runPaginateCommand(const CommandLine& cl, const QElapsedTimer& sinceStart);
