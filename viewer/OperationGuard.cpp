#include "viewer/OperationGuard.h"

#include <QTimer>

OperationGuard::Scope::Scope(OperationGuard& guard) : FGuard(guard) {
    ++FGuard.FDepth;
}

OperationGuard::Scope::~Scope() {
    FGuard.leave();
}

void OperationGuard::whenIdle(const QString& kind, std::function<void()> action) {
    if (!isBusy()) {
        action();
        return;
    }
    for (auto& pending : FPending) {
        if (pending.first == kind) {
            pending.second = std::move(action);
            return;
        }
    }
    FPending.emplace_back(kind, std::move(action));
}

bool OperationGuard::isPending(const QString& kind) const {
    for (const auto& pending : FPending) {
        if (pending.first == kind)
            return true;
    }
    return false;
}

void OperationGuard::leave() {
    if (--FDepth > 0)
        return;
    emit idle();
    // Run what waited once the ended operation has unwound completely.
    if (!FPending.empty())
        QTimer::singleShot(0, this, &OperationGuard::runPending);
}

void OperationGuard::runPending() {
    while (!FPending.empty() && !isBusy()) {
        auto action = std::move(FPending.front().second);
        FPending.erase(FPending.begin());
        action();
    }
}
