#include "viewer/HtmlView.h"

#include "viewer/NavigationPolicy.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

namespace {
// Writing a document to PDF.
constexpr int PrintLimitMs = 120000;

// The page lets the view decide every navigation and never opens a window. The reader's own
// scripts report to the view through the console (the book's scripts never run).
class BookPage : public QWebEnginePage {
public:
    using Decider = std::function<bool(const QUrl&, NavigationType, bool)>;
    using Listener = std::function<void(const QString&)>;

    BookPage(QWebEngineProfile* profile, QObject* parent, Decider decide, Listener listen)
        : QWebEnginePage(profile, parent), m_decide(std::move(decide)),
          m_listen(std::move(listen)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return m_decide(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                  const QString&) override {
        if (level == InfoMessageLevel && message.startsWith(QStringLiteral("pagolin:")))
            m_listen(message);
    }

private:
    Decider m_decide;
    Listener m_listen;
};

// The standard context menu also offers back, reload, opening links in new windows, saving and
// inspecting; the reader keeps only the entries that copy or select.
class BookWebView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        const QList<QAction*> kept = {pageAction(QWebEnginePage::Copy),
                                      pageAction(QWebEnginePage::SelectAll),
                                      pageAction(QWebEnginePage::CopyLinkToClipboard),
                                      pageAction(QWebEnginePage::CopyImageToClipboard)};
        for (QAction* action : menu->actions()) {
            if (!kept.contains(action))
                menu->removeAction(action);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->actions().isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(event->globalPos());
    }
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
};

} // namespace

HtmlView::HtmlView(QWebEngineProfile* profile, QWidget* parent)
    : QWidget(parent),
      m_opener([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_bookSchemes{u"epub"_qs} {
    m_view = new BookWebView(this);
    m_view->setPage(makePage(profile));
    // A URL dropped on the view would replace the book.
    m_view->setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    connectPage();
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        m_printing = false;
        emit printFinished(ok);
        emit printingEnded();
    });
}

QWebEnginePage* HtmlView::makePage(QWebEngineProfile* profile) {
    auto* page = new BookPage(
        profile, m_view,
        [this](const QUrl& url, auto type, bool isMainFrame) {
            return acceptNavigation(url, type, isMainFrame);
        },
        [this](const QString& message) {
            static const QString drawn = QStringLiteral("pagolin:drawn ");
            if (message.startsWith(drawn)) {
                const quint64 request = message.mid(drawn.size()).toULongLong();
                QMetaObject::invokeMethod(
                    this, [this, request] { drawnAnswered(request); }, Qt::QueuedConnection);
                return;
            }
            // The engine reports from inside its own tasks: handlers run from the event loop.
            QMetaObject::invokeMethod(
                this, [this, message] { emit scriptMessage(message); }, Qt::QueuedConnection);
        });
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The engine asks acceptNavigationRequest before it hands a mail or other address to the
    // system; the view refuses and passes web and mail addresses to its own opener instead.
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    return page;
}

HtmlView::~HtmlView() {
    // The page reports loads while it is torn down; nothing of this view may react any more.
    page()->disconnect(this);
    m_view->disconnect(this);
}

QWebEnginePage* HtmlView::page() const {
    return m_view->page();
}

void HtmlView::connectPage() {
    QWebEnginePage* p = page();
    connect(p, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            m_load.started(info.url());
        else if (m_load.finished(info.url()))
            completeLater();
    });
    connect(p, &QWebEnginePage::loadProgress, this,
            [this](int percent) { m_load.progressed(percent); });
    connect(p, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (m_load.urlChanged(url))
            completeLater();
    });
    connect(p, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // Nothing of the document is left: a navigation to its URL must load it anew.
                forgetDocument();
                QMetaObject::invokeMethod(
                    this, [this] { emit rendererEnded(); }, Qt::QueuedConnection);
            });
    connect(p, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& r) {
        // A link that asks for a new window is followed like any other link, in this view.
        const QUrl url = r.requestedUrl();
        if (r.isUserInitiated() &&
            acceptNavigation(url, QWebEnginePage::NavigationTypeLinkClicked, true))
            QMetaObject::invokeMethod(
                this, [this, url] { startLoad(url); }, Qt::QueuedConnection);
    });
}

