/*
 * Opens a book file into a Book. An EPUB is read straight from its ZIP archive, and any other
 * detected format is first converted into EPUB-shaped entries behind the same ArchiveReader. From
 * there every format takes one path: container.xml names the package document, which yields
 * metadata, guide covers, manifest entries and the spine. The reading order and rendition are then
 * built, and a table of contents is taken from the NCX, the nav document or the spine. m_entries
 * owns the BookEntry objects, while m_toc points at them and m_entryIndex holds their indexes, so
 * the tree is always cleared first.
 */
#include "book/Book.h"

#include "book/BookPaths.h"
#include "book/ComicBook.h"
#include "book/ConvertedBook.h"
#include "book/DocumentText.h"
#include "book/FictionBook.h"
#include "book/MobiBook.h"
#include "book/TextBook.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

// Namespace the NCX root element must carry for readNcx to accept the document.
const QString NcxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
// Manifest media type that marks the first NCX item as a table-of-contents source.
const QString NcxMediaType = QStringLiteral("application/x-dtbncx+xml");

// Namespace under which a prefixed package element such as "opf:item" is matched as if unprefixed.
const QString OpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
// Entry every book must contain, compared like all entry names without regard to ASCII case;
// without it openBook throws.
const QString ContainerName = QStringLiteral("META-INF/container.xml");

/// Enough of a document's start to hold its title.
constexpr qint64 TitleBytes = 64 * 1024;

/// Follows `path` from the package document's top level. Steps written without a prefix also
/// find elements that the book wrote with one in the package namespace ("opf:manifest").
QDomNode packageNode(const QDomNodeList& top, const QStringList& path) {
    // Starts as a null node, so an empty path or any step that finds nothing gives a null node.
    // For {"package", "metadata", "dc:title"}, the first two steps also match prefixed package
    // elements, while "dc:title" has a colon and is matched only as written.
    QDomNode current;
    QDomNodeList nodes = top;
    for (const QString& step : path) {
        current = step.contains(u':') ? findChildNode(nodes, step)
                                      : findChildNodeOrPrefixed(nodes, step, OpfNamespace);
        if (current.isNull())
            return {};
        nodes = current.childNodes();
    }
    return current;
}

QDomNode packageChild(const QDomNodeList& top, const QString& element) {
    return packageNode(top, {QStringLiteral("package"), element});
}

// Gives an empty string when any step from package to the element is absent.
QString metadataText(const QDomNodeList& top, const QString& element) {
    const QDomNode node =
        packageNode(top, {QStringLiteral("package"), QStringLiteral("metadata"), element});
    return node.isNull() ? QString() : nodeText(node);
}

} // namespace

// Strips only characters up to U+0020, spaces and control characters, from both ends. For example,
// "\t Moby \n" becomes "Moby", and a string made only of such characters becomes empty.
QString trimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void requireReadablePages(const Book& book) {
    // A book whose reading order found no documents is refused with an Error rather than opened
    // with nothing to show.
    if (book.readingOrder().documents().empty())
        throw Error(Book::NoReadablePagesMessage);
}

Book::Book() = default;

Book::~Book() {
    // Tree nodes point at entries: they go first.
    m_toc.clear();
    m_entries.clear();
}

bool Book::isOpen() const {
    // Depends on the archive reader holding a path, which only a call to setFileName or setEntries
    // gives it.
    return m_archive && !m_archive->fileName().isEmpty();
}

void Book::setCaptionFrom(const QString& text) {
    // Blank text leaves the caption as it is, so each later non-blank source replaces an earlier
    // one. The file name is set first, then the package titles, then the NCX title only if the
    // package had none.
    if (!trimBlanks(text).isEmpty())
        m_caption = text + QStringLiteral(" - ") + AppTitle;
}

int Book::guideCoverCount() const {
    // Counts only the leading run of GuideCover entries. readGuide runs before readManifest, so
    // any guide covers come first in m_entries.
    const auto firstOther = std::find_if(m_entries.begin(), m_entries.end(), [](const auto& entry) {
        return entry->kind != BookEntry::Kind::GuideCover;
    });
    return int(firstOther - m_entries.begin());
}

// Linear search by address; gives -1 for an entry this book does not own.
int Book::indexOf(const BookEntry* entry) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry)
            return int(i);
    }
    return -1;
}

