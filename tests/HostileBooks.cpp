/*
 * Builds a fixed catalogue of EPUB and zipped FictionBook archives meant to make a reader without
 * limits spend great time or memory. They use expanding entities, huge namespace names, deep
 * nesting, blank padding and very large counts of documents, navigation points, sections or
 * pictures. Most EPUB builders start from bookOf, which gives a container, a package document and
 * one chapter, and then add or replace entries. Each catalogue entry pairs a name and a
 * description with a function that builds the writer only when called. HostileBooks creates the
 * list once, and FindHostileBook searches it by name.
 */
#include "tests/HostileBooks.h"

#include "tests/TestBooks.h"

namespace {

// Fragments shared by the books: manifest items for the NCX and for chapter a.xhtml, the spine
// reference to that chapter, and a title.
const QByteArray NcxItem =
    "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
const QByteArray ChapterItem =
    "<item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/>";
const QByteArray ChapterRef = "<itemref idref=\"a\"/>";
const QByteArray Title = "<dc:title>Hostile</dc:title>";

/// `xml` with a document type declaration whose internal subset is `subset`, placed after the
/// XML declaration.
QByteArray withDoctype(const QByteArray& xml, const QByteArray& root, const QByteArray& subset) {
    // end points just past the XML declaration's closing "?>", so the declaration stays first and
    // the document type declaration follows it.
    const qsizetype end = xml.indexOf("?>") + 2;
    return xml.left(end) + "\n<!DOCTYPE " + root + " [" + subset + "]>" + xml.mid(end);
}

/// One internal entity of 4,000 characters and a text that uses it 100,000 times.
QByteArray entitySubset() {
    // Expanded, the uses come to 4,000 × 100,000 = 400,000,000 characters, while the file holds
    // only the 300,000 bytes of "&e;" text.
    return "<!ENTITY e \"" + QByteArray(4000, 'x') + "\">";
}
QByteArray entityUses() {
    return QByteArray("&e;").repeated(100000);
}

/// A book whose package document is OEBPS/content.opf, with one chapter and the given extra
/// entries.
EpubWriter bookOf(const QByteArray& opf) {
    EpubWriter w;
    // The returned writer is a copy, so callers chain further add calls onto it.
    w.container("OEBPS/content.opf")
        .add("OEBPS/content.opf", opf)
        .add("OEBPS/a.xhtml", xhtml("<p>Chapter text.</p>"));
    return w;
}

/// A book with an NCX of `navPoints` and one chapter, a.xhtml.
EpubWriter bookWithNcx(const QByteArray& ncx) {
    // The manifest lists both the NCX and a.xhtml, but the spine holds only a.xhtml.
    return bookOf(opfXml(Title, NcxItem + ChapterItem, ChapterRef)).add("OEBPS/toc.ncx", ncx);
}

/// `depth` navigation points, each nested in the one before.
QByteArray nestedNavPoints(int depth) {
    QByteArray open;
    for (int i = 0; i < depth; ++i)
        open += "<navPoint><navLabel><text>L" + QByteArray::number(i) +
                "</text></navLabel><content src=\"a.xhtml#p" + QByteArray::number(i) + "\"/>";
    // All opening parts come first and then all the closing tags, so each point sits inside the
    // one before; depth 3 gives three openings followed by three "</navPoint>".
    return open + QByteArray("</navPoint>").repeated(depth);
}

EpubWriter packageEntity() {
    const QByteArray opf = opfXml(Title + "<dc:description>" + entityUses() + "</dc:description>",
                                  ChapterItem, ChapterRef);
    return bookOf(withDoctype(opf, "package", entitySubset()));
}

EpubWriter ncxEntity() {
    const QByteArray ncx = ncxXml(navPoint("A", "a.xhtml"), entityUses());
    return bookWithNcx(withDoctype(ncx, "ncx", entitySubset()));
}

EpubWriter contentEntity() {
    // The entity chapter is b.xhtml, second in the spine, so a.xhtml, the first spine document,
    // stays ordinary.
    const QByteArray chapter =
        withDoctype(xhtml("<p>" + entityUses() + "</p>"), "html", entitySubset());
    const QByteArray items = ChapterItem + "<item id=\"b\" href=\"b.xhtml\" "
                                           "media-type=\"application/xhtml+xml\"/>";
    return bookOf(opfXml(Title, items, ChapterRef + "<itemref idref=\"b\"/>"))
        .add("OEBPS/b.xhtml", chapter);
}

EpubWriter packageNamespace() {
    // With 200 elements in this namespace, a reader that kept a copy of its 8 MiB name for each
    // element would hold 1,600 MiB.
    const QByteArray uri = "urn:x:" + QByteArray(8 * 1024 * 1024, 'n');
    const QByteArray group =
        "<x:group xmlns:x=\"" + uri + "\">" + QByteArray("<x:a/>").repeated(200) + "</x:group>";
    return bookOf(opfXml(Title + group, ChapterItem, ChapterRef));
}

EpubWriter navNamespace() {
    // Every element in the default namespace holds a copy of its name.
    const QByteArray uri = "urn:x:" + QByteArray(32 * 1024 * 1024, 'n');
    // html, head, title, body, nav, ol, li and a all lie in the 32 MiB default namespace.
    const QByteArray nav = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"" + uri +
                           "\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents"
                           "</title></head><body><nav epub:type=\"toc\"><ol><li><a "
                           "href=\"a.xhtml\">A</a></li></ol></nav></body></html>\n";
    const QByteArray navItem = "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" "
                               "media-type=\"application/xhtml+xml\"/>";
    return bookOf(opfXml(Title, navItem + ChapterItem, ChapterRef)).add("OEBPS/nav.xhtml", nav);
}

EpubWriter containerBlanks() {
    // This add replaces the container.xml that bookOf wrote where it stands, so the valid document
    // is followed by 250 MiB of blanks, which deflate to little.
    return bookOf(opfXml(Title, ChapterItem, ChapterRef))
        .add("META-INF/container.xml",
             EpubWriter::containerXml("OEBPS/content.opf") + QByteArray(250 * 1024 * 1024, ' '));
}

EpubWriter metadataDeep() {
    const int depth = 100000;
    const QByteArray nested =
        QByteArray("<e>").repeated(depth) + QByteArray("</e>").repeated(depth);
    return bookOf(opfXml(Title + nested, ChapterItem, ChapterRef));
}

EpubWriter manySpineItems() {
    const int count = 20000;
    const auto [manifest, spine] = manyDocuments(count, "c");
    EpubWriter w;
    // The documents are added before the container and the package document, so they come right
    // after "mimetype" in the archive.
    for (int i = 0; i < count; ++i)
        w.add("OEBPS/c" + QString::number(i) + ".xhtml",
              xhtml("<p>" + QByteArray::number(i) + "</p>"));
    w.container("OEBPS/content.opf").add("OEBPS/content.opf", opfXml(Title, manifest, spine));
    return w;
}

EpubWriter manyNavPoints() {
    QByteArray points;
    for (int i = 0; i < 100000; ++i)
        points += navPoint("P" + QByteArray::number(i), "a.xhtml#p" + QByteArray::number(i));
    return bookWithNcx(ncxXml(points));
}

EpubWriter manyMissingDocuments() {
    // The 10,000 manifest and spine entries name documents never added; only a.xhtml exists in the
    // archive.
    const auto [manifest, spine] = manyDocuments(10000, "missing");
    return bookOf(opfXml(Title, ChapterItem + manifest, ChapterRef + spine));
}

/// A ZIP archive of `files`, without the "mimetype" entry of an EPUB book.
EpubWriter plainZip(const std::vector<std::pair<QString, QByteArray>>& files) {
    EpubWriter w;
    w.remove(QStringLiteral("mimetype"));
    for (const auto& [name, data] : files)
        w.add(name, data);
    return w;
}

/// A comic archive of 50,000 small pictures.
EpubWriter manyPictures() {
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 50000; ++i)
        files.emplace_back(QStringLiteral("p%1.png").arg(i), "png");
    return plainZip(files);
}

