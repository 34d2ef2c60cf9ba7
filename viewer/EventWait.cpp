#include "viewer/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void processEventsUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::sendPostedEvents();
        if (done())
            return;
        // Returns once some event has been handled; new posted events wake it up.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the wait at the deadline when nothing else happens.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    processEventsUntil([&] { return done() || deadline.hasExpired(); });
    return done();
}
