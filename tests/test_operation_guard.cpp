/*
 * Tests how OperationGuard defers keyed requests. whenIdle runs a request at once when no Scope is
 * open. Otherwise it holds the request until the outermost Scope closes, then emits idle once and
 * runs the held requests later from the event loop. A later request under a key already held
 * replaces the earlier one, and a held request that opens a new Scope holds back the rest until
 * that Scope closes.
 */
#include "viewer/OperationGuard.h"

#include <QSignalSpy>
#include <QTest>

class OperationGuardTest : public QObject {
    Q_OBJECT
private slots:
    void runsAtOnceWhenIdle() {
        OperationGuard guard;
        int runs = 0;
        guard.whenIdle("page", [&] { ++runs; });
        QCOMPARE(runs, 1);
    }

    void waitsForTheOutermostOperation() {
        OperationGuard guard;
        QStringList ran;
        QSignalSpy idle(&guard, &OperationGuard::idle);
        {
            OperationGuard::Scope outer(guard);
            {
                OperationGuard::Scope inner(guard);
                // Both requests wait because two Scopes are open; the second "page" request below
                // replaces this one, so "page 3" never runs.
                guard.whenIdle("page", [&] { ran << "page 3"; });
                guard.whenIdle("close", [&] { ran << "close"; });
            }
            QVERIFY(guard.isBusy());
            guard.whenIdle("page", [&] { ran << "page 4"; });
            QVERIFY(guard.isPending("close"));
        }
        QCOMPARE(idle.count(), 1);
        // Nothing runs inside the code that ended the operation.
        QVERIFY(ran.isEmpty());
        // The replacing "page" request keeps the place of the one it replaced, ahead of "close",
        // and QTRY_COMPARE spins the event loop until the deferred requests have run.
        QTRY_COMPARE(ran, QStringList({"page 4", "close"}));
        QVERIFY(!guard.isPending("close"));
    }

    void aRequestThatStartsAnOperationHoldsBackTheRest() {
        OperationGuard guard;
        QStringList ran;
        std::unique_ptr<OperationGuard::Scope> second;
        {
            OperationGuard::Scope first(guard);
            guard.whenIdle("open", [&] {
                ran << "open";
                // Opening a Scope from inside a running request makes the guard busy again, so
                // "close" stays held until this Scope is reset.
                second = std::make_unique<OperationGuard::Scope>(guard);
            });
            guard.whenIdle("close", [&] { ran << "close"; });
        }
        QTRY_COMPARE(ran, QStringList({"open"}));
        QVERIFY(guard.isPending("close"));
        second.reset();
        QTRY_COMPARE(ran, QStringList({"open", "close"}));
    }
};

QTEST_GUILESS_MAIN(OperationGuardTest)
#include "test_operation_guard.moc"
