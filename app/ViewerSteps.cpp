#include "app/ViewerSteps.h"

#include "book/BookSearch.h"
#include "viewer/BookViewer.h"

#include <QTimer>
#include <memory>

namespace {

/// Calls `then` once, the first time `ready` holds: at once, or after one of the signals
/// connected to `look` by `watch`.
void whenReady(QObject* context, std::function<bool()> ready, std::function<void()> then,
               const std::function<void(QObject*, std::function<void()>)>& watch) {
    // The watch lives until the condition holds, and goes with the context.
    auto* watcher = new QObject(context);
    const auto look = [watcher, ready = std::move(ready), then = std::move(then)] {
        if (watcher->property("done").toBool() || !ready())
            return;
        watcher->setProperty("done", true);
        watcher->deleteLater();
        then();
    };
    watch(watcher, look);
    // Looked at from the event loop, also when it holds already.
    QTimer::singleShot(0, watcher, look);
}

} // namespace

void whenSettled(BookViewer& viewer, std::function<void()> then) {
    whenReady(
        &viewer, [&viewer] { return viewer.isSettled(); }, std::move(then),
        [&viewer](QObject* watcher, std::function<void()> look) {
            QObject::connect(&viewer, &BookViewer::settled, watcher, look);
        });
}

void whenShown(BookViewer& viewer, std::function<void()> then) {
    whenReady(
        &viewer, [&viewer] { return !viewer.isShowing(); }, std::move(then),
        [&viewer](QObject* watcher, std::function<void()> look) {
            QObject::connect(&viewer, &BookViewer::viewShown, watcher, look);
        });
}

void whenSearched(BookViewer& viewer, BookSearch& search, std::function<void()> then) {
    whenReady(
        &viewer, [&viewer, &search] { return !search.isRunning() && !viewer.isPlacingText(); },
        std::move(then),
        [&viewer, &search](QObject* watcher, std::function<void()> look) {
            QObject::connect(&search, &BookSearch::finished, watcher, look);
            QObject::connect(&viewer, &BookViewer::textPlaced, watcher, look);
        });
}
