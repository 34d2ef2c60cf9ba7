#pragma once

#include <QStringList>
#include <functional>

/// main() of a benchmark that opens books in the reader's window: starts the web engine (its
/// sandbox off when run as root, where it cannot start), offscreen unless QT_QPA_PLATFORM says
/// otherwise, keeps settings in a throwaway place and prints message boxes to the standard
/// error as `name`: message. Returns what `run` returns for the program's arguments.
int runWindowBenchmark(int argc, char* argv[], const char* name,
                       const std::function<int(const QStringList& arguments)>& run);
