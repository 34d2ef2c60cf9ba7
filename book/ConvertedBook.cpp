/*
 * Writes the EPUB 3 package around a ConvertedBook: the container file that points at the package
 * document, the package document with metadata, manifest and spine, and an NCX table of contents.
 * packageEntries gathers these with the book's documents and resources into one GeneratedEntries.
 * Documents get the id "d" plus their index and resources "r" plus their index in resourceNames.
 * The spine's idrefs match the manifest items only as long as both loops number documents the same
 * way.
 */
#include "book/ConvertedBook.h"

#include "util/Ascii.h"

#include <QXmlStreamWriter>

namespace {

const QString OpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
const QString DcNamespace = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString NcxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString NcxName = QStringLiteral("toc.ncx");

// The rootfile's full-path is ConvertedPackageName, the same name packageEntries stores the
// package document under; changing one without the other leaves the container pointing at nothing.
QByteArray containerXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
           "<rootfiles><rootfile full-path=\"" +
           ConvertedPackageName.toUtf8() +
           "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
}

void writeMetadata(QXmlStreamWriter& xml, const ConvertedBook& book) {
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeNamespace(DcNamespace, QStringLiteral("dc"));
    const auto dc = [&xml](const QString& element, const QString& value) {
        // Empty fields are left out rather than written as empty elements.
        if (!value.isEmpty())
            xml.writeTextElement(DcNamespace, element, value);
    };
    dc(QStringLiteral("title"), book.title);
    dc(QStringLiteral("creator"), book.creator);
    dc(QStringLiteral("language"), book.language);
    dc(QStringLiteral("description"), book.description);
    dc(QStringLiteral("publisher"), book.publisher);
    dc(QStringLiteral("rights"), book.rights);
    // The id "uid" is what the package's unique-identifier attribute names in packageXml.
    if (!book.identifier.isEmpty()) {
        xml.writeStartElement(DcNamespace, QStringLiteral("identifier"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("uid"));
        xml.writeCharacters(book.identifier);
        xml.writeEndElement();
    }
    // A fixed layout sets one book-wide rendition:layout of pre-paginated; nothing is written for
    // reflowable books.
    if (book.fixedLayout) {
        xml.writeStartElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("property"), QStringLiteral("rendition:layout"));
        xml.writeCharacters(QStringLiteral("pre-paginated"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void writeItem(QXmlStreamWriter& xml, const QString& id, const QString& href,
               const QString& mediaType, const QString& properties = {}) {
    xml.writeEmptyElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("href"), href);
    xml.writeAttribute(QStringLiteral("media-type"), mediaType);
    if (!properties.isEmpty())
        xml.writeAttribute(QStringLiteral("properties"), properties);
}

void writeManifest(QXmlStreamWriter& xml, const ConvertedBook& book) {
    xml.writeStartElement(QStringLiteral("manifest"));
    writeItem(xml, QStringLiteral("ncx"), NcxName, QStringLiteral("application/x-dtbncx+xml"));
    // Document i gets the id "d" followed by i, as in "d0"; writeSpine rebuilds the same ids.
    for (size_t i = 0; i < book.documents.size(); ++i)
        writeItem(xml, QStringLiteral("d%1").arg(i), book.documents[i].first,
                  QStringLiteral("application/xhtml+xml"));
    for (qsizetype i = 0; i < book.resourceNames.size(); ++i) {
        const QString& name = book.resourceNames[i];
        const QString type = resourceMediaType(name);
        // The cover is found by name, so book.cover must equal one of resourceNames exactly for
        // cover-image to be set; unknown extensions are declared as application/octet-stream.
        writeItem(xml, QStringLiteral("r%1").arg(i), name,
                  type.isEmpty() ? QStringLiteral("application/octet-stream") : type,
                  name == book.cover ? QStringLiteral("cover-image") : QString());
    }
    xml.writeEndElement();
}

void writeSpine(QXmlStreamWriter& xml, const ConvertedBook& book) {
    xml.writeStartElement(QStringLiteral("spine"));
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    if (book.rightToLeft)
        xml.writeAttribute(QStringLiteral("page-progression-direction"), QStringLiteral("rtl"));
    for (size_t i = 0; i < book.documents.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("d%1").arg(i));
        // Only the first spine item gets the centred-spread property, which places a comic's cover
        // alone.
        if (i == 0 && book.firstPageAlone)
            xml.writeAttribute(QStringLiteral("properties"),
                               QStringLiteral("rendition:page-spread-center"));
    }
    xml.writeEndElement();
}

QByteArray packageXml(const ConvertedBook& book) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(OpfNamespace);
    xml.writeStartElement(OpfNamespace, QStringLiteral("package"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    xml.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("uid"));
    writeMetadata(xml, book);
    writeManifest(xml, book);
    writeSpine(xml, book);
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

void writeNavPoints(QXmlStreamWriter& xml, const std::vector<ConvertedBook::TocPoint>& points,
                    int& order) {
    for (const ConvertedBook::TocPoint& point : points) {
        xml.writeStartElement(QStringLiteral("navPoint"));
        // The id uses the counter before it is raised and playOrder uses it after, so the first
        // point gets id "p0" and playOrder 1; the shared counter makes the play order run
        // depth-first across nested children.
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("p%1").arg(order));
        xml.writeAttribute(QStringLiteral("playOrder"), QString::number(++order));
        xml.writeStartElement(QStringLiteral("navLabel"));
        xml.writeTextElement(QStringLiteral("text"), point.label);
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("src"), point.href);
        writeNavPoints(xml, point.children, order);
        xml.writeEndElement();
    }
}

QByteArray ncxXml(const ConvertedBook& book) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(NcxNamespace);
    xml.writeStartElement(NcxNamespace, QStringLiteral("ncx"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
    xml.writeStartElement(QStringLiteral("docTitle"));
    xml.writeTextElement(QStringLiteral("text"), book.title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("navMap"));
    int order = 0;
    writeNavPoints(xml, book.toc, order);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

} // namespace

void ConvertedBook::addResource(const QString& name, QByteArray data) {
    resources.add(name, std::move(data));
    resourceNames << name;
}

void ConvertedBook::addResource(const QString& name, qint64 size, GeneratedEntries::Reader reader) {
    resources.addReader(name, size, std::move(reader));
    resourceNames << name;
}

std::unique_ptr<EntrySource> packageEntries(ConvertedBook book) {
    // The book is taken by value and its resources are moved in first; packageXml and ncxXml below
    // read resourceNames, cover and the other fields, never resources.
    auto entries = std::make_unique<GeneratedEntries>(std::move(book.resources));
    entries->add(QStringLiteral("META-INF/container.xml"), containerXml());
    entries->add(ConvertedPackageName, packageXml(book));
    entries->add(NcxName, ncxXml(book));
    // The documents' XHTML is moved out of the local copy; nothing reads it after this.
    for (auto& [name, xhtml] : book.documents)
        entries->add(name, std::move(xhtml));
    return entries;
}

QString resourceMediaType(const QString& name) {
    static const QList<std::pair<QString, QString>> types = {
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("ttf"), QStringLiteral("font/ttf")},
        {QStringLiteral("otf"), QStringLiteral("font/otf")},
        {QStringLiteral("woff"), QStringLiteral("font/woff")},
        {QStringLiteral("woff2"), QStringLiteral("font/woff2")},
    };
    // Takes everything after the last '.'; a name without one is compared whole, so "images/a.JPG"
    // gives image/jpeg and "README" gives empty.
    const QString extension = Ascii::lower(name.mid(name.lastIndexOf(u'.') + 1));
    for (const auto& [known, type] : types) {
        if (extension == known)
            return type;
    }
    return {};
}
