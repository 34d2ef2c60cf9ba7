#pragma once

#include "app/HeadlessOpen.h"

#include <QImage>
#include <functional>

struct CommandLine;
class MainWindow;

/// A page as the reader's view showed it.
struct RenderedPage {
    HeadlessOpen opened;
    int page = 0;      ///< the page shown
    int pageCount = 0; ///< the pages of the book, or those counted so far
    QImage picture;    ///< the view's pixels; null when the book did not open or no page showed
};

/// Opens the book `cl.file` as the window does, in a view of `cl.viewSize` that is never shown
/// on screen, shows page `cl.page` exactly as the reader's view shows it (`cl.pageDisplay` pages
/// side by side) and takes the view's pixels. Remembered page tables are used as `cl.useCache`
/// says. With `countWholeBook` the whole book is counted
/// first, so that any page can be asked for and the count is the book's; without, only page 1
/// can be. Calls `done` with the page once it is taken, from the event loop.
void renderPage(const CommandLine& cl, MainWindow& window, bool countWholeBook,
                std::function<void(const RenderedPage&)> done);

/// Renders page `cl.page` (see renderPage) to the picture `cl.out`. Prints JSON (status,
/// message, page, pageCount, out) and returns the exit status (0 ok, 2 unknown format, 1 error).
int runRenderCommand(const CommandLine& cl);
/// Writes `rendered` to the picture `cl.out` and prints what runRenderCommand prints; returns its
/// exit status.
int writeRenderedPage(const CommandLine& cl, RenderedPage rendered);
