#pragma once

#include <QList>
#include <QUrl>

/// Follows the loads of the web view's main frame and derives from them the ready state that the
/// viewer's waits watch. The web engine reports loads asynchronously, so a report can arrive
/// after the viewer has already asked for the next document; the tracker tells such stale reports
/// apart from the end of the navigation the viewer is waiting for.
class LoadTracker {
public:
    /// The document's ready state, from no document yet (0) to complete (4).
    enum ReadyStates {
        Uninitialized = 0,
        Loading = 1,
        Loaded = 2,
        Interactive = 3,
        Complete = 4,
    };

    /// A navigation to `url` was asked for (by the program or by an accepted link); the engine
    /// has not reported its start yet.
    void navigationRequested(const QUrl& url);
    /// A navigation to `url` was refused; the engine still reports a start and a stop for it,
    /// which must not touch the state.
    void navigationRefused(const QUrl& url);
    /// The engine reports that a load of `url` started. A start that was not requested is
    /// ignored: the engine reports navigations it will hand to other programs this way.
    void started(const QUrl& url);
    /// The engine reports the progress of the current load, in percent.
    void progressed(int percent);
    /// The engine reports that the load of `url` ended (succeeded, failed or stopped). Returns
    /// true when this ends the navigation being waited for: the document is then complete.
    bool finished(const QUrl& url);
    /// The engine reports that the main frame's URL changed. A navigation to another fragment of
    /// the document shown loads nothing and is reported only this way. Returns true when this
    /// ends the navigation being waited for.
    bool urlChanged(const QUrl& url);

    int readyState() const { return m_state; }
    /// True from a request or start until the load ends.
    bool busy() const { return m_state == Loading || m_state == Interactive; }
    /// False until the first load has ended.
    bool hasDocument() const { return m_hasDocument; }
    /// True while the last requested navigation has not been reported as started.
    bool awaitingStart() const { return m_awaitingStart; }

private:
    void complete();

    int m_state = Uninitialized;
    bool m_hasDocument = false;
    bool m_awaitingStart = false;
    QUrl m_requested;
    // The load the engine reported as started and has not yet reported as ended.
    QUrl m_inFlight;
    QList<QUrl> m_refused;
};
