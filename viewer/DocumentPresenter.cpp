#include "viewer/DocumentPresenter.h"

#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/MathSupport.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

QString RewriteAboutUrl(const QString& url) {
    static const QString scheme = u"about:"_qs;
    if (!url.startsWith(scheme) || url.size() <= scheme.size() || url.at(scheme.size()) == u'/')
        return url;
    // The first occurrence of "about:" in any letter case is the prefix itself.
    return u"about://"_qs + url.mid(scheme.size());
}

DocumentPresenter::DocumentPresenter(HtmlView* view, QObject* parent)
    : QObject(parent), m_view(view) {
    LayoutScripts::installLibrary(view->page()->scripts());
    MathSupport::install(view->page()->scripts(), false);
    connect(view, &HtmlView::beforeNavigate, this, &DocumentPresenter::wbBeforeNavigate2,
            Qt::DirectConnection);
    connect(view, &HtmlView::documentComplete, this, &DocumentPresenter::wbDocumentComplete);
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

int DocumentPresenter::relayout() {
    // Only the book's documents are laid out in pages, not the placeholder page.
    m_pageCount = 0;
    if (!m_view->HasDocument() || !m_geometry.isValid() ||
        !m_view->LocationURL().startsWith(QStringLiteral("epub://local/")))
        return 0;
    m_pageCount =
        m_view->evaluate(LayoutScripts::call(QStringLiteral("layout"), m_geometry)).toInt();
    return m_pageCount;
}

void DocumentPresenter::wbBeforeNavigate2(QString& url) {
    ++m_navigations;
    FLoaded = false;
    url = RewriteAboutUrl(url);
}

void DocumentPresenter::wbDocumentComplete() {
    const quint64 navigation = m_navigations;
    // Mathematics is drawn after the document has loaded, and changes its length.
    MathSupport::waitForDrawing(*m_view);
    // The waits process events; when a newer navigation began meanwhile, this document is gone
    // and that navigation's own completion marks the view loaded.
    if (navigation != m_navigations)
        return;
    // Laid out when it was parsed; pictures, style sheets, fonts and drawings that arrived since
    // may have changed what is too wide or too tall.
    relayout();
    if (navigation != m_navigations)
        return;
    FLoaded = true;
}
