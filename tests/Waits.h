#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <functional>

/// Processes events until `done` holds or `timeoutMs` have passed; returns whether it holds.
///
/// The web engine runs its own tasks on this thread, one event after another. QTest::qWait and
/// the QTRY_ macros nap ten milliseconds between rounds of events, which makes every load a
/// second or more; this wait sleeps only while no event is due.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    // A condition that no event announces is looked at again all the same.
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // As QTest::qWait does: objects deleted later are deleted here, at the test's level.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

/// Processes events for `ms` milliseconds, for what can only be shown by time passing.
inline void waitFor(int ms) {
    const QDeadlineTimer deadline(ms);
    waitUntil([&deadline] { return deadline.hasExpired(); }, ms + 1000);
}

/// QTRY_VERIFY and QTRY_COMPARE with the wait above: the same checks, made once the condition
/// holds or the time is up.
#define WAIT_VERIFY_WITH_TIMEOUT(expr, timeout)                                                    \
    do {                                                                                           \
        waitUntil([&]() -> bool { return bool(expr); }, timeout);                                  \
        QVERIFY(expr);                                                                             \
    } while (false)
#define WAIT_VERIFY(expr) WAIT_VERIFY_WITH_TIMEOUT(expr, 5000)
#define WAIT_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                                \
    do {                                                                                           \
        waitUntil([&]() -> bool { return bool(expr); }, timeout);                                  \
        QVERIFY2(expr, messageExpression);                                                         \
    } while (false)
#define WAIT_VERIFY2(expr, messageExpression)                                                      \
    WAIT_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 5000)
#define WAIT_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                         \
    do {                                                                                           \
        waitUntil([&]() -> bool { return (expr) == (expected); }, timeout);                        \
        QCOMPARE(expr, expected);                                                                  \
    } while (false)
#define WAIT_COMPARE(expr, expected) WAIT_COMPARE_WITH_TIMEOUT(expr, expected, 5000)
