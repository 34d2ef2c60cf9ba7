/*
 * Turns a FictionBook XML document into a ConvertedBook. readFile gets the bytes, either from the
 * first ".fb2" entry of a ZIP archive or from the plain file. readBinaries makes the pictures into
 * resources, and readDescription fills the metadata from them. Fb2Writer then writes the bodies as
 * XHTML documents and contents entries. The writer runs twice over the same bodies: the first run,
 * into a scratch book, only records which document each id lands in, and the second uses that map
 * to point "#id" links at the right document. Bodies after the first that are named as notes
 * become one notes document, written last.
 */
#include "book/FictionBook.h"

#include "book/ArchiveReader.h"
#include "book/XhtmlWriter.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QBuffer>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

// Namespace used by hrefOf to find the namespaced href attribute.
const QString XlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");
// Fixed name of the notes document. link also compares targets against it to mark links into it as
// note references.
const QString NotesName = QStringLiteral("notes.xhtml");
// Every document is named under this folder. Links between documents therefore drop the prefix,
// and pictures are reached with "../" from here.
const QString TextFolder = QStringLiteral("text/");

/// Sections nested deeper than this stay in the document of their parent.
constexpr int MaxSplitDepth = 3;
/// Sections past this many documents stay in the document before them.
constexpr int MaxDocuments = 5000;
/// Binaries past this many are not served.
constexpr int MaxBinaries = 10000;

// Given to every XhtmlWriter. Its class names match the className values that block, wrapped and
// writeNotes write.
const QString Style = QStringLiteral("h1, h2, h3, h4, h5, h6, .subtitle { text-align: center }\n"
                                     ".subtitle { font-weight: bold }\n"
                                     ".epigraph { margin: 1em 0 1em 30%; font-style: italic }\n"
                                     ".text-author { text-align: right; font-style: italic }\n"
                                     ".poem { margin: 1em 2em }\n"
                                     ".stanza { margin: 0.7em 0 }\n"
                                     ".stanza p { margin: 0 }\n"
                                     ".empty-line { height: 1em }\n"
                                     ".image { text-align: center }\n"
                                     ".image img { max-width: 100% }\n"
                                     "aside { margin-bottom: 1em }\n");

// Returns a null element when there is no such child. QDom calls on a null element give null or
// empty results, so chains over missing parts, such as child(child(...)), yield empty text.
QDomElement child(const QDomElement& parent, const QString& name) {
    return parent.firstChildElement(name);
}

QString childText(const QDomElement& parent, const QString& name) {
    return child(parent, name).text().simplified();
}

