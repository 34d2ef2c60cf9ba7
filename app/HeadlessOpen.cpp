/*
 * Helpers for the modes that run without a user: opening a book with every message box answered
 * automatically, printing JSON to standard output, and putting the viewer's text settings and zoom
 * back to their defaults.
 */
#include "app/HeadlessOpen.h"

#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <cstdio>

HeadlessOpen openHeadless(MainWindow& window, const QString& path, QSize viewSize) {
    // Nobody is there to answer a box: what it would say goes into the result instead.
    QStringList boxTexts;
    // Each box is answered Ok and its text is kept; the responder is cleared after the open, both
    // when it returns and when it throws.
    setMessageBoxResponder([&boxTexts](const MessageBoxRequest& request) {
        boxTexts << request.text;
        return QMessageBox::Ok;
    });
    window.htmlView()->setFixedSize(viewSize);
    window.show();
    HeadlessOpen result;
    try {
        window.OpenBook(path);
        // No file path after the open means no format took the book: status unknown-format, exit
        // code 2.
        if (window.book().filePath().isEmpty())
            result = {QStringLiteral("unknown-format"), QString(), 2};
        result.message = boxTexts.join(u'\n');
    } catch (const std::exception& e) {
        // The exception replaces the whole result, message included.
        result = {QStringLiteral("error"), QString::fromUtf8(e.what()), 1};
    }
    setMessageBoxResponder(nullptr);
    return result;
}

void printJson(const OrderedJson& json) {
    const QByteArray out = json.toJson();
    // Flushed so that the JSON reaches a pipe at once instead of waiting in the buffer.
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
}

void useBookText(MainWindow& window) {
    window.bookViewer()->setTextSettings(TextSettings());
    window.bookViewer()->setZoom(1.0f);
}