void Book::replaceWith(Book&& opened) {
    // The generation is computed before the move overwrites m_generation. Taking one more than the
    // larger of the two makes the result differ from both books' generations.
    const quint64 generation = std::max(m_generation, opened.m_generation) + 1;
    // Tree nodes point at entries: they go first.
    m_toc.clear();
    m_entries.clear();
    *this = std::move(opened);
    m_generation = generation;
}

QString Book::missingDocumentsMessage() const {
    // Total counts both kinds: with 2 documents missing and 10 present, the message reads "2 of 12
    // documents of this book are missing".
    const size_t missing = m_readingOrder.missing().size();
    if (missing == 0)
        return {};
    const size_t total = missing + m_readingOrder.documents().size();
    if (missing == 1)
        return QStringLiteral("1 of %1 documents of this book is missing; it is left out.")
            .arg(total);
    return QStringLiteral("%1 of %2 documents of this book are missing; they are left out.")
        .arg(missing)
        .arg(total);
}

QString Book::mediaTypeOf(const QString& name) const {
    // Looks up the manifest entry for the file's key and gives an empty string when the manifest
    // lists no such file.
    const int index = m_entryIndex.manifestByFile(pathKey(name));
    return index < 0 ? QString() : m_entries[size_t(index)]->mediaType;
}

BookEntry* Book::appendEntry(BookEntry entry) {
    // Each entry sits in its own heap object, so the returned pointer stays valid when later
    // appends make the vector grow, which the tree nodes rely on.
    m_entries.push_back(std::make_unique<BookEntry>(std::move(entry)));
    return m_entries.back().get();
}

void Book::resetForOpen() {
    // The generation moves on before anything is cleared. m_caption is not cleared here, because
    // openBook sets it from the file name straight after.
    ++m_generation;
    m_toc.clear();
    m_entries.clear();
    m_docRoot.clear();
    m_filePath.clear();
    m_format.clear();
    m_fileFingerprint.clear();
    m_spine.clear();
    m_rendition.clear();
    m_uniqueIdentifier.clear();
    m_encryption.clear();
    m_coverImageEntry = -1;
    m_coverMeta.clear();
    m_entryIndex.clear();
    m_readingOrder.clear();
    m_unknownFormatMessage.clear();
    m_xmlMemory = 0;
    // The previous book's metadata would otherwise show for a book whose open fails early.
    m_title.clear();
    m_creator.clear();
    m_language.clear();
    m_description.clear();
    m_publisher.clear();
    m_rights.clear();
    m_identifier.clear();
    m_archive.reset();
}

// The entry is capped at the book-file XML byte limit, and an ArchiveError from extraction goes to
// the caller.
QDomDocument Book::loadDocument(const QString& name) {
    QByteArray data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    XmlLimits limits = XmlLimits::bookFile();
    m_archive->extractToStream(name, stream, limits.maxBytes);
    stream.close();
    // The documents of an open are held together: they share one memory limit.
    limits.memoryHeld = m_xmlMemory;
    qint64 memory = 0;
    QDomDocument doc = loadXmlDocument(data, name, limits, &memory);
    // Each document's measured memory is added to the total that the next loadDocument in this
    // open passes as memoryHeld.
    m_xmlMemory += memory;
    return doc;
}

OpenResult Book::unknownFormat(const QString& message) {
    // The message is kept so the caller can show why the book was refused.
    m_unknownFormatMessage = message;
    return OpenResult::UnknownFormat;
}

