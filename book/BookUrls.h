#pragma once

#include <QString>

/// The URLs the engine shows the open book by. A document of the book is this prefix and its
/// path relative to the package document's folder.
inline const QString BookUrlPrefix = QStringLiteral("epub://local/");

/// The page shown while no book is open, and for an entry of the contents that names no
/// document. It is the book's own root, which no archive entry can be: the engine then shows it
/// and the book's documents in one process, so the first document of a book opened after it
/// needs no process of its own started first.
inline const QString PlaceholderUrl = BookUrlPrefix;

/// True when `url` names a document of the book (it may be missing from the archive), not the
/// placeholder page nor a page of another scheme.
inline bool isBookDocumentUrl(const QString& url) {
    return url.startsWith(BookUrlPrefix) && url.size() > BookUrlPrefix.size() &&
           url.at(BookUrlPrefix.size()) != u'#' && url.at(BookUrlPrefix.size()) != u'?';
}
