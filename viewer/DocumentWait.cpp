/*
 * Waits, handling events, until the view is idle and the presenter marks its document loaded; a
 * wait that times out stops the view's load.
 */
#include "viewer/DocumentWait.h"

#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"

#include "viewer/EventWait.h"

#include <QPointer>

bool waitForDocument(HtmlView& view, const DocumentPresenter& presenter, int timeoutMs) {
    // The view may be destroyed while events run: the guard then ends the wait and keeps stop()
    // from reaching it.
    QPointer<HtmlView> alive(&view);
    const bool ready = processEventsUntil(
        [&] { return !alive || (view.readyState() != 1 && !view.isBusy() && presenter.m_loaded); },
        timeoutMs);
    if (!ready && alive)
        view.stop();
    return ready;
}
