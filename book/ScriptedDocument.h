#pragma once

#include <QByteArray>

/// True when the XHTML document `document` is made by its scripts: it has a script, and its
/// body shows nothing without running it (no text outside scripts, style sheets and templates,
/// no picture, drawing, media, frame or form control). False when the document cannot be read
/// as XML, so that nothing can be said about it.
bool isMadeByScripts(const QByteArray& document);