// Missing or damaged required parts throw, while a book that opens but lacks a needed structure
// returns UnknownFormat with a stored message. m_filePath is set only on full success, after
// resetForOpen has cleared it.
OpenResult Book::openBook(const QString& path) {
    resetForOpen();
    setCaptionFrom(QFileInfo(path).fileName());

    const BookFormat format = detectBookFormat(path);
    if (format == BookFormat::Unknown)
        return unknownFormat(UnknownFormatMessage);
    m_format = bookFormatName(format);
    // A fresh reader is made for each open. Other formats fill it through convertBook, so the
    // steps below work the same for all formats.
    m_archive = std::make_unique<ArchiveReader>();
    if (format == BookFormat::Epub)
        m_archive->setFileName(path);
    else
        convertBook(path, format);

    if (!m_archive->contains(ContainerName))
        throw ArchiveError(
            QStringLiteral("Cannot open \"%1\": it is not an EPUB book, as it has no %2")
                .arg(path, ContainerName));
    const QString packageName = readContainer();
    if (packageName.isEmpty())
        return unknownFormat(
            QStringLiteral("The container document \"%1\" names no package document.")
                .arg(ContainerName));
    if (!m_archive->contains(packageName))
        throw ArchiveError(
            QStringLiteral("The package document \"%1\" that %2 names is missing from the book")
                .arg(packageName, ContainerName));

    TocSources sources;
    if (readPackage(packageName, sources) == OpenResult::UnknownFormat)
        return unknownFormat(QStringLiteral("%1 The package document \"%2\" has no manifest.")
                                 .arg(UnknownFormatMessage, packageName));
    // The reading order must exist before the rendition is assigned and before buildToc, because
    // buildTreeFromSpine walks its documents.
    m_readingOrder.build(*this);
    m_rendition.assign(m_readingOrder);
    if (buildToc(sources) == OpenResult::UnknownFormat)
        return unknownFormat(
            QStringLiteral("%1 The package document \"%2\" has neither a spine nor an NCX "
                           "table of contents.")
                .arg(UnknownFormatMessage, packageName));

    m_filePath = path;
    return OpenResult::Opened;
}

// Each reader gives a ConvertedBook. Its own format name, when it has one, replaces the generic
// name from detection. packageEntries turns it into the EntrySource the archive reader then
// serves.
void Book::convertBook(const QString& path, BookFormat format) {
    ConvertedBook book;
    switch (format) {
    case BookFormat::Text:
        book = readTextBook(path);
        break;
    case BookFormat::ComicZip:
    case BookFormat::ComicRar:
    case BookFormat::Comic7z:
    case BookFormat::ComicTar:
        book = readComicBook(path);
        break;
    case BookFormat::FictionBook:
    case BookFormat::FictionBookZip:
        book = readFictionBook(path, format == BookFormat::FictionBookZip);
        break;
    case BookFormat::Mobi:
        book = readMobiBook(path);
        break;
    case BookFormat::Epub:
    case BookFormat::Unknown:
        return;
    }
    if (!book.format.isEmpty())
        m_format = book.format;
    m_archive->setEntries(path, packageEntries(std::move(book)));
}

QString Book::readContainer() {
    const QDomDocument container = loadDocument(ContainerName);
    const QDomNode rootfile = findNodePath(
        container.childNodes(),
        {QStringLiteral("container"), QStringLiteral("rootfiles"), QStringLiteral("rootfile")});
    if (rootfile.isNull())
        return {};
    const QString packageName = attributeText(rootfile, QStringLiteral("full-path"));
    // The folder of the package document, with its trailing slash, becomes the base of every
    // manifest and guide href. "OEBPS/content.opf" gives "OEBPS/", and "content.opf" gives an
    // empty root because lastIndexOf returns -1.
    m_docRoot = packageName.left(packageName.lastIndexOf(u'/') + 1);
    return packageName;
}

OpenResult Book::readPackage(const QString& packageName, TocSources& sources) {
    // The package document's tree is freed when this returns, before the table of contents is
    // read: a big book's two trees would otherwise be held at once.
    const QDomDocument package = loadDocument(packageName);
    const QDomNodeList top = package.childNodes();
    const QDomNode topTitle =
        findNodeByNameAndNamespace(top, QStringLiteral("title"), QStringLiteral("dc"));
    if (!topTitle.isNull())
        setCaptionFrom(nodeText(topTitle));
    // readMetadata must run before readUniqueIdentifier, which falls back to m_identifier, and the
    // unique identifier must be known before encryption data is read.
    readMetadata(top);
    setCaptionFrom(m_title);
    m_uniqueIdentifier = readUniqueIdentifier(top);
    m_encryption.read(*m_archive, m_uniqueIdentifier, m_xmlMemory);
    // The guide is read before the manifest so that guide covers take the first places in
    // m_entries, which guideCoverCount relies on.
    readGuide(top);
    if (readManifest(top, sources.ncxPath, sources.navPath) == OpenResult::UnknownFormat)
        return OpenResult::UnknownFormat;
    readSpineOrder(top);
    m_rendition.read(packageChild(top, QStringLiteral("metadata")),
                     packageChild(top, QStringLiteral("spine")));
    // An empty spine element still counts as a spine here.
    sources.hasSpine = !packageChild(top, QStringLiteral("spine")).isNull();
    return OpenResult::Opened;
}

