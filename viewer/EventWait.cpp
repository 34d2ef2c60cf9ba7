#include "viewer/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>

void ProcessEventsUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::sendPostedEvents();
        if (done())
            return;
        // Returns once some event has been handled; new posted events wake it up.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
