#include "viewer/LayoutScripts.h"

#include "book/BookUrls.h"
#include "viewer/PageLayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// Resources of a static library are registered only when asked for, from outside any
// namespace.
static void initLayoutResources() {
    Q_INIT_RESOURCE(scripts);
}

namespace {

// True in a document of the book: not in the placeholder page, the book's root.
QString isBookDocument() {
    return QStringLiteral("(location.href.startsWith('%1') && location.pathname !== '/')")
        .arg(BookUrlPrefix);
}

QString resource(const QString& name) {
    QFile file(QStringLiteral(":/pagolin/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the script %s is missing from the program", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

const QString& source(const QString& name) {
    static const bool registered = [] {
        initLayoutResources();
        return true;
    }();
    (void)registered;
    // Pages laid out at a size of their own wrap the layout library: one script, so that they
    // always come after it.
    static const QString layout =
        resource(QStringLiteral("layout.js")) + u'\n' + resource(QStringLiteral("fixed.js"));
    static const QString frames = resource(QStringLiteral("frames.js"));
    static const QString links = resource(QStringLiteral("links.js"));
    static const QString vertical = resource(QStringLiteral("vertical.js"));
    static const QString rows = resource(QStringLiteral("rows.js"));
    if (name == QStringLiteral("frames.js"))
        return frames;
    if (name == QStringLiteral("vertical.js"))
        return vertical;
    if (name == QStringLiteral("rows.js"))
        return rows;
    return name == QStringLiteral("links.js") ? links : layout;
}

QWebEngineScript script(const QString& name, const QString& code,
                        QWebEngineScript::InjectionPoint point) {
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(code);
    s.setInjectionPoint(point);
    s.setWorldId(QWebEngineScript::ApplicationWorld);
    s.setRunsOnSubFrames(false);
    return s;
}

void replace(QWebEngineScriptCollection& scripts, const QWebEngineScript& s) {
    for (const QWebEngineScript& old : scripts.find(s.name()))
        scripts.remove(old);
    scripts.insert(s);
}

} // namespace

namespace LayoutScripts {

void installLibrary(QWebEngineScriptCollection& scripts) {
    // What layout.js calls on for documents written vertically and for rows of pictures.
    replace(scripts,
            script(QStringLiteral("pagolin-vertical-pages"), source(QStringLiteral("vertical.js")),
                   QWebEngineScript::DocumentCreation));
    replace(scripts, script(QStringLiteral("pagolin-picture-rows"),
                            source(QStringLiteral("rows.js")), QWebEngineScript::DocumentCreation));
    replace(scripts,
            script(QStringLiteral("pagolin-layout-library"), source(QStringLiteral("layout.js")),
                   QWebEngineScript::DocumentCreation));
}

void installFrames(QWebEngineScriptCollection& scripts) {
    installLibrary(scripts);
    replace(scripts, script(QStringLiteral("pagolin-frames"), source(QStringLiteral("frames.js")),
                            QWebEngineScript::DocumentCreation));
}

void installLinks(QWebEngineScriptCollection& scripts) {
    installLibrary(scripts);
    replace(scripts, script(QStringLiteral("pagolin-links"), source(QStringLiteral("links.js")),
                            QWebEngineScript::DocumentCreation));
}

void installPageLayout(QWebEngineScriptCollection& scripts, const PageGeometry& geometry) {
    // Only the book's documents are laid out in pages, not the placeholder page, which the
    // view's hold lets the engine lay out from here on. A book's document whose pictures, style
    // sheets or fonts may still change its layout stays held until its load has ended.
    const QString code =
        QStringLiteral("if (%1 && window.pagolin)"
                       "  window.pagolin.layoutWhenRead(document, window, %2);"
                       "else if (window.pagolinLayOutHidden) window.pagolinLayOutHidden();")
            .arg(isBookDocument(), geometry.toScript());
    replace(scripts,
            script(QStringLiteral("pagolin-page-layout"), code, QWebEngineScript::DocumentReady));
}

void installHoldUntilShown(QWebEngineScriptCollection& scripts) {
    // A sheet of the view's own hides the document until the first page shown takes it away,
    // so that it is not drawn unpaged while it loads. Until the page layout lays it out in pages
    // it is not laid out at all: a long document laid out line after line as it is read, then
    // again in pages, would take twice as long to show. The sheet comes with the scripts that
    // run at the document's creation, which for an XHTML document may be after the engine has
    // drawn it once: the view's freeze keeps such a drawing off the screen. A document that is
    // never turned to a page is shown by reveal() after a while all the same. Once shown, the
    // sheets are left alone: setting them again would restyle the document at every turn.
    const QString code =
        QStringLiteral(
            "(function () {"
            "  if (!%1 || !document.adoptedStyleSheets) return;"
            "  const sheet = new CSSStyleSheet();"
            "  sheet.replaceSync('html { display: none !important; }');"
            "  document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);"
            "  window.pagolinLayOutHidden = function () {"
            "    window.pagolinLayOutHidden = null;"
            "    sheet.replaceSync('html { visibility: hidden !important; }');"
            "  };"
            "  window.pagolinReveal = function () {"
            "    window.pagolinReveal = window.pagolinLayOutHidden = null;"
            "    document.adoptedStyleSheets ="
            "      document.adoptedStyleSheets.filter(function (s) { return s !== sheet; });"
            "  };"
            "})();")
            .arg(isBookDocument());
    replace(scripts,
            script(QStringLiteral("pagolin-hold"), code, QWebEngineScript::DocumentCreation));
}

QString reveal() {
    return QStringLiteral("if (window.pagolinReveal) window.pagolinReveal();");
}

void installFixedDocuments(QWebEngineScriptCollection& scripts, const QStringList& keys) {
    const QByteArray list =
        QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact);
    const QString code =
        QStringLiteral("window.pagolinFixedDocuments = new Set(%1);").arg(QString::fromUtf8(list));
    replace(scripts, script(QStringLiteral("pagolin-fixed-documents"), code,
                            QWebEngineScript::DocumentCreation));
}

QString showSpread(const QString& side, const QString& partnerUrl) {
    return QStringLiteral("(window.pagolinFixed && window.pagolinFixed.applies(document) ? "
                          "window.pagolinFixed.spread(document, window, %1, %2) : false)")
        .arg(quoted(side), quoted(partnerUrl));
}

QString spreadReady() {
    return QStringLiteral(
        "(window.pagolinFixed ? window.pagolinFixed.spreadReady(document) : true)");
}

void installTheme(QWebEngineScriptCollection& scripts, const QString& theme) {
    replace(scripts, script(QStringLiteral("pagolin-theme"), applyTheme(theme),
                            QWebEngineScript::DocumentReady));
}

QString applyTheme(const QString& theme) {
    return QStringLiteral("(window.pagolin ? window.pagolin.applyTheme(document, %1) : false)")
        .arg(quoted(theme));
}

QString call(const QString& function, const PageGeometry& geometry, const QStringList& arguments) {
    QStringList all = {QStringLiteral("document"), QStringLiteral("window"), geometry.toScript()};
    all << arguments;
    return QStringLiteral("(window.pagolin ? window.pagolin.%1(%2) : null)")
        .arg(function, all.join(u','));
}

QString quoted(const QString& text) {
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace LayoutScripts
