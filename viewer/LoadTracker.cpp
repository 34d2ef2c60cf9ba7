#include "viewer/LoadTracker.h"

void LoadTracker::navigationRequested(const QUrl& url) {
    FRequested = url;
    FAwaitingStart = true;
    FState = Loading;
}

void LoadTracker::navigationRefused(const QUrl& url) {
    FRefused.append(url);
}

void LoadTracker::started(const QUrl& url) {
    // Every navigation the view makes is requested before it starts. Others are reported as
    // started before they are refused (addresses the engine hands to other programs).
    if (FRefused.contains(url) || (!FAwaitingStart && url != FRequested))
        return;
    FAwaitingStart = false;
    FInFlight = url;
    FState = Loading;
}

void LoadTracker::progressed(int percent) {
    // Progress reported before the requested navigation started belongs to an older load.
    if (FAwaitingStart || !busy())
        return;
    if (percent > 0 && percent < 100)
        FState = Interactive;
}

bool LoadTracker::finished(const QUrl& url) {
    if (FRefused.removeOne(url) || !busy())
        return false;
    // The end of the load that was under way when the navigation was requested. (A navigation
    // that replaces a load under way is not reported as started; its end comes with its URL.)
    if (FAwaitingStart && url == FInFlight && url != FRequested) {
        FInFlight.clear();
        return false;
    }
    complete();
    return true;
}

bool LoadTracker::urlChanged(const QUrl& url) {
    // Only a jump to another fragment of the complete document changes the URL without a load.
    if (!FAwaitingStart || !FInFlight.isEmpty() || !url.hasFragment() || url != FRequested)
        return false;
    complete();
    return true;
}

void LoadTracker::complete() {
    FAwaitingStart = false;
    FInFlight.clear();
    FState = Complete;
    FHasDocument = true;
}