/// The text of a title: its paragraphs joined by blanks.
QString titleText(const QDomElement& title) {
    QStringList lines;
    for (QDomElement p = title.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        lines << p.text().simplified();
    // The final simplified drops the double blank an empty paragraph leaves: "Part", "" and "One"
    // join to "Part  One" and become "Part One".
    return lines.join(u' ').simplified();
}

/// The link of an element: `l:href`, however the book names the XLink namespace.
QString hrefOf(const QDomElement& element) {
    const QString linked = element.attributeNS(XlinkNamespace, QStringLiteral("href"));
    // When the namespaced attribute is absent or empty, a plain href attribute is used instead.
    return linked.isEmpty() ? element.attribute(QStringLiteral("href")) : linked;
}

/// The name of an author: first, middle and last name, else the nickname.
QString authorName(const QDomElement& author) {
    QStringList parts;
    for (const QString& part : {QStringLiteral("first-name"), QStringLiteral("middle-name"),
                                QStringLiteral("last-name")}) {
        const QString text = childText(author, part);
        if (!text.isEmpty())
            parts << text;
    }
    // The nickname is used only when first, middle and last name are all empty. Otherwise the
    // present parts are joined with single blanks.
    return parts.isEmpty() ? childText(author, QStringLiteral("nickname")) : parts.join(u' ');
}

/// The text of an element's paragraphs, one a line.
QString paragraphsText(const QDomElement& element) {
    QStringList lines;
    for (QDomElement p = element.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        // Empty paragraphs add no line.
        const QString text = p.text().simplified();
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join(u'\n');
}

/// True when `element` shows nothing: no text and no picture.
bool isBlank(const QDomElement& element) {
    // The text covers all descendants and the image search goes to any depth, so a section holding
    // only a picture is not blank.
    return element.text().trimmed().isEmpty() &&
           element.elementsByTagName(QStringLiteral("image")).isEmpty();
}

bool isNotesBody(const QDomElement& body) {
    // Compared in lower case, so a body named "Notes" also counts.
    const QString name = Ascii::lower(body.attribute(QStringLiteral("name")));
    return name == QStringLiteral("notes") || name == QStringLiteral("comments") ||
           name == QStringLiteral("footnotes");
}

QString extensionFor(const QString& contentType) {
    // Any other or missing type, image/jpeg included, gives "jpg".
    const QString type = Ascii::lower(contentType.trimmed());
    if (type == QStringLiteral("image/png"))
        return QStringLiteral("png");
    if (type == QStringLiteral("image/gif"))
        return QStringLiteral("gif");
    if (type == QStringLiteral("image/svg+xml"))
        return QStringLiteral("svg");
    if (type == QStringLiteral("image/webp"))
        return QStringLiteral("webp");
    return QStringLiteral("jpg");
}

/// Writes the bodies of a FictionBook as XHTML documents. Run twice: the first run learns in
/// which document each id stands, the second writes links to them.
class Fb2Writer {
public:
    // pictures and targets are held by reference and pointer, so both maps must outlive the
    // writer.
    Fb2Writer(ConvertedBook& book, const QHash<QString, QString>& pictures,
              const QHash<QString, QString>* targets)
        : m_book(book), m_pictures(pictures), m_targets(targets) {}

    void writeBody(const QDomElement& body);
    void writeNotes(const std::vector<QDomElement>& bodies);
    /// Ends the document being written.
    void finish();

    // The map from each id to the first document it was written in. The second run receives it as
    // its targets.
    const QHash<QString, QString>& idDocuments() const { return m_idDocuments; }

private:
    void startDocument(const QString& title);
    QString documentName() const { return m_documentName; }
    void section(const QDomElement& section, int depth, std::vector<ConvertedBook::TocPoint>& toc);
    void blocks(const QDomElement& parent, int depth, std::vector<ConvertedBook::TocPoint>& toc);
    void block(const QDomElement& element, int depth, std::vector<ConvertedBook::TocPoint>& toc);
    void title(const QDomElement& title, int depth, const QString& id);
    void wrapped(const QString& element, const QString& className, const QDomElement& source,
                 int depth);
    void paragraph(const QDomElement& p, const QString& element, const QString& className = {});
    void inlines(const QDomElement& parent);
    void inlineElement(const QDomElement& element);
    void link(const QDomElement& a);
    void image(const QDomElement& image);
    void startElement(const QString& name, const QString& className = {}, const QString& id = {});
    void remember(const QString& id);

    // Receives the finished documents and the contents entries.
    ConvertedBook& m_book;
    const QHash<QString, QString>& m_pictures;
    /// The document of each id, from the first run; null in the first run.
    const QHash<QString, QString>* m_targets;
    QHash<QString, QString> m_idDocuments;
    // The open document, or null between documents. Any element writing needs it to be set.
    std::unique_ptr<XhtmlWriter> m_out;
    QString m_documentName;
    // Counter for the generated "section-N" ids. Both runs walk the bodies in the same order, so
    // the counter gives the same ids each time.
    int m_anchors = 0;
};

void Fb2Writer::finish() {
    // Moves the open document into the book. With none open, nothing is added, so calling it twice
    // is harmless.
    if (m_out)
        m_book.documents.emplace_back(m_documentName, m_out->finish());
    m_out.reset();
}

void Fb2Writer::startDocument(const QString& title) {
    finish();
    // The number is taken from how many documents exist so far. With two finished, the next is
    // "text/part0003.xhtml", padded to four digits.
    m_documentName =
        TextFolder +
        QStringLiteral("part%1.xhtml").arg(m_book.documents.size() + 1, 4, 10, QChar(u'0'));
    m_out = std::make_unique<XhtmlWriter>(title.isEmpty() ? m_book.title : title, m_book.language,
                                          Style);
}

void Fb2Writer::remember(const QString& id) {
    // Only the first document an id appears in is kept. A later duplicate id still points to that
    // first document.
    if (!id.isEmpty() && !m_idDocuments.contains(id))
        m_idDocuments.insert(id, m_documentName);
}

void Fb2Writer::startElement(const QString& name, const QString& className, const QString& id) {
    QXmlStreamWriter& xml = m_out->xml();
    xml.writeStartElement(name);
    if (!className.isEmpty())
        xml.writeAttribute(QStringLiteral("class"), className);
    if (!id.isEmpty()) {
        xml.writeAttribute(QStringLiteral("id"), id);
        // Every id written as an attribute is recorded, so links can find its document.
        remember(id);
    }
}

void Fb2Writer::writeBody(const QDomElement& body) {
    std::vector<ConvertedBook::TocPoint>& toc = m_book.toc;
    const QDomElement bodyTitle = child(body, QStringLiteral("title"));
    // What stands before the first section is a document of its own: the title page.
    bool front = false;
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QStringLiteral("section")) {
            section(e, 1, toc);
            continue;
        }
        // Only the first run of non-section elements in a body opens a title page, which includes
        // the body's title as a heading. Elements that come after a section go into the document
        // open at that point. Each body call starts with front false, so each body can get its own
        // title page.
        if (!front || !m_out) {
            startDocument(titleText(bodyTitle));
            toc.push_back(
                {bodyTitle.isNull() ? m_book.title : titleText(bodyTitle), m_documentName, {}});
            front = true;
        }
        block(e, 0, toc);
    }
}

