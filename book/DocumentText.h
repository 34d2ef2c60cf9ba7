#pragma once

#include <QByteArray>
#include <QString>

/// The text of an XHTML document as a reader sees it: character data with entities resolved,
/// runs of white space made one blank. Returns false when the document is not well-formed
/// XML or passes the limits of a content document, so that nothing can be said about its text.
bool DocumentPlainText(const QByteArray& document, QString& text);

/// False only when the document surely does not hold `text` (ignoring letter case, also inside
/// words and across markup); true when it may, or when that cannot be told.
bool DocumentMayContain(const QByteArray& document, const QString& text);

/// The title of an XHTML document (its head's `title`), blanks made one; empty when it has none
/// or the start of the document cannot be read as XML.
QString DocumentTitle(const QByteArray& document);
