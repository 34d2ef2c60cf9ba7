#include "viewer/DocumentWait.h"

#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"

#include "viewer/EventWait.h"

#include <QPointer>

void WaitForDocument(HtmlView& view, const DocumentPresenter& presenter) {
    QPointer<HtmlView> alive(&view);
    ProcessEventsUntil(
        [&] { return !alive || (view.ReadyState() != 1 && !view.Busy() && presenter.FLoaded); });
}