void Fb2Writer::section(const QDomElement& section, int depth,
                        std::vector<ConvertedBook::TocPoint>& toc) {
    // An empty section would be an empty page.
    if (isBlank(section))
        return;
    const QDomElement sectionTitle = child(section, QStringLiteral("title"));
    const QString label = titleText(sectionTitle);
    QString id = section.attribute(QStringLiteral("id"));
    QString href;
    // A section starts its own document when it is no deeper than three levels and fewer than 5000
    // documents exist, or when nothing is open. Otherwise it stays in the current document and is
    // reached by an anchor.
    if (!m_out || (depth <= MaxSplitDepth && int(m_book.documents.size()) < MaxDocuments)) {
        startDocument(label);
        href = m_documentName;
    } else {
        if (id.isEmpty() && !label.isEmpty())
            id = QStringLiteral("section-%1").arg(++m_anchors);
        href = m_documentName + u'#' + id;
    }
    // Maps the section id to its document even when no heading will carry it, which happens when
    // the section has no title text.
    remember(id);
    if (label.isEmpty()) {
        // A section without a title gives no entry; its sections are entries of its parent.
        blocks(section, depth, toc);
        return;
    }
    // The entry is pushed before the content is written. The nested sections collect into
    // children, which is moved in afterwards.
    toc.push_back({label, href, {}});
    const size_t index = toc.size() - 1;
    std::vector<ConvertedBook::TocPoint> children;
    // The heading carries the section id, so an anchor href lands on it.
    title(sectionTitle, depth, id);
    for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The title was already written as the heading, so it is skipped here.
        if (e != sectionTitle)
            block(e, depth, children);
    }
    toc[index].children = std::move(children);
}

void Fb2Writer::blocks(const QDomElement& parent, int depth,
                       std::vector<ConvertedBook::TocPoint>& toc) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        block(e, depth, toc);
}

void Fb2Writer::block(const QDomElement& e, int depth, std::vector<ConvertedBook::TocPoint>& toc) {
    const QString name = e.tagName();
    // Only here does depth grow. The paragraph kinds carry their FB2 name as the class; "v" and
    // "date" have no rule in Style. Any other element name writes nothing, content included.
    if (name == QStringLiteral("section"))
        section(e, depth + 1, toc);
    else if (name == QStringLiteral("title"))
        title(e, depth, e.attribute(QStringLiteral("id")));
    else if (name == QStringLiteral("p"))
        paragraph(e, QStringLiteral("p"));
    else if (name == QStringLiteral("subtitle"))
        paragraph(e, QStringLiteral("p"), QStringLiteral("subtitle"));
    else if (name == QStringLiteral("text-author"))
        paragraph(e, QStringLiteral("p"), QStringLiteral("text-author"));
    else if (name == QStringLiteral("v") || name == QStringLiteral("date"))
        paragraph(e, QStringLiteral("p"), name);
    else if (name == QStringLiteral("empty-line")) {
        startElement(QStringLiteral("div"), QStringLiteral("empty-line"));
        m_out->xml().writeEndElement();
    } else if (name == QStringLiteral("image")) {
        // When the picture is unknown, image writes nothing and the div stays empty.
        startElement(QStringLiteral("div"), QStringLiteral("image"),
                     e.attribute(QStringLiteral("id")));
        image(e);
        m_out->xml().writeEndElement();
    } else if (name == QStringLiteral("epigraph") || name == QStringLiteral("cite"))
        wrapped(QStringLiteral("blockquote"), name, e, depth);
    else if (name == QStringLiteral("poem") || name == QStringLiteral("stanza") ||
             name == QStringLiteral("annotation"))
        wrapped(QStringLiteral("div"), name, e, depth);
    else if (name == QStringLiteral("table")) {
        startElement(QStringLiteral("table"), {}, e.attribute(QStringLiteral("id")));
        // Only tr children count. Each cell becomes th when it is named th and td otherwise.
        for (QDomElement row = e.firstChildElement(QStringLiteral("tr")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("tr"))) {
            startElement(QStringLiteral("tr"));
            for (QDomElement cell = row.firstChildElement(); !cell.isNull();
                 cell = cell.nextSiblingElement())
                paragraph(cell, cell.tagName() == QStringLiteral("th") ? QStringLiteral("th")
                                                                       : QStringLiteral("td"));
            m_out->xml().writeEndElement();
        }
        m_out->xml().writeEndElement();
    }
}