OpenResult Book::buildToc(const TocSources& sources) {
    // The NCX comes first, then the nav document, then the spine. UnknownFormat is returned only
    // when the manifest named no NCX and the package has no spine element; a named NCX that gives
    // nothing still falls back to the spine.
    if (!sources.ncxPath.isEmpty() && readNcx(sources.ncxPath))
        return OpenResult::Opened;
    if (!sources.navPath.isEmpty() && readNavDocument(sources.navPath))
        return OpenResult::Opened;
    if (sources.ncxPath.isEmpty() && !sources.hasSpine)
        return OpenResult::UnknownFormat;
    buildTreeFromSpine();
    return OpenResult::Opened;
}

void Book::readMetadata(const QDomNodeList& top) {
    // Only the title is trimmed, so a blank title stays empty and is skipped as a caption. The
    // other fields are kept as written.
    m_title = trimBlanks(metadataText(top, QStringLiteral("dc:title")));
    m_creator = metadataText(top, QStringLiteral("dc:creator"));
    m_language = metadataText(top, QStringLiteral("dc:language"));
    m_description = metadataText(top, QStringLiteral("dc:description"));
    m_publisher = metadataText(top, QStringLiteral("dc:publisher"));
    m_rights = metadataText(top, QStringLiteral("dc:rights"));
    m_identifier = metadataText(top, QStringLiteral("dc:identifier"));
    m_coverMeta = readCoverMeta(top);
}

QString Book::readCoverMeta(const QDomNodeList& top) const {
    // Takes the first plain or prefixed meta element whose name is exactly "cover"; an empty
    // string means the metadata has none.
    const QDomNodeList children = packageChild(top, QStringLiteral("metadata")).childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        const bool meta = node.nodeName() == QStringLiteral("meta") ||
                          isPrefixedElement(node, QStringLiteral("meta"), OpfNamespace);
        if (meta && attributeText(node, QStringLiteral("name")) == QStringLiteral("cover"))
            return attributeText(node, QStringLiteral("content")).trimmed();
    }
    return {};
}

QString Book::readUniqueIdentifier(const QDomNodeList& top) const {
    // The package's unique-identifier attribute names the id of one identifier element. That
    // element is used only when it has exactly one child node; otherwise the first dc:identifier
    // from readMetadata is used.
    const QString id = attributeText(packageNode(top, {QStringLiteral("package")}),
                                     QStringLiteral("unique-identifier"));
    const QDomNode metadata = packageChild(top, QStringLiteral("metadata"));
    const QDomNodeList children = metadata.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        if (!id.isEmpty() && node.localName() == QStringLiteral("identifier") &&
            attributeText(node, QStringLiteral("id")) == id && node.childNodes().count() == 1)
            return node.firstChild().nodeValue().trimmed();
    }
    return m_identifier.trimmed();
}

void Book::readGuide(const QDomNodeList& top) {
    const QDomNode guide = packageChild(top, QStringLiteral("guide"));
    if (guide.isNull())
        return;
    const QDomNodeList children = guide.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode ref = children.item(i);
        const bool reference = ref.nodeName() == QStringLiteral("reference") ||
                               isPrefixedElement(ref, QStringLiteral("reference"), OpfNamespace);
        // The type is compared without regard to ASCII case, so "Cover" also counts. A reference
        // of any other type is skipped.
        if (!reference || !Ascii::equalsIgnoreCase(attributeText(ref, QStringLiteral("type")),
                                                   QStringLiteral("cover")))
            continue;
        BookEntry entry;
        entry.kind = BookEntry::Kind::GuideCover;
        entry.caption = attributeText(ref, QStringLiteral("title"));
        // Hrefs are lower-cased so that they match case-insensitive entry lookups and the
        // lower-cased fragments in addNavTarget.
        entry.href = Ascii::lower(attributeText(ref, QStringLiteral("href")));
        entry.filename = m_docRoot + entry.href;
        entry.order = QStringLiteral("0");
        entry.id = attributeText(ref, QStringLiteral("id")) + QStringLiteral("cover");
        // The index registered is the one that appendEntry is about to give this entry, since it
        // equals the current size of m_entries.
        m_entryIndex.add(int(m_entries.size()), entry, false);
        const BookEntry* added = appendEntry(std::move(entry));
        // Each cover goes at the front of the tree's roots, ahead of anything the tables of
        // contents add later.
        m_toc.insertFirstRoot(added->caption, added);
    }
}

