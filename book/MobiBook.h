#pragma once

#include "book/ConvertedBook.h"

/// Shown for a Mobipocket or KF8 book whose text is encrypted.
inline const QString KindleDrmMessage =
    QStringLiteral("This book is protected by DRM (Kindle) and cannot be opened.");

/// Reads the Mobipocket or KF8 (AZW3) book at `path` through libmobi; of a file that holds both,
/// the KF8 book. Its HTML documents are written as XHTML (an old Mobipocket book's one document
/// cut at its page breaks), its pictures, fonts and style sheets served as the documents name
/// them; the table of contents is made of the documents' headings; metadata and cover come
/// from the book's header. Throws Error with KindleDrmMessage for an encrypted book, and
/// ArchiveError for a file libmobi cannot read.
ConvertedBook readMobiBook(const QString& path);