void Fb2Writer::title(const QDomElement& title, int depth, const QString& id) {
    // The heading level is depth plus one, bound to 1..6. A body title at depth 0 gives h1, a top
    // section gives h2, and depth 5 or more gives h6.
    startElement(QStringLiteral("h%1").arg(qBound(1, depth + 1, 6)), {}, id);
    bool first = true;
    for (QDomElement p = title.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        // Only p children are written, with a br between them. Other title children are dropped.
        if (p.tagName() != QStringLiteral("p"))
            continue;
        if (!first)
            m_out->xml().writeEmptyElement(QStringLiteral("br"));
        inlines(p);
        first = false;
    }
    m_out->xml().writeEndElement();
}

void Fb2Writer::wrapped(const QString& element, const QString& className, const QDomElement& source,
                        int depth) {
    startElement(element, className, source.attribute(QStringLiteral("id")));
    // Sections nested in these elements still write, but their contents entries go into this local
    // vector and are thrown away.
    std::vector<ConvertedBook::TocPoint> none;
    for (QDomElement e = source.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QStringLiteral("title"))
            paragraph(e, QStringLiteral("p"), QStringLiteral("subtitle"));
        else
            block(e, depth, none);
    }
    m_out->xml().writeEndElement();
}

void Fb2Writer::paragraph(const QDomElement& p, const QString& element, const QString& className) {
    startElement(element, className, p.attribute(QStringLiteral("id")));
    inlines(p);
    m_out->xml().writeEndElement();
}

void Fb2Writer::inlines(const QDomElement& parent) {
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // Text and CDATA are written as characters. Comments and processing instructions are
        // dropped.
        if (node.isText() || node.isCDATASection())
            m_out->characters(node.nodeValue());
        else if (node.isElement())
            inlineElement(node.toElement());
    }
}

void Fb2Writer::inlineElement(const QDomElement& e) {
    // Maps FictionBook inline names to XHTML. "style" becomes a span without a class.
    static const QHash<QString, QString> elements = {
        {QStringLiteral("strong"), QStringLiteral("strong")},
        {QStringLiteral("emphasis"), QStringLiteral("em")},
        {QStringLiteral("strikethrough"), QStringLiteral("del")},
        {QStringLiteral("sub"), QStringLiteral("sub")},
        {QStringLiteral("sup"), QStringLiteral("sup")},
        {QStringLiteral("code"), QStringLiteral("code")},
        {QStringLiteral("style"), QStringLiteral("span")},
    };
    const QString name = e.tagName();
    if (name == QStringLiteral("a")) {
        link(e);
    } else if (name == QStringLiteral("image")) {
        image(e);
    } else if (elements.contains(name)) {
        startElement(elements.value(name), {}, e.attribute(QStringLiteral("id")));
        inlines(e);
        m_out->xml().writeEndElement();
    } else {
        inlines(e); // an element this reader does not know keeps its text
    }
}

