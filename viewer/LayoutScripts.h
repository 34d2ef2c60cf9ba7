#pragma once

#include <QString>
#include <QStringList>

class QWebEngineScriptCollection;
struct PageGeometry;

/// The scripts that lay out, measure and present the book's documents. Their source lives in
/// .js files, one source for the view and the pages that measure; they run in the pages' own
/// script world, apart from the book's scripts (which never run).
namespace LayoutScripts {

/// Puts the layout library into every document `scripts` loads, so that the calls below work
/// from the document's start.
void installLibrary(QWebEngineScriptCollection& scripts);
/// Also puts the measuring frames' program into every document.
void installFrames(QWebEngineScriptCollection& scripts);
/// Also puts the program that follows links inside the book into every document: a click on
/// such a link is not followed but reported as a console message, "pagolin:note " + JSON for a
/// link to a note and "pagolin:link " + JSON for any other.
void installLinks(QWebEngineScriptCollection& scripts);
/// Lays out every document of the book that `scripts` loads in pages of `geometry` as soon as
/// its content is parsed, before it is first painted. Replaces the geometry set before.
void installPageLayout(QWebEngineScriptCollection& scripts, const PageGeometry& geometry);

/// Keeps every book document that `scripts` loads hidden until a page of it is shown (by the
/// library's showPage) or reveal() is run, so that the view goes from the page before to the
/// page shown in one paint.
void installHoldUntilShown(QWebEngineScriptCollection& scripts);
/// The script that shows the page's own document if it is still kept hidden.
QString reveal();
/// How long after its load a document kept hidden is shown whatever happened.
constexpr int HoldLimitMs = 1500;

/// Names the documents that are laid out at a size of their own, one page each, by their
/// documentKey(); replaces the list set before.
void installFixedDocuments(QWebEngineScriptCollection& scripts, const QStringList& keys);
/// The script that shows the page's own document, when it is laid out at a size of its own, on
/// `side` ("left", "right" or "center") of the view, with the document `partnerUrl` (empty for
/// none) in the other half; its value is true when it did.
QString showSpread(const QString& side, const QString& partnerUrl);
/// The script whose value is true once the page beside the page's own document is laid out.
QString spreadReady();

/// Shows every document that `scripts` loads in the colours of the theme named `theme`
/// ("book" leaves the book's own); replaces the theme set before.
void installTheme(QWebEngineScriptCollection& scripts, const QString& theme);
/// The script that shows the page's own document in the theme named `theme`.
QString applyTheme(const QString& theme);

/// `function` of the layout library called on the page's own document with `geometry` and
/// `arguments` (script expressions).
QString call(const QString& function, const PageGeometry& geometry,
             const QStringList& arguments = {});
/// `text` as a script string literal.
QString quoted(const QString& text);

} // namespace LayoutScripts