/// A zipped FictionBook whose body is `body`, with `subset` as its internal DTD subset.
EpubWriter fictionBook(const QByteArray& body, const QByteArray& subset = {}) {
    QByteArray fb2 = "<?xml version=\"1.0\"?>\n<FictionBook "
                     "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description>"
                     "<title-info><book-title>Hostile</book-title></title-info></description>"
                     "<body>" +
                     body + "</body></FictionBook>";
    // With an empty subset the FictionBook gets no document type declaration.
    if (!subset.isEmpty())
        fb2 = withDoctype(fb2, "FictionBook", subset);
    return plainZip({{QStringLiteral("book.fb2"), fb2}});
}

QByteArray manySections(int count) {
    QByteArray sections;
    for (int i = 0; i < count; ++i)
        sections += "<section><title><p>S" + QByteArray::number(i) + "</p></title><p>Text " +
                    QByteArray::number(i) + "</p></section>";
    return sections;
}

} // namespace

const std::vector<HostileBook>& HostileBooks() {
    // The function-local static is built once on the first call; the books themselves are made
    // only when a caller runs make.
    static const std::vector<HostileBook> books = {
        {"package-entity",
         "an entity of 4,000 characters used 100,000 times in the package document", packageEntity},
        {"ncx-entity", "an entity of 4,000 characters used 100,000 times in the NCX", ncxEntity},
        {"content-entity",
         "an entity of 4,000 characters used 100,000 times in a chapter, read when searching",
         contentEntity},
        {"package-namespace", "a namespace name of 8 MiB used by 200 elements of the package",
         packageNamespace},
        {"nav-namespace", "a default namespace name of 32 MiB on the navigation document",
         navNamespace},
        {"container-blanks", "a container document padded with 250 MiB of blanks", containerBlanks},
        {"ncx-deep", "navigation points nested 10,000 deep",
         [] { return bookWithNcx(ncxXml(nestedNavPoints(10000))); }},
        {"ncx-3000-levels", "navigation points nested 3,000 deep",
         [] { return bookWithNcx(ncxXml(nestedNavPoints(3000))); }},
        {"metadata-deep", "100,000 elements nested in the metadata", metadataDeep},
        {"spine-20000", "20,000 spine documents and no table of contents", manySpineItems},
        {"navpoints-100000", "100,000 navigation points", manyNavPoints},
        {"missing-10000", "10,000 spine documents missing from the archive", manyMissingDocuments},
        {"comic-50000", "a comic archive of 50,000 pictures", manyPictures},
        {"fb2-entity", "a FictionBook that uses an entity of 4,000 characters 100,000 times",
         [] {
             return fictionBook("<section><p>" + entityUses() + "</p></section>", entitySubset());
         }},
        {"fb2-deep", "a FictionBook of sections nested 10,000 deep",
         [] {
             return fictionBook(QByteArray("<section>").repeated(10000) +
                                QByteArray("</section>").repeated(10000));
         }},
        {"fb2-sections-20000", "a FictionBook of 20,000 sections",
         [] { return fictionBook(manySections(20000)); }},
        {"fb2-blanks", "a zipped FictionBook padded with 250 MiB of blanks",
         [] { return fictionBook(QByteArray(250 * 1024 * 1024, ' ')); }},
    };
    return books;
}

const HostileBook* FindHostileBook(const QString& name) {
    // Linear search; the pointer returned points into the static list and stays valid for the rest
    // of the program.
    for (const HostileBook& book : HostileBooks()) {
        if (book.name == name)
            return &book;
    }
    return nullptr;
}
