#include "viewer/LoadTracker.h"

void LoadTracker::navigationRequested(const QUrl& url) {
    m_requested = url;
    m_awaitingStart = true;
    m_state = Loading;
}

void LoadTracker::navigationRefused(const QUrl& url) {
    m_refused.append(url);
}

void LoadTracker::started(const QUrl& url) {
    // Every navigation the view makes is requested before it starts. Others are reported as
    // started before they are refused (addresses the engine hands to other programs).
    if (m_refused.contains(url) || (!m_awaitingStart && url != m_requested))
        return;
    m_awaitingStart = false;
    m_inFlight = url;
    m_state = Loading;
}

void LoadTracker::progressed(int percent) {
    // Progress reported before the requested navigation started belongs to an older load.
    if (m_awaitingStart || !busy())
        return;
    if (percent > 0 && percent < 100)
        m_state = Interactive;
}

bool LoadTracker::finished(const QUrl& url) {
    if (m_refused.removeOne(url) || !busy())
        return false;
    // The end of the load that was under way when the navigation was requested. (A navigation
    // that replaces a load under way is not reported as started; its end comes with its URL.)
    if (m_awaitingStart && url == m_inFlight && url != m_requested) {
        m_inFlight.clear();
        return false;
    }
    complete();
    return true;
}

bool LoadTracker::urlChanged(const QUrl& url) {
    // Only a jump to another fragment of the complete document changes the URL without a load.
    if (!m_awaitingStart || !m_inFlight.isEmpty() || !url.hasFragment() || url != m_requested)
        return false;
    complete();
    return true;
}

void LoadTracker::complete() {
    m_awaitingStart = false;
    m_inFlight.clear();
    m_state = Complete;
    m_hasDocument = true;
}
