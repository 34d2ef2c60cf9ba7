/*
 * Counts nested operation scopes and queues put-off requests by kind; when the outermost scope
 * ends, it emits idle and schedules the queue for the next event-loop turn.
 */
#include "viewer/OperationGuard.h"

#include <QTimer>

OperationGuard::Scope::Scope(OperationGuard& guard) : m_guard(guard) {
    ++m_guard.m_depth;
}

OperationGuard::Scope::~Scope() {
    m_guard.leave();
}

void OperationGuard::whenIdle(const QString& kind, std::function<void()> action) {
    if (!isBusy()) {
        action();
        return;
    }
    // A repeated kind keeps its place in the queue but takes the newer action.
    for (auto& pending : m_pending) {
        if (pending.first == kind) {
            pending.second = std::move(action);
            return;
        }
    }
    m_pending.emplace_back(kind, std::move(action));
}

bool OperationGuard::isPending(const QString& kind) const {
    for (const auto& pending : m_pending) {
        if (pending.first == kind)
            return true;
    }
    return false;
}

void OperationGuard::leave() {
    if (--m_depth > 0)
        return;
    emit idle();
    // Run what waited once the ended operation has unwound completely.
    if (!m_pending.empty())
        QTimer::singleShot(0, this, &OperationGuard::runPending);
}

void OperationGuard::runPending() {
    // An action that opens a scope stops this loop; that scope's end schedules the rest.
    while (!m_pending.empty() && !isBusy()) {
        // Taken out before running, since the action may call whenIdle and change the queue.
        auto action = std::move(m_pending.front().second);
        m_pending.erase(m_pending.begin());
        action();
    }
}
