#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

/// Knows whether an operation that waits for the view (an open, a pagination, a page turn, a
/// search) is running. Waits pump events, so commands arrive in the middle of such an
/// operation; commands that would free the book or the page table, replace the book, navigate
/// the view or close the window are put off until the operation has ended.
class OperationGuard : public QObject {
    Q_OBJECT
public:
    /// Marks an operation as running for its lifetime; operations may nest.
    class Scope {
    public:
        explicit Scope(OperationGuard& guard);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OperationGuard& m_guard;
    };

    bool isBusy() const { return m_depth > 0; }

    /// Runs `action` at once when no operation runs; otherwise once the running one has ended.
    /// A later request of the same `kind` replaces an earlier one still waiting (the last page
    /// asked for wins), and requests run in the order their kinds were first asked for.
    void whenIdle(const QString& kind, std::function<void()> action);

    /// True while a request of `kind` waits.
    bool isPending(const QString& kind) const;
    /// True while any request waits.
    bool hasPending() const { return !m_pending.empty(); }

    /// Drops every waiting request (the window is going away).
    void clear() { m_pending.clear(); }

signals:
    /// Emitted when the outermost operation has ended.
    void idle();

private:
    void leave();
    void runPending();

    int m_depth = 0;
    std::vector<std::pair<QString, std::function<void()>>> m_pending;
};
