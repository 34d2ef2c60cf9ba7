#pragma once

#include <QSize>
#include <QString>

class MainWindow;
class OrderedJson;

/// How a book opened in a window that no one sees.
struct HeadlessOpen {
    QString status = QStringLiteral("ok"); ///< "ok", "unknown-format" or "error"
    QString message;
    int exitCode = 0; ///< 0 ok, 2 unknown format, 1 error
};

/// Opens the book at `path` in `window`, shown off screen with a viewer area of `viewSize`,
/// exactly as the window opens books. Message boxes are not shown: what they would say ends up
/// in the result's message, one box a line.
HeadlessOpen openHeadless(MainWindow& window, const QString& path, QSize viewSize);

/// Shows the book in `window` with the text as the book sets it, at the documents' own size,
/// whatever the reader chose in the window: what a mode prints never depends on it.
void useBookText(MainWindow& window);

/// Writes `json` to standard output.
void printJson(const OrderedJson& json);
