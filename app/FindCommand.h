#pragma once

struct CommandLine;

/// Opens the book of `cl` as the window does (viewer area `cl.viewSize`, never shown on
/// screen), counts its pages and finds every occurrence of `cl.findText` as the Search tab
/// lists them. Prints every hit as JSON and returns the exit status (0 ok, 2 unknown format,
/// 1 error). Needs the application object.
int runFindCommand(const CommandLine& cl);
