#include "viewer/PageNavigator.h"

#include "book/BookUrls.h"
#include "book/Pagination.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/Paginator.h"

#include <QUrl>

namespace {

// How long the page beside a page laid out at a size of its own may take to load, and how
// often it is asked whether it has.
constexpr int SpreadLoadLimitMs = 3000;
constexpr int SpreadPollMs = 10;

} // namespace

PageNavigator::PageNavigator(HtmlView& view, DocumentPresenter& presenter, QObject* parent)
    : QObject(parent), m_view(view), m_presenter(presenter) {
    m_loadLimit.setSingleShot(true);
    connect(&m_loadLimit, &QTimer::timeout, this, &PageNavigator::loadTimedOut);
    connect(&presenter, &DocumentPresenter::documentPresented, this,
            &PageNavigator::documentPresented);
}

void PageNavigator::show(const PageTarget& target, Answer answer) {
    ++m_request;
    // A request for the document whose load is under way waits for that load.
    const bool sameLoad =
        m_state == State::Loading && !target.reload && m_loading == target.documentUrl;
    const std::function<void()> dropped = isIdle() ? nullptr : std::move(m_target.dropped);
    m_target = target;
    m_answer = std::move(answer);
    if (!sameLoad) {
        m_loadTimedOut = false;
        begin();
    }
    if (dropped)
        dropped();
}

void PageNavigator::cancel() {
    ++m_request;
    m_state = State::Idle;
    m_answer = {};
    m_loading.clear();
    m_loadLimit.stop();
    m_whenIdle.clear();
}

void PageNavigator::whenIdle(std::function<void()> then) {
    if (isIdle())
        then();
    else
        m_whenIdle.push_back(std::move(then));
}

void PageNavigator::begin() {
    m_navigatedAgain = false;
    if (m_target.reload) {
        // Loaded again in place of the dead one, the document would be a reload to the engine,
        // which puts back the scroll position it had kept over the page's own.
        m_target.reload = false;
        load(PlaceholderUrl);
        return;
    }
    const QString key = documentKey(m_target.documentUrl);
    // A load under way is waited for when it brings the document; the view reports the URL it
    // leaves until the new one arrives.
    const bool loading = m_view.isBusy();
    const bool arriving = loading && documentKey(m_navigated) == key;
    // A document that has arrived is laid out and presented before it is shown.
    const bool presenting =
        !loading && m_view.hasDocument() && shows(m_target.documentUrl) && !m_presenter.m_loaded;
    if (arriving || presenting) {
        m_state = State::Loading;
        m_loading = m_target.documentUrl;
        m_loadLimit.start(std::max(0, m_target.loadLimitMs));
        return;
    }
    if (!loading && m_view.hasDocument() && shows(m_target.documentUrl)) {
        find();
        return;
    }
    // A page of the book stays on the screen until the new document's page replaces it.
    if (m_view.hasDocument() && isBookDocumentUrl(m_view.locationUrl()))
        m_view.freeze();
    load(m_target.documentUrl);
}

void PageNavigator::load(const QString& url) {
    m_state = State::Loading;
    m_loading = url;
    m_navigated = url;
    m_view.navigate(url);
    m_loadLimit.start(std::max(0, m_target.loadLimitMs));
}

void PageNavigator::documentPresented() {
    if (m_state != State::Loading)
        return;
    if (m_loading == PlaceholderUrl && m_target.documentUrl != PlaceholderUrl) {
        load(m_target.documentUrl);
        return;
    }
    // Another load came in between (a link the engine followed): the document is asked for
    // once more, once.
    if (!shows(m_target.documentUrl) && !m_navigatedAgain) {
        m_navigatedAgain = true;
        load(m_target.documentUrl);
        return;
    }
    m_loadLimit.stop();
    find();
}

void PageNavigator::loadTimedOut() {
    if (m_state != State::Loading)
        return;
    // Whatever it does, a document that never finishes must not hold up what was asked, and
    // what it shows can still be read.
    m_view.stop();
    m_loadTimedOut = true;
    find();
}

void PageNavigator::find() {
    m_state = State::Finding;
    m_loading.clear();
    if (m_target.by == PageTarget::By::Nothing) {
        finish(0);
        return;
    }
    if (m_target.by == PageTarget::By::Index) {
        turn(m_target.index);
        return;
    }
    const quint64 request = m_request;
    m_view.run(findScript(), [this, request](const QVariant& value) {
        if (request != m_request)
            return;
        bool ok = false;
        const int index = value.toInt(&ok);
        // A target that is not there shows the document's first page.
        turn(ok ? std::max(0, index) : 0);
    });
}