void Fb2Writer::link(const QDomElement& a) {
    const QString href = hrefOf(a);
    QXmlStreamWriter& xml = m_out->xml();
    xml.writeStartElement(QStringLiteral("a"));
    // An internal link gets its href from the first run's map and drops the "text/" prefix, since
    // all documents share the folder. For example, target "text/notes.xhtml" with id "n1" gives
    // "notes.xhtml#n1". An unknown id leaves the <a> without an href.
    if (href.startsWith(u'#')) {
        const QString id = href.mid(1);
        const QString target = m_targets ? m_targets->value(id) : QString();
        // A link is a note reference when the book marks it as type "note" or when its target lies
        // in the notes document.
        const bool note = a.attribute(QStringLiteral("type")) == QStringLiteral("note") ||
                          target == TextFolder + NotesName;
        if (!target.isEmpty())
            xml.writeAttribute(QStringLiteral("href"), target.mid(TextFolder.size()) + u'#' + id);
        if (note)
            xml.writeAttribute(XhtmlWriter::OpsNamespace, QStringLiteral("type"),
                               QStringLiteral("noteref"));
    } else if (!href.isEmpty()) {
        // Other links are copied as they are.
        xml.writeAttribute(QStringLiteral("href"), href);
    }
    inlines(a);
    xml.writeEndElement();
}

void Fb2Writer::image(const QDomElement& image) {
    const QString href = hrefOf(image);
    // Binaries are keyed by id without '#', so "#pic1" looks up "pic1". An unknown picture writes
    // nothing.
    const QString picture = m_pictures.value(href.startsWith(u'#') ? href.mid(1) : href);
    if (picture.isEmpty())
        return;
    QXmlStreamWriter& xml = m_out->xml();
    xml.writeEmptyElement(QStringLiteral("img"));
    // Documents lie in text/ and pictures in images/, hence "../".
    xml.writeAttribute(QStringLiteral("src"), QStringLiteral("../") + picture);
    xml.writeAttribute(QStringLiteral("alt"), image.attribute(QStringLiteral("alt")));
}

void Fb2Writer::writeNotes(const std::vector<QDomElement>& bodies) {
    if (bodies.empty())
        return;
    // Closes whatever main document is open, so the notes come after every other document.
    finish();
    m_documentName = TextFolder + NotesName;
    const QString heading = titleText(child(bodies.front(), QStringLiteral("title")));
    // The caption comes from the first notes body's title, falling back to "Notes". It gives the
    // document a single contents entry without children.
    const QString caption = heading.isEmpty() ? QStringLiteral("Notes") : heading;
    m_out = std::make_unique<XhtmlWriter>(caption, m_book.language, Style);
    m_book.toc.push_back({caption, m_documentName, {}});
    std::vector<ConvertedBook::TocPoint> none;
    for (const QDomElement& body : bodies) {
        for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QStringLiteral("section")) {
                block(e, 0, none);
                continue;
            }
            // Each note section becomes an aside marked as a footnote and carrying the section id,
            // the target of the note references.
            startElement(QStringLiteral("aside"), {}, e.attribute(QStringLiteral("id")));
            m_out->xml().writeAttribute(XhtmlWriter::OpsNamespace, QStringLiteral("type"),
                                        QStringLiteral("footnote"));
            for (QDomElement part = e.firstChildElement(); !part.isNull();
                 part = part.nextSiblingElement()) {
                if (part.tagName() == QStringLiteral("title"))
                    paragraph(part, QStringLiteral("p"), QStringLiteral("subtitle"));
                else
                    block(part, 1, none);
            }
            m_out->xml().writeEndElement();
        }
    }
    // Adds the notes document to the book.
    finish();
}

