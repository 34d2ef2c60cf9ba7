/*
 * Writes timestamped trace lines to standard error when tracing is on, and watches a widget tree
 * so that paints of the view's inner widgets become trace marks.
 */
#include "viewer/PaintTrace.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

/// Follows the widgets the web view makes for its drawing (made when its first page is shown).
class PaintWatcher : public QObject {
public:
    using QObject::QObject;

    void watch(QObject* object) {
        object->installEventFilter(this);
        for (QObject* child : object->children())
            if (child->isWidgetType())
                watch(child);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                watch(child);
        } else if (event->type() == QEvent::Paint && watched != parent()) {
            PaintTrace::mark("paint", watched->metaObject()->className());
        }
        // Returning false lets every event through unchanged.
        return false;
    }
};

} // namespace

namespace PaintTrace {

bool enabled() {
    // The variable is read once; later changes to the environment are not seen.
    static const bool on = qEnvironmentVariableIsSet("PAGOLIN_TRACE");
    return on;
}

void mark(const char* event, const QString& detail) {
    if (!enabled())
        return;
    QElapsedTimer clock;
    // msecsSinceReference() of a clock just started gives the current monotonic time in
    // milliseconds.
    clock.start();
    std::fprintf(stderr, "pagolin-trace %lld %s %s\n", clock.msecsSinceReference(), event,
                 qPrintable(detail));
    std::fflush(stderr);
}

void watchPaints(QWidget* view) {
    // The watcher is parented to the view, so it is deleted with it.
    if (enabled())
        (new PaintWatcher(view))->watch(view);
}

} // namespace PaintTrace
