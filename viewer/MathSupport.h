#pragma once

#include <QByteArray>
#include <functional>

class HtmlView;
class QWebEngineScriptCollection;

/// A document whose mathematics is not drawn after this long is shown and measured as it is then.
constexpr int MathDrawLimitMs = 30000;

/// Mathematics written in MathML, which the web engine does not draw, drawn by the typesetter the
/// system provides (see ReaderFiles), run by the reader in its own script world. A document
/// without MathML costs nothing more.
namespace MathSupport {

/// Draws the mathematics of every document `scripts` loads into the page's main frame; with
/// `inFrames`, of the documents loaded into the page's frames instead (the measuring pages).
void install(QWebEngineScriptCollection& scripts, bool inFrames);

/// Calls `then` once the mathematics of the document shown in `view` is drawn, or `timeoutMs`
/// after the call; soon for a document without mathematics. Never called once the view is gone.
void whenDrawn(HtmlView& view, std::function<void()> then, int timeoutMs = MathDrawLimitMs);

/// Tells tables of pages measured with the typesetter from those measured without it.
QByteArray cacheTag();

} // namespace MathSupport