QByteArray readFile(const QString& path, bool zipped) {
    // The same byte limit that loadXmlDocument later applies.
    const qint64 limit = XmlLimits::fictionBook().maxBytes;
    if (zipped) {
        ArchiveReader archive;
        archive.setFileName(path);
        const QStringList names = archive.entryNames();
        // The first entry in archive order whose name ends in ".fb2", in any ASCII case.
        const auto found = std::find_if(names.begin(), names.end(), [](const QString& name) {
            return Ascii::lower(name).endsWith(QStringLiteral(".fb2"));
        });
        if (found == names.end())
            throw ArchiveError(
                QStringLiteral("Cannot open \"%1\": the archive holds no FictionBook").arg(path));
        QByteArray data;
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        archive.extractToStream(*found, out, limit);
        return data;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the file cannot be read").arg(path));
    // Reads one byte past the limit, so a longer file comes back longer than the limit and can be
    // told apart from one that fits.
    return file.read(limit + 1);
}

void readDescription(ConvertedBook& book, const QDomElement& description,
                     const QHash<QString, QString>& pictures) {
    // Missing parts give null elements, so every field then stays empty.
    const QDomElement info = child(description, QStringLiteral("title-info"));
    book.title = childText(info, QStringLiteral("book-title"));
    QStringList authors;
    for (QDomElement author = info.firstChildElement(QStringLiteral("author")); !author.isNull();
         author = author.nextSiblingElement(QStringLiteral("author"))) {
        const QString name = authorName(author);
        if (!name.isEmpty())
            authors << name;
    }
    book.creator = authors.join(QStringLiteral(", "));
    book.language = childText(info, QStringLiteral("lang"));
    book.description = paragraphsText(child(info, QStringLiteral("annotation")));
    const QDomElement publishing = child(description, QStringLiteral("publish-info"));
    book.publisher = childText(publishing, QStringLiteral("publisher"));
    // The ISBN is used when present; otherwise the document-info id.
    book.identifier = childText(publishing, QStringLiteral("isbn"));
    if (book.identifier.isEmpty())
        book.identifier =
            childText(child(description, QStringLiteral("document-info")), QStringLiteral("id"));
    const QString cover =
        hrefOf(child(child(info, QStringLiteral("coverpage")), QStringLiteral("image")));
    // The cover is the served picture name of the coverpage image. It is empty when that picture
    // was not served, which is why the binaries must be read first.
    book.cover = pictures.value(cover.startsWith(u'#') ? cover.mid(1) : cover);
}

/// Serves the book's binaries; returns the name of each by its id.
QHash<QString, QString> readBinaries(ConvertedBook& book, const QDomElement& root) {
    QHash<QString, QString> pictures;
    // Stops at 10000 kept pictures. Binaries with an empty or repeated id are skipped, and the
    // first of each id wins.
    for (QDomElement binary = root.firstChildElement(QStringLiteral("binary"));
         !binary.isNull() && pictures.size() < MaxBinaries;
         binary = binary.nextSiblingElement(QStringLiteral("binary"))) {
        const QString id = binary.attribute(QStringLiteral("id"));
        if (id.isEmpty() || pictures.contains(id))
            continue;
        // Pictures are numbered by how many are kept so far. The third kept binary, of type
        // image/png, becomes "images/picture3.png".
        const QString name =
            QStringLiteral("images/picture%1.%2")
                .arg(pictures.size() + 1)
                .arg(extensionFor(binary.attribute(QStringLiteral("content-type"))));
        // The element text is decoded as Base64 into the served resource.
        book.addResource(name, QByteArray::fromBase64(binary.text().toLatin1()));
        pictures.insert(id, name);
    }
    return pictures;
}

} // namespace

ConvertedBook readFictionBook(const QString& path, bool zipped) {
    const QString what = QFileInfo(path).fileName();
    const QDomDocument doc =
        loadXmlDocument(readFile(path, zipped), what, XmlLimits::fictionBook());
    const QDomElement root = doc.documentElement();
    // Only the root's name is checked, not its namespace.
    if (root.tagName() != QStringLiteral("FictionBook"))
        throw Error(QStringLiteral("Cannot open \"%1\": it is no FictionBook").arg(path));
    ConvertedBook book;
    // Must run before readDescription, which maps the cover through these names.
    const QHash<QString, QString> pictures = readBinaries(book, root);
    readDescription(book, child(root, QStringLiteral("description")), pictures);
    if (book.title.isEmpty())
        book.title = QFileInfo(path).completeBaseName();

    std::vector<QDomElement> mainBodies;
    std::vector<QDomElement> notes;
    for (QDomElement body = root.firstChildElement(QStringLiteral("body")); !body.isNull();
         body = body.nextSiblingElement(QStringLiteral("body")))
        (isNotesBody(body) && !mainBodies.empty() ? notes : mainBodies).push_back(body);

    // The first run learns where every id stands; the second writes the documents with links.
    ConvertedBook scratch;
    // Only the title is copied. The scratch book's documents and contents are discarded, and only
    // learn's id map is kept.
    scratch.title = book.title;
    Fb2Writer learn(scratch, pictures, nullptr);
    for (const QDomElement& body : mainBodies)
        learn.writeBody(body);
    learn.writeNotes(notes);
    learn.finish();

    // Holds a pointer to learn's map, which lives until the end of this function.
    Fb2Writer writer(book, pictures, &learn.idDocuments());
    for (const QDomElement& body : mainBodies)
        writer.writeBody(body);
    writer.writeNotes(notes);
    writer.finish();
    // Happens when the book has no body or only blank sections.
    if (book.documents.empty())
        throw Error(QStringLiteral("The FictionBook \"%1\" has no text.").arg(path));
    return book;
}
