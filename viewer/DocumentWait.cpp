#include "viewer/DocumentWait.h"

#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"

#include "viewer/EventWait.h"

#include <QPointer>

bool WaitForDocument(HtmlView& view, const DocumentPresenter& presenter, int timeoutMs) {
    QPointer<HtmlView> alive(&view);
    const bool ready = ProcessEventsUntil(
        [&] { return !alive || (view.ReadyState() != 1 && !view.Busy() && presenter.FLoaded); },
        timeoutMs);
    if (!ready && alive)
        view.stop();
    return ready;
}