OpenResult Book::readManifest(const QDomNodeList& top, QString& ncxPath, QString& navPath) {
    const QDomNode manifest = packageChild(top, QStringLiteral("manifest"));
    if (manifest.isNull())
        return OpenResult::UnknownFormat;
    // A missing manifest makes the whole book UnknownFormat, while an empty one opens with no
    // entries.
    const QDomNodeList children = manifest.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode item = children.item(i);
        if (!Ascii::equalsIgnoreCase(item.nodeName(), QStringLiteral("item")) &&
            !isPrefixedElement(item, QStringLiteral("item"), OpfNamespace))
            continue;
        BookEntry entry;
        entry.id = attributeText(item, QStringLiteral("id"));
        entry.caption = entry.id;
        entry.href = Ascii::lower(attributeText(item, QStringLiteral("href")));
        entry.filename = m_docRoot + entry.href;
        // The order is the item's position among all manifest children, text nodes included, so
        // numbers can skip but still follow document order.
        entry.order = QString::number(i);
        // The entry is registered with only its id, caption, href, filename and order set; the
        // media type, fallback and properties are filled in afterwards.
        m_entryIndex.add(int(m_entries.size()), entry, true);
        entry.mediaType = attributeText(item, QStringLiteral("media-type"));
        entry.fallback = attributeText(item, QStringLiteral("fallback"));
        entry.properties = attributeText(item, QStringLiteral("properties"));
        if (m_coverImageEntry < 0 && hasToken(entry.properties, QStringLiteral("cover-image")))
            m_coverImageEntry = int(m_entries.size());
        const BookEntry* added = appendEntry(std::move(entry));
        if (ncxPath.isEmpty() && added->mediaType == NcxMediaType)
            ncxPath = attributeText(item, QStringLiteral("href"));
        if (navPath.isEmpty() && hasToken(added->properties, QStringLiteral("nav")))
            navPath = attributeText(item, QStringLiteral("href"));
    }
    return OpenResult::Opened;
}

void Book::readSpineOrder(const QDomNodeList& top) {
    const QDomNode spine = packageChild(top, QStringLiteral("spine"));
    // A book with no spine gives a null node with no children, so the spine list stays empty.
    const QDomNodeList children = spine.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode itemref = children.item(i);
        const QString idref = attributeText(itemref, QStringLiteral("idref"));
        if (idref.isEmpty())
            continue;
        // An itemref is linear unless its linear attribute, trimmed and compared without regard to
        // ASCII case, is "no".
        const bool linear = !Ascii::equalsIgnoreCase(
            attributeText(itemref, QStringLiteral("linear")).trimmed(), QStringLiteral("no"));
        m_spine.push_back({idref, linear});
    }
}

bool Book::readNcx(const QString& ncxPath) {
    // A table of contents that is not there gives no entry: the next source gives them.
    const QString name = storedFileName(*this, m_docRoot + ncxPath);
    if (name.isEmpty())
        return false;
    const QDomDocument ncxDoc = loadDocument(name);
    const QDomNode ncx =
        findNodeByNameAndNamespace(ncxDoc.childNodes(), QStringLiteral("ncx"), NcxNamespace);
    if (ncx.isNull())
        return false;
    const QDomNodeList children = ncx.childNodes();
    const QDomNode docTitle =
        findNodePath(children, {QStringLiteral("docTitle"), QStringLiteral("text")});
    if (!docTitle.isNull() && m_title.isEmpty())
        setCaptionFrom(nodeText(docTitle));
    const QDomNode navMap = findNodePath(children, {QStringLiteral("navMap")});
    if (navMap.isNull())
        return false;
    const size_t before = m_toc.roots().size();
    addNavPoints(nullptr, navMap, folderOf(name));
    // Success means at least one new root was added. A navMap whose points all fail to match lets
    // buildToc try the next source.
    return m_toc.roots().size() > before;
}

