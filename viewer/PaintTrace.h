#pragma once

#include <QString>

class QWidget;

/// Marks of what the reader does and when the book's view is painted, for measuring what a user
/// sees (bench/bench_window). Only when the environment variable PAGOLIN_TRACE is set, each mark
/// is a line on standard error: "pagolin-trace MS EVENT [DETAIL]", MS being the monotonic clock
/// in milliseconds, which every process of the machine shares.
namespace PaintTrace {

bool enabled();
/// Writes a mark; nothing when tracing is off.
void mark(const char* event, const QString& detail = QString());
/// Marks "paint" each time the drawing of `view` (a web view) reaches the window.
void watchPaints(QWidget* view);

} // namespace PaintTrace
