#pragma once

#include "book/ConvertedBook.h"

/// Reads the FictionBook at `path` (or, when `zipped`, the first ".fb2" file of the ZIP archive
/// at `path`) as a book, within the limits of XmlLimits::fictionBook(). The sections of the
/// main body become documents (those nested deeper than a few levels stay in their parent's),
/// their titles the contents; the bodies of notes become one document of notes, to which the
/// book's note links lead as notes; the pictures are served from the book's binaries; the
/// metadata comes from its description. Throws Error (XmlError for a document that is not
/// well-formed or passes a limit).
ConvertedBook readFictionBook(const QString& path, bool zipped);
