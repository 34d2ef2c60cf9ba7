#include "viewer/DocumentPresenter.h"

#include "book/BookUrls.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/MathSupport.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

QString rewriteAboutUrl(const QString& url) {
    static const QString scheme = u"about:"_qs;
    if (!url.startsWith(scheme) || url.size() <= scheme.size() || url.at(scheme.size()) == u'/')
        return url;
    // The first occurrence of "about:" in any letter case is the prefix itself.
    return u"about://"_qs + url.mid(scheme.size());
}

DocumentPresenter::DocumentPresenter(HtmlView* view, QObject* parent)
    : QObject(parent), m_view(view) {
    LayoutScripts::installLibrary(view->page()->scripts());
    LayoutScripts::installHoldUntilShown(view->page()->scripts());
    MathSupport::install(view->page()->scripts(), false);
    connect(view, &HtmlView::beforeNavigate, this, &DocumentPresenter::beforeNavigate,
            Qt::DirectConnection);
    connect(view, &HtmlView::documentComplete, this, &DocumentPresenter::documentCompleted);
    // A document kept hidden until its page is shown is shown all the same a while after it
    // loaded, whatever showed it: the page's own timers do not run without the book's scripts.
    m_revealTimer.setSingleShot(true);
    m_revealTimer.setInterval(LayoutScripts::HoldLimitMs);
    connect(&m_revealTimer, &QTimer::timeout, this, [this] {
        m_view->page()->runJavaScript(LayoutScripts::reveal(), QWebEngineScript::ApplicationWorld);
    });
}

void DocumentPresenter::setGeometry(const PageGeometry& geometry) {
    if (geometry == m_geometry)
        return;
    m_geometry = geometry;
    LayoutScripts::installPageLayout(m_view->page()->scripts(), geometry);
}

void DocumentPresenter::setFixedDocuments(const QStringList& keys) {
    LayoutScripts::installFixedDocuments(m_view->page()->scripts(), keys);
}

void DocumentPresenter::setTheme(ReadTheme theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    const QString name = ReadModes::themeName(theme);
    LayoutScripts::installTheme(m_view->page()->scripts(), name);
    // Nothing waits for the colours, so nothing is waited for.
    m_view->page()->runJavaScript(LayoutScripts::applyTheme(name),
                                  QWebEngineScript::ApplicationWorld);
}

void DocumentPresenter::relayout(std::function<void()> done) {
    // Only the book's documents are laid out in pages, not the placeholder page.
    const quint64 layout = ++m_layouts;
    if (!m_view->hasDocument() || !m_geometry.isValid() ||
        !isBookDocumentUrl(m_view->locationUrl())) {
        m_pageCount = 0;
        if (done)
            done();
        return;
    }
    m_view->run(LayoutScripts::call(QStringLiteral("layout"), m_geometry),
                [this, layout, done = std::move(done)](const QVariant& pages) {
                    // A later layout's count is the one that holds.
                    if (layout != m_layouts)
                        return;
                    m_pageCount = pages.toInt();
                    if (done)
                        done();
                });
}

void DocumentPresenter::beforeNavigate(QString& url) {
    ++m_navigations;
    m_loaded = false;
    m_revealTimer.stop(); // the next document's own load starts it again
    url = rewriteAboutUrl(url);
}

void DocumentPresenter::documentCompleted() {
    const quint64 navigation = m_navigations;
    m_revealTimer.start();
    // Mathematics is drawn after the document has loaded, and changes its length. When a newer
    // navigation began meanwhile, this document is gone and that navigation's own completion
    // marks the view loaded.
    MathSupport::whenDrawn(*m_view, [this, navigation] {
        if (navigation != m_navigations)
            return;
        // Laid out when it was parsed; pictures, style sheets, fonts and drawings that arrived
        // since may have changed what is too wide or too tall.
        relayout([this, navigation] {
            if (navigation != m_navigations)
                return;
            m_loaded = true;
            emit documentPresented();
        });
    });
}