void HtmlView::navigate(const QString& url) {
    QString target = url;
    emit beforeNavigate(target);
    startLoad(QUrl(target));
}

void HtmlView::stop() {
    page()->triggerAction(QWebEnginePage::Stop);
}

void HtmlView::startLoad(const QUrl& url) {
    requestNavigation(url);
    page()->load(url);
}

void HtmlView::requestNavigation(const QUrl& url) {
    m_load.navigationRequested(url);
    ++m_navigation;
}

void HtmlView::completeLater() {
    // The engine may report from inside one of its own tasks, where a handler that waits for a
    // script would never get the answer; the handlers run from the event loop instead. A newer
    // navigation makes the report void.
    const quint64 navigation = m_navigation;
    QTimer::singleShot(0, this, [this, navigation] {
        if (navigation == m_navigation)
            emit documentComplete();
    });
}

bool HtmlView::acceptNavigation(const QUrl& url, int type, bool isMainFrame) {
    const auto navigationType = static_cast<QWebEnginePage::NavigationType>(type);
    // load() reaches the page as a typed navigation; so might a URL from elsewhere, which is
    // only taken for ours while one of ours is pending.
    const bool ours = isMainFrame && navigationType == QWebEnginePage::NavigationTypeTyped &&
                      m_load.awaitingStart();
    switch (decideNavigation(url, navigationType, ours, m_bookSchemes)) {
    case NavigationDecision::OpenExternally:
        openExternally(url);
        [[fallthrough]];
    case NavigationDecision::Refuse:
        if (isMainFrame)
            m_load.navigationRefused(url);
        return false;
    case NavigationDecision::Accept:
        break;
    }
    if (!isMainFrame || ours || navigationType == QWebEnginePage::NavigationTypeRedirect)
        return true;
    // A navigation started inside the document, such as a link within the book.
    QString text = url.toString();
    emit beforeNavigate(text);
    const QUrl target(text);
    if (target == url) {
        requestNavigation(url);
        return true;
    }
    m_load.navigationRefused(url);
    requestNavigation(target);
    QMetaObject::invokeMethod(
        this, [this, target] { startLoad(target); }, Qt::QueuedConnection);
    return false;
}

void HtmlView::openExternally(const QUrl& url) {
    // Not from inside the engine's navigation callback: the opener may start programs.
    QMetaObject::invokeMethod(
        this,
        [this, url] {
            if (m_opener)
                m_opener(url);
        },
        Qt::QueuedConnection);
}

QString HtmlView::locationUrl() const {
    return hasDocument() ? page()->url().toString() : QString();
}

void HtmlView::forgetDocument() {
    m_load = LoadTracker();
    // What another book's turn held back ends with it.
    ++m_freezes;
    thaw();
}

void HtmlView::run(const QString& js, std::function<void(const QVariant&)> done) {
    if (!hasDocument()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done({}); });
        return;
    }
    // The call lives until its answer, and goes with the view: nothing is answered after that.
    QPointer<QObject> call = new QObject(this);
    const auto answer = [call, done = std::move(done)](const QVariant& value) {
        if (!call || call->property("answered").toBool())
            return;
        call->setProperty("answered", true);
        call->deleteLater();
        done(value);
    };
    QWebEnginePage* p = page();
    // The answer never comes when the page or its render process goes away, or when another
    // document replaces the one the script was sent to.
    connect(p, &QObject::destroyed, call, [answer] { answer({}); });
    connect(p, &QWebEnginePage::renderProcessTerminated, call, [answer] { answer({}); });
    const QUrl document = p->url().adjusted(QUrl::RemoveFragment);
    connect(p, &QWebEnginePage::urlChanged, call, [answer, document](const QUrl& url) {
        if (url.adjusted(QUrl::RemoveFragment) != document)
            answer({});
    });
    // A render process busy for good (a layout that never ends) answers nothing either.
    QTimer::singleShot(ScriptLimitMs, call, [answer] { answer({}); });
    p->runJavaScript(js, QWebEngineScript::ApplicationWorld, answer);
}

