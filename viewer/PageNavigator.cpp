#include "viewer/PageNavigator.h"

#include "book/BookUrls.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentWait.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/Paginator.h"

#include "viewer/EventWait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// How long the page beside a page laid out at a size of its own may take to load, and how
// often it is asked whether it has.
constexpr int SpreadLoadLimitMs = 3000;
constexpr int SpreadPollMs = 10;

} // namespace

PageNavigator::PageNavigator(HtmlView& view, DocumentPresenter& presenter, const PageTable& table)
    : m_view(view), m_presenter(presenter), m_table(table) {}

void PageNavigator::showPage(int page) {
    if (page < 1 || page > m_table.count())
        return;
    const PageInfo row = m_table.row(page);
    showDocument(row.href);
    showDocumentPage(row.relPage - 1);
}

void PageNavigator::showDocument(const QString& url) {
    // The view reports its URL with escapes decoded; compared as URLs, a name with a blank or
    // a non-ASCII letter is the same document as the row's escaped one.
    if (!shows(url) || !m_view.hasDocument()) {
        // A page of the book stays on the screen until the new document's page replaces it.
        if (m_view.hasDocument() && isBookDocumentUrl(m_view.locationUrl()))
            m_view.freeze();
        m_view.navigate(url);
    }
    waitForDocument(m_view, m_presenter);
}

void PageNavigator::showDocumentPage(int index) {
    evaluateInt(QStringLiteral("showPage"), {QString::number(index)}, 0);
    m_view.thawWhenDrawn();
}

void PageNavigator::showSpread(const QString& side, const QString& partnerUrl) {
    // A page the view shows alone is placed at once; a page beside it loads in a frame of its
    // own, which is waited for, so that the spread is drawn whole.
    if (!m_view.evaluate(LayoutScripts::showSpread(side, partnerUrl)).toBool() ||
        partnerUrl.isEmpty())
        return;
    QElapsedTimer clock;
    clock.start();
    while (!m_view.evaluate(LayoutScripts::spreadReady()).toBool() &&
           clock.elapsed() < SpreadLoadLimitMs) {
        const auto ticked = std::make_shared<bool>(false);
        QTimer::singleShot(SpreadPollMs, &m_view, [ticked] { *ticked = true; });
        processEventsUntil([ticked] { return *ticked; }, SpreadLoadLimitMs);
    }
}

bool PageNavigator::shows(const QString& url) const {
    return documentKey(m_view.locationUrl()) == documentKey(url);
}

QString PageNavigator::shownDocument() const {
    return QUrl(m_view.locationUrl()).adjusted(QUrl::RemoveFragment).toString();
}

int PageNavigator::pageOfElement(const QString& id) {
    return evaluateInt(QStringLiteral("pageOfElement"), {LayoutScripts::quoted(id)}, -1);
}

int PageNavigator::pageOfSelection() {
    return evaluateInt(QStringLiteral("pageOfSelection"), {}, -1);
}

double PageNavigator::placeOfPage(int index) {
    const QVariant place = m_view.evaluate(LayoutScripts::call(
        QStringLiteral("placeOfPage"), m_presenter.geometry(), {QString::number(index)}));
    return qBound(0.0, place.toDouble(), 1.0);
}

int PageNavigator::pageOfPlace(double fraction) {
    return evaluateInt(QStringLiteral("pageOfPlace"), {QString::number(fraction, 'g', 17)}, 0);
}

int PageNavigator::pageOfTextPlace(int place) {
    return evaluateInt(QStringLiteral("pageOfTextPlace"), {QString::number(place)}, 0);
}

std::vector<int> PageNavigator::textPlaces() {
    return textPlacesOfPages(m_view, m_presenter.geometry(), m_presenter.shownPageCount());
}

int PageNavigator::selectText(int place, int endPlace) {
    return evaluateInt(QStringLiteral("selectText"),
                       {QString::number(place), QString::number(endPlace)}, -1);
}

int PageNavigator::evaluateInt(const QString& function, const QStringList& arguments,
                               int fallback) {
    bool ok = false;
    const int value =
        m_view.evaluate(LayoutScripts::call(function, m_presenter.geometry(), arguments))
            .toInt(&ok);
    return ok ? value : fallback;
}
