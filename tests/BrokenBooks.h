#pragma once

#include "tests/TestBooks.h"

/// Writes a book file that cannot be read as it is and returns its path; `kind` says what is
/// wrong with it:
/// - "missing": there is no such file;
/// - "text": a text file, not a ZIP archive;
/// - "unknown": its container document names no package document;
/// - "no-container": a ZIP archive without META-INF/container.xml;
/// - "unreadable": none of the documents of its reading order is in the file;
/// - "missing-document": one of the two documents of its reading order is not in the file;
/// - "protected": its one document is encrypted.
inline QString brokenBook(BookFolder& folder, const QString& kind) {
    if (kind == "text")
        return folder.writeRaw("text", "t.epub");
    if (kind == "unknown")
        return folder.write(EpubWriter().add("META-INF/container.xml", "<container/>"));
    if (kind == "no-container")
        return folder.write(EpubWriter().add("content.xml", "<document/>"));
    if (kind == "unreadable" || kind == "missing-document")
        return folder.write(
            EpubWriter()
                .container("c.opf")
                .add("c.opf", opfXml("", "<item id='a' href='a.html'/><item id='b' href='b.html'/>",
                                     "<itemref idref='a'/><itemref idref='b'/>"))
                .add(kind == "missing-document" ? "a.html" : "other.html", xhtml("<p>a</p>")));
    if (kind == "protected")
        return folder.write(
            EpubWriter()
                .container("c.opf")
                .add("c.opf", opfXml("", "<item id='a' href='a.html'/>", "<itemref idref='a'/>"))
                .add("a.html", "\x13\x37 encrypted")
                .add("META-INF/encryption.xml",
                     "<encryption xmlns:enc='http://www.w3.org/2001/04/xmlenc#'>"
                     "<enc:EncryptedData><enc:EncryptionMethod "
                     "Algorithm='http://www.w3.org/2001/04/xmlenc#aes128-cbc'/><enc:CipherData>"
                     "<enc:CipherReference URI='a.html'/></enc:CipherData></enc:EncryptedData>"
                     "</encryption>"));
    if (kind != "missing")
        qFatal("no broken book of the kind %s", qPrintable(kind));
    return folder.path("missing.epub");
}
