#pragma once

#include <QString>

/// Scripts that present and measure one document. Each is a function expression of the
/// document and its window, so that the view's own document and a document in a frame are
/// treated alike: call it as "(script)(document, window)".
namespace DocumentScripts {

/// Strips the document's own scroll bars and border, puts a picture on white and stretches the
/// document to whole pages of the window's height.
QString present();

/// Returns [page height, content height] of the document: the window's inner height and the
/// body's scroll height, or the root element's height for a document without a body (an SVG
/// page).
QString measure();

/// `script` applied to the view's own document.
QString onDocument(const QString& script);

} // namespace DocumentScripts
