#include "viewer/DocumentPresenter.h"

#include "viewer/DocumentScripts.h"
#include "viewer/HtmlView.h"
#include "viewer/Zoom.h"

QString RewriteAboutUrl(const QString& url) {
    static const QString scheme = u"about:"_qs;
    if (!url.startsWith(scheme) || url.size() <= scheme.size() || url.at(scheme.size()) == u'/')
        return url;
    // The first occurrence of "about:" in any letter case is the prefix itself.
    return u"about://"_qs + url.mid(scheme.size());
}

DocumentPresenter::DocumentPresenter(HtmlView* view, AnchorSource currentAnchor, QObject* parent)
    : QObject(parent), FView(view), FCurrentAnchor(std::move(currentAnchor)) {
    connect(view, &HtmlView::beforeNavigate, this, &DocumentPresenter::wbBeforeNavigate2,
            Qt::DirectConnection);
    connect(view, &HtmlView::documentComplete, this, &DocumentPresenter::wbDocumentComplete);
}

void DocumentPresenter::wbBeforeNavigate2(QString& url) {
    ++FNavigations;
    FLoaded = false;
    url = RewriteAboutUrl(url);
}

void DocumentPresenter::wbDocumentComplete() {
    const quint64 navigation = FNavigations;
    if (FView->HasDocument()) {
        // One script: the document loses its own scroll bars and border.
        FView->evaluate(DocumentScripts::onDocument(DocumentScripts::present()));
    }
    // The script's wait processes events; when a newer navigation began meanwhile, this document
    // is gone and that navigation's own completion marks the view loaded.
    if (navigation != FNavigations)
        return;
    FLoaded = true;
    const QString anchor = FCurrentAnchor ? FCurrentAnchor() : QString();
    if (!anchor.isEmpty() && FView->HasDocument())
        FView->scrollToElement(anchor);
}

void DocumentPresenter::ApplyZoom(float factor, bool bookOpen) {
    if (!bookOpen || !FView->HasDocument())
        return;
    FZoom = ZoomStep(FZoom, factor);
    FView->setBodyStyle(u"zoom"_qs, QString::number(double(FZoom), 'g', 7));
}
