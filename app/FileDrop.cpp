/*
 * Watches drag and drop events for one window: a drag that carries addresses, over any widget of
 * that window, is accepted and kept from its target, and a drop hands its addresses to the
 * callback from the event loop. droppedBookFile then picks the book file, if any, out of those
 * addresses.
 */
#include "app/FileDrop.h"

#include "book/BookFormat.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

FileDropFilter::FileDropFilter(QWidget* window, Dropped dropped)
    : QObject(window), m_window(window), m_dropped(std::move(dropped)) {}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* drop = static_cast<QDropEvent*>(event);
    // Events for other windows' widgets, and drags without addresses, go on to their target
    // untouched.
    if (!widget || widget->window() != m_window || !drop->mimeData() ||
        !drop->mimeData()->hasUrls())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        const QList<QUrl> urls = drop->mimeData()->urls();
        // The addresses are copied into the lambda because the event ends with the drop; the zero
        // timer runs the callback once control is back in the event loop.
        QTimer::singleShot(0, this, [this, urls] { m_dropped(urls); });
    }
    return true;
}

QString droppedBookFile(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    const QFileInfo file(urls.first().toLocalFile());
    if (!file.isFile() || !hasBookFileExtension(file.fileName()))
        return {};
    return file.absoluteFilePath();
}