void Book::buildTreeFromSpine() {
    const auto& documents = m_readingOrder.documents();
    // Guide cover documents at the start of the reading order already sit at the front of the
    // tree, so they are skipped here.
    for (size_t i = size_t(m_readingOrder.guideDocuments()); i < documents.size(); ++i) {
        const BookEntry* entry = documents[i];
        QString caption;
        try {
            caption = documentTitle(m_archive->extractStart(entry->filename, TitleBytes));
        } catch (const Error&) {
            // An entry that cannot be read is captioned with its name.
        }
        if (caption.isEmpty()) {
            const QString stored = storedFileName(*this, entry->filename);
            // Falls back to the stored name after its last slash: "OEBPS/Text/ch01.xhtml" gives
            // "ch01.xhtml".
            caption = stored.mid(stored.lastIndexOf(u'/') + 1);
        }
        m_toc.append(nullptr, caption, entry);
    }
}

void Book::addNavPoints(TocNode* parent, const QDomNode& element, const QString& folder) {
    const QDomNodeList children = element.childNodes();
    const int n = children.count();
    // The position passed on is the child's index among all children of its parent, text nodes
    // included.
    for (int i = 0; i < n; ++i) {
        const QDomNode point = children.item(i);
        if (point.nodeName() != QStringLiteral("navPoint"))
            continue;
        const QDomNode content = findChildNode(point.childNodes(), QStringLiteral("content"));
        if (content.isNull())
            continue;
        const QString src = attributeText(content, QStringLiteral("src"));
        // The label is only looked up when a matching entry calls for it, so points that match
        // nothing cost no label search.
        const auto label = [&point]() -> std::optional<QString> {
            const QDomNode text = findNodePath(
                point.childNodes(), {QStringLiteral("navLabel"), QStringLiteral("text")});
            if (text.isNull())
                return std::nullopt;
            return nodeText(text);
        };
        if (TocNode* added = addNavTarget(parent, folder, src, i, label))
            addNavPoints(added, point, folder);
    }
}

TocNode* Book::addNavTarget(TocNode* parent, const QString& folder, const QString& link,
                            int position, const std::function<std::optional<QString>()>& label) {
    const QString target = linkTarget(folder, link);
    if (target.isEmpty())
        return nullptr;
    const qsizetype hash = link.indexOf(u'#');
    // The fragment is lower-cased like the stored hrefs, so "ch1.xhtml#Sec2" matches an anchor
    // stored as "sec2".
    const QString fragment = hash < 0 ? QString() : Ascii::lower(link.mid(hash + 1));
    // The first cover or manifest entry that fits decides, as in list order. Anchor entries
    // never would: the entry of their document comes before them and fits the same links.
    for (const int k : m_entryIndex.byFile(pathKey(target))) {
        BookEntry* entry = m_entries[size_t(k)].get();
        const qsizetype own = entry->href.indexOf(u'#');
        const QString ownFragment = own < 0 ? QString() : entry->href.mid(own + 1);
        // An exact match reuses the entry and replaces its caption with the label when there is
        // one. Both sides must lack a fragment, or both must carry the same one.
        if ((hash < 0) == (own < 0) && fragment == ownFragment) {
            if (const auto text = label())
                entry->caption = *text;
            return m_toc.append(parent, entry->caption, entry);
        }
        // A fragment link to a whole-document entry makes a new Anchor entry. This entry is
        // appended to m_entries but not registered in m_entryIndex.
        if (hash >= 0 && own < 0) {
            BookEntry anchor;
            anchor.kind = BookEntry::Kind::Anchor;
            anchor.id = entry->id;
            anchor.filename = entry->filename;
            anchor.href = entry->href + u'#' + fragment;
            anchor.anchor = fragment;
            // The anchor sorts just after its document: entry order "3" and position 2 give "3.2".
            anchor.order = entry->order + u'.' + QString::number(position);
            anchor.caption = label().value_or(entry->caption);
            const BookEntry* made = appendEntry(std::move(anchor));
            return m_toc.append(parent, made->caption, made);
        }
    }
    return nullptr;
}
