#pragma once

#include <QByteArray>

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

/// Waits, processing events, until the mathematics of the document shown in `view` is drawn,
/// at most `timeoutMs`. Returns at once, false, for a document without mathematics; true
/// otherwise: the document changed and should be laid out again.
bool waitForDrawing(HtmlView& view, int timeoutMs = MathDrawLimitMs);

/// Tells tables of pages measured with the typesetter from those measured without it.
QByteArray cacheTag();

} // namespace MathSupport
