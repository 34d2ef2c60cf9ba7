#pragma once

#include <QByteArray>
#include <QString>

/// The title of an XHTML document (its head's `title`), blanks made one; empty when it has none
/// or the start of the document cannot be read as XML.
QString documentTitle(const QByteArray& document);