void HtmlView::selectionText(std::function<void(const QString&)> done) {
    run(u"window.getSelection().toString()"_qs,
        [done = std::move(done)](const QVariant& text) { done(text.toString()); });
}

void HtmlView::clearSelection() {
    runScript(u"window.getSelection().removeAllRanges()"_qs);
}

void HtmlView::runScript(const QString& js) {
    // Scripts run in the order they are sent: whatever is asked after this finds it done.
    if (hasDocument())
        page()->runJavaScript(js, QWebEngineScript::ApplicationWorld);
}

void HtmlView::freeze() {
    ++m_freezes;
    if (!m_freezeLimit) {
        m_freezeLimit = new QTimer(this);
        m_freezeLimit->setSingleShot(true);
        m_freezeLimit->setInterval(FreezeLimitMs);
        connect(m_freezeLimit, &QTimer::timeout, this, &HtmlView::thaw);
    }
    m_freezeLimit->start();
    if (m_frozen)
        return;
    m_frozen = true;
    m_view->setUpdatesEnabled(false);
}

void HtmlView::thawWhenDrawn() {
    if (!m_frozen)
        return;
    // The limit now waits for the drawing only, however long the load took.
    m_freezeLimit->start();
    const quint64 freeze = m_freezes;
    whenDrawn([this, freeze] {
        if (freeze == m_freezes)
            thaw();
    });
}

void HtmlView::thaw() {
    if (m_freezeLimit)
        m_freezeLimit->stop();
    if (!m_frozen)
        return;
    m_frozen = false;
    m_view->setUpdatesEnabled(true);
}

void HtmlView::whenDrawn(std::function<void()> then) {
    if (!hasDocument())
        return;
    const quint64 request = ++m_drawRequests;
    m_drawnWaiting.emplace(request, std::move(then));
    // Two animation frames after a change the engine has drawn it; the third leaves the drawing
    // the time to reach the widget.
    page()->runJavaScript(
        QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => "
                       "requestAnimationFrame(() => console.log('pagolin:drawn %1'))));")
            .arg(request),
        QWebEngineScript::ApplicationWorld);
}

void HtmlView::drawnAnswered(quint64 request) {
    // A page that goes away never answers: what waited before this answer waits no more.
    std::function<void()> then;
    for (auto it = m_drawnWaiting.begin(); it != m_drawnWaiting.end() && it->first <= request;) {
        if (it->first == request)
            then = std::move(it->second);
        it = m_drawnWaiting.erase(it);
    }
    if (then)
        then();
}

void HtmlView::copy() {
    if (hasDocument())
        page()->triggerAction(QWebEnginePage::Copy);
}

bool HtmlView::print(QPrinter* printer) {
    if (!hasDocument() || m_printing)
        return false;
    m_printing = true;
    m_view->print(printer);
    return true;
}

void HtmlView::printToPdf(const QString& path, std::function<void(bool)> done) {
    if (!hasDocument() || m_printing) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    m_printing = true;
    QPointer<QObject> printing = new QObject(this);
    const auto finish = [this, printing, done = std::move(done)](bool ok) {
        if (!printing || printing->property("finished").toBool())
            return;
        printing->setProperty("finished", true);
        printing->deleteLater();
        m_printing = false;
        emit printingEnded();
        done(ok);
    };
    connect(m_view, &QWebEngineView::pdfPrintingFinished, printing,
            [finish](const QString&, bool ok) { finish(ok); });
    QTimer::singleShot(PrintLimitMs, printing, [finish] { finish(false); });
    m_view->printToPdf(path);
}

void HtmlView::setLinkOpener(LinkOpener opener) {
    m_opener = std::move(opener);
}

void HtmlView::setBookSchemes(const QStringList& schemes) {
    m_bookSchemes = schemes;
}