QString PageNavigator::findScript() const {
    QString function;
    QStringList arguments;
    switch (m_target.by) {
    case PageTarget::By::Place:
        function = QStringLiteral("pageOfPlace");
        arguments << QString::number(m_target.place, 'g', 17);
        break;
    case PageTarget::By::TextPlace:
        function = QStringLiteral("pageOfTextPlace");
        arguments << QString::number(m_target.textPlace);
        break;
    case PageTarget::By::Element:
        if (m_target.element.isEmpty())
            return QStringLiteral("0");
        function = QStringLiteral("pageOfElement");
        arguments << LayoutScripts::quoted(m_target.element);
        break;
    case PageTarget::By::Selection:
        function = QStringLiteral("selectText");
        arguments << QString::number(m_target.textPlace) << QString::number(m_target.endPlace);
        break;
    default:
        return QStringLiteral("0");
    }
    return LayoutScripts::call(function, m_presenter.geometry(), arguments);
}

void PageNavigator::turn(int index) {
    m_state = State::Turning;
    // In two pages side by side, the view starts with an odd page of the document.
    const int pages = std::max(1, m_presenter.geometry().pages);
    const int start = index - index % pages;
    // Scripts run in the order they are sent: the drawing waited for is the turned page's.
    m_view.run(LayoutScripts::call(QStringLiteral("showPage"), m_presenter.geometry(),
                                   {QString::number(start)}),
               [](const QVariant&) {});
    m_view.thawWhenDrawn();
    if (m_target.spreadSide.isEmpty())
        finish(start);
    else
        placeSpread(start);
}

void PageNavigator::placeSpread(int start) {
    // A page the view shows alone is placed at once; a page beside it loads in a frame of its
    // own, which is waited for, so that the spread is drawn whole.
    const quint64 request = m_request;
    m_view.run(LayoutScripts::showSpread(m_target.spreadSide, m_target.spreadPartner),
               [this, request, start](const QVariant& placed) {
                   if (request != m_request)
                       return;
                   if (!placed.toBool() || m_target.spreadPartner.isEmpty()) {
                       finish(start);
                       return;
                   }
                   m_spreadClock.start();
                   askSpreadReady(start);
               });
}

void PageNavigator::askSpreadReady(int start) {
    const quint64 request = m_request;
    m_view.run(LayoutScripts::spreadReady(), [this, request, start](const QVariant& ready) {
        if (request != m_request)
            return;
        if (ready.toBool() || m_spreadClock.hasExpired(SpreadLoadLimitMs)) {
            finish(start);
            return;
        }
        QTimer::singleShot(SpreadPollMs, this, [this, request, start] {
            if (request == m_request)
                askSpreadReady(start);
        });
    });
}

void PageNavigator::finish(int start) {
    m_state = State::Idle;
    m_target.dropped = nullptr;
    const Answer answer = std::move(m_answer);
    m_answer = {};
    if (answer)
        answer({start, !m_loadTimedOut});
    // The answer may have asked for more.
    if (!isIdle())
        return;
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_whenIdle);
    for (const auto& then : waiting)
        then();
    if (isIdle())
        emit idle();
}

bool PageNavigator::shows(const QString& url) const {
    return documentKey(m_view.locationUrl()) == documentKey(url);
}

QString PageNavigator::shownDocument() const {
    return QUrl(m_view.locationUrl()).adjusted(QUrl::RemoveFragment).toString();
}

void PageNavigator::placeOfPage(int index, std::function<void(double)> done) {
    m_view.run(LayoutScripts::call(QStringLiteral("placeOfPage"), m_presenter.geometry(),
                                   {QString::number(index)}),
               [done = std::move(done)](const QVariant& place) {
                   bool ok = false;
                   const double fraction = place.toDouble(&ok);
                   done(ok ? qBound(0.0, fraction, 1.0) : -1.0);
               });
}

void PageNavigator::textPlaces(std::function<void(const std::vector<int>&)> done) {
    const int pageCount = m_presenter.shownPageCount();
    m_view.run(LayoutScripts::call(QStringLiteral("textPlaces"), m_presenter.geometry(),
                                   {QString::number(pageCount)}),
               [pageCount, done = std::move(done)](const QVariant& list) {
                   done(textPlacesFromScript(list.toList(), pageCount));
               });
}
