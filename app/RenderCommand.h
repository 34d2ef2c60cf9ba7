#pragma once

struct CommandLine;

/// Opens the book `cl.file` as the window does, in a view of `cl.viewSize` that is never shown
/// on screen, shows page `cl.page` exactly as the reader's view shows it and writes the view's
/// pixels to the picture `cl.out`. Prints JSON (status, message, page, pageCount, out) and
/// returns the exit status (0 ok, 2 unknown format, 1 error). Needs the application object.
int runRenderCommand(const CommandLine& cl);
