#include "book/Book.h"

#include "book/BookPaths.h"
#include "book/DocumentText.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QBuffer>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

const QString NcxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString NcxMediaType = QStringLiteral("application/x-dtbncx+xml");

const QString OpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
const QString ContainerName = QStringLiteral("META-INF/container.xml");

/// Enough of a document's start to hold its title.
constexpr qint64 TitleBytes = 64 * 1024;

/// Follows `path` from the package document's top level. Steps written without a prefix also
/// find elements that the book wrote with one in the package namespace ("opf:manifest").
QDomNode packageNode(const QDomNodeList& top, const QStringList& path) {
    QDomNode current;
    QDomNodeList nodes = top;
    for (const QString& step : path) {
        current = step.contains(u':') ? FindChildNode(nodes, step)
                                      : FindChildNodeOrPrefixed(nodes, step, OpfNamespace);
        if (current.isNull())
            return {};
        nodes = current.childNodes();
    }
    return current;
}

QDomNode packageChild(const QDomNodeList& top, const QString& element) {
    return packageNode(top, {QStringLiteral("package"), element});
}

QString metadataText(const QDomNodeList& top, const QString& element) {
    const QDomNode node =
        packageNode(top, {QStringLiteral("package"), QStringLiteral("metadata"), element});
    return node.isNull() ? QString() : NodeText(node);
}

} // namespace

QString TrimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void RequireReadablePages(const Book& book) {
    if (book.FReadingOrder.documents().empty())
        throw EError(Book::NoReadablePagesMessage);
}

Book::Book() = default;

Book::~Book() {
    // Tree nodes point at entries: they go first.
    FToc.clear();
    ClearEntries();
}

bool Book::BookIsOpen() const {
    return FEpub && !FEpub->fileName().isEmpty();
}

void Book::ClearEntries() {
    FItems.clear();
}

void Book::SetBookCaption(const QString& text) {
    if (!TrimBlanks(text).isEmpty())
        FCaption = text + QStringLiteral(" - ") + AppTitle;
}

int Book::indexOf(const THRef* entry) const {
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].get() == entry)
            return int(i);
    }
    return -1;
}

void Book::replaceWith(Book&& opened) {
    const quint64 generation = std::max(FGeneration, opened.FGeneration) + 1;
    // Tree nodes point at entries: they go first.
    FToc.clear();
    ClearEntries();
    *this = std::move(opened);
    FGeneration = generation;
}

QString Book::missingDocumentsMessage() const {
    const size_t missing = FReadingOrder.missing().size();
    if (missing == 0)
        return {};
    const size_t total = missing + FReadingOrder.documents().size();
    if (missing == 1)
        return QStringLiteral("1 of %1 documents of this book is missing; it is left out.")
            .arg(total);
    return QStringLiteral("%1 of %2 documents of this book are missing; they are left out.")
        .arg(missing)
        .arg(total);
}

QString Book::mediaTypeOf(const QString& name) const {
    const int index = FEntryIndex.manifestByFile(PathKey(name));
    const int manifestIndex = index - FCoverCount;
    if (index < 0 || manifestIndex < 0 || size_t(manifestIndex) >= FMediaTypes.size())
        return {};
    return FMediaTypes[size_t(manifestIndex)];
}

THRef* Book::appendEntry(THRef entry) {
    FItems.push_back(std::make_unique<THRef>(std::move(entry)));
    return FItems.back().get();
}

void Book::resetForOpen() {
    ++FGeneration;
    FToc.clear();
    ClearEntries();
    FDocRoot.clear();
    FFindString.clear();
    FCurrBook.clear();
    FCurrPage = 0;
    FPages.clear();
    FPageCount = 0;
    FSpine.clear();
    FSpineLinear.clear();
    FRendition.clear();
    FUniqueIdentifier.clear();
    FEncryption.clear();
    FCoverCount = 0;
    FManifestCount = 0;
    FMediaTypes.clear();
    FFallbacks.clear();
    FCoverImageItem = -1;
    FCoverMeta.clear();
    FEntryIndex.clear();
    FReadingOrder.clear();
    FUnknownFormatMessage.clear();
    FXmlMemory = 0;
    // The previous book's metadata would otherwise show for a book whose open fails early.
    FMetaTitle.clear();
    FMetaCreator.clear();
    FMetaLang.clear();
    FMetaDesc.clear();
    FMetaPublisher.clear();
    FMetaRights.clear();
    FMetaIdent.clear();
    FEpub.reset();
}

QDomDocument Book::loadDocument(const QString& name) {
    QByteArray data;
    QBuffer stream(&data);
    stream.open(QIODevice::WriteOnly);
    XmlLimits limits = XmlLimits::bookFile();
    FEpub->extractToStream(name, stream, limits.maxBytes);
    stream.close();
    // The documents of an open are held together: they share one memory limit.
    limits.memoryHeld = FXmlMemory;
    qint64 memory = 0;
    QDomDocument doc = LoadXmlDocument(data, name, limits, &memory);
    FXmlMemory += memory;
    return doc;
}

OpenResult Book::unknownFormat(const QString& message) {
    FUnknownFormatMessage = message;
    return OpenResult::UnknownFormat;
}

OpenResult Book::OpenBook(const QString& path) {
    resetForOpen();
    SetBookCaption(QFileInfo(path).fileName());

    FEpub = std::make_unique<ArchiveReader>();
    FEpub->setFileName(path);

    if (!FEpub->contains(ContainerName))
        throw EArchiveError(
            QStringLiteral("Cannot open \"%1\": it is not an EPUB book, as it has no %2")
                .arg(path, ContainerName));
    const QString packageName = readContainer();
    if (packageName.isEmpty())
        return unknownFormat(
            QStringLiteral("The container document \"%1\" names no package document.")
                .arg(ContainerName));
    if (!FEpub->contains(packageName))
        throw EArchiveError(
            QStringLiteral("The package document \"%1\" that %2 names is missing from the book")
                .arg(packageName, ContainerName));

    TocSources sources;
    if (readPackage(packageName, sources) == OpenResult::UnknownFormat)
        return unknownFormat(QStringLiteral("%1 The package document \"%2\" has no manifest.")
                                 .arg(UnknownFormatMessage, packageName));
    FReadingOrder.build(*this);
    FRendition.assign(FReadingOrder);
    if (buildToc(sources) == OpenResult::UnknownFormat)
        return unknownFormat(
            QStringLiteral("%1 The package document \"%2\" has neither a spine nor an NCX "
                           "table of contents.")
                .arg(UnknownFormatMessage, packageName));

    FCurrBook = path;
    return OpenResult::Opened;
}

QString Book::readContainer() {
    const QDomDocument container = loadDocument(ContainerName);
    const QDomNode rootfile = FindNodePath(
        container.childNodes(),
        {QStringLiteral("container"), QStringLiteral("rootfiles"), QStringLiteral("rootfile")});
    if (rootfile.isNull())
        return {};
    const QString packageName = AttributeText(rootfile, QStringLiteral("full-path"));
    FDocRoot = packageName.left(packageName.lastIndexOf(u'/') + 1);
    return packageName;
}

OpenResult Book::readPackage(const QString& packageName, TocSources& sources) {
    // The package document's tree is freed when this returns, before the table of contents is
    // read: a big book's two trees would otherwise be held at once.
    const QDomDocument package = loadDocument(packageName);
    const QDomNodeList top = package.childNodes();
    const QDomNode topTitle =
        FindNodeByNameAndNamespace(top, QStringLiteral("title"), QStringLiteral("dc"));
    if (!topTitle.isNull())
        SetBookCaption(NodeText(topTitle));
    readMetadata(top);
    SetBookCaption(FMetaTitle);
    FUniqueIdentifier = uniqueIdentifier(top);
    FEncryption.read(*FEpub, FUniqueIdentifier, FXmlMemory);
    readGuide(top);
    FCoverCount = int(FItems.size());
    if (readManifest(top, sources.ncxPath, sources.navPath) == OpenResult::UnknownFormat)
        return OpenResult::UnknownFormat;
    FManifestCount = int(FItems.size()) - FCoverCount;
    readSpineOrder(top);
    FRendition.read(packageChild(top, QStringLiteral("metadata")),
                    packageChild(top, QStringLiteral("spine")));
    sources.hasSpine = !packageChild(top, QStringLiteral("spine")).isNull();
    return OpenResult::Opened;
}

OpenResult Book::buildToc(const TocSources& sources) {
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
    FMetaTitle = TrimBlanks(metadataText(top, QStringLiteral("dc:title")));
    FMetaCreator = metadataText(top, QStringLiteral("dc:creator"));
    FMetaLang = metadataText(top, QStringLiteral("dc:language"));
    FMetaDesc = metadataText(top, QStringLiteral("dc:description"));
    FMetaPublisher = metadataText(top, QStringLiteral("dc:publisher"));
    FMetaRights = metadataText(top, QStringLiteral("dc:rights"));
    FMetaIdent = metadataText(top, QStringLiteral("dc:identifier"));
    FCoverMeta = coverMeta(top);
}

QString Book::coverMeta(const QDomNodeList& top) const {
    const QDomNodeList children = packageChild(top, QStringLiteral("metadata")).childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        const bool meta = node.nodeName() == QStringLiteral("meta") ||
                          IsPrefixedElement(node, QStringLiteral("meta"), OpfNamespace);
        if (meta && AttributeText(node, QStringLiteral("name")) == QStringLiteral("cover"))
            return AttributeText(node, QStringLiteral("content")).trimmed();
    }
    return {};
}

QString Book::uniqueIdentifier(const QDomNodeList& top) const {
    const QString id = AttributeText(packageNode(top, {QStringLiteral("package")}),
                                     QStringLiteral("unique-identifier"));
    const QDomNode metadata = packageChild(top, QStringLiteral("metadata"));
    const QDomNodeList children = metadata.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode node = children.item(i);
        if (!id.isEmpty() && node.localName() == QStringLiteral("identifier") &&
            AttributeText(node, QStringLiteral("id")) == id && node.childNodes().count() == 1)
            return node.firstChild().nodeValue().trimmed();
    }
    return FMetaIdent.trimmed();
}

void Book::readGuide(const QDomNodeList& top) {
    const QDomNode guide = packageChild(top, QStringLiteral("guide"));
    if (guide.isNull())
        return;
    const QDomNodeList children = guide.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode ref = children.item(i);
        const bool reference = ref.nodeName() == QStringLiteral("reference") ||
                               IsPrefixedElement(ref, QStringLiteral("reference"), OpfNamespace);
        if (!reference || !Ascii::equalsIgnoreCase(AttributeText(ref, QStringLiteral("type")),
                                                   QStringLiteral("cover")))
            continue;
        THRef entry;
        entry.caption = AttributeText(ref, QStringLiteral("title"));
        entry.href = Ascii::lower(AttributeText(ref, QStringLiteral("href")));
        entry.filename = FDocRoot + entry.href;
        entry.order = QStringLiteral("0");
        entry.id = AttributeText(ref, QStringLiteral("id")) + QStringLiteral("cover");
        FEntryIndex.add(int(FItems.size()), entry, false);
        THRef* added = appendEntry(std::move(entry));
        FToc.insertFirstRoot(added->caption, added);
    }
}

OpenResult Book::readManifest(const QDomNodeList& top, QString& ncxPath, QString& navPath) {
    const QDomNode manifest = packageChild(top, QStringLiteral("manifest"));
    if (manifest.isNull())
        return OpenResult::UnknownFormat;
    const QDomNodeList children = manifest.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode item = children.item(i);
        if (!Ascii::equalsIgnoreCase(item.nodeName(), QStringLiteral("item")) &&
            !IsPrefixedElement(item, QStringLiteral("item"), OpfNamespace))
            continue;
        THRef entry;
        entry.id = AttributeText(item, QStringLiteral("id"));
        entry.caption = entry.id;
        entry.href = Ascii::lower(AttributeText(item, QStringLiteral("href")));
        entry.filename = FDocRoot + entry.href;
        entry.order = QString::number(i);
        FEntryIndex.add(int(FItems.size()), entry, true);
        const QString properties = AttributeText(item, QStringLiteral("properties"));
        if (FCoverImageItem < 0 && HasToken(properties, QStringLiteral("cover-image")))
            FCoverImageItem = int(FItems.size());
        appendEntry(std::move(entry));
        FMediaTypes.push_back(AttributeText(item, QStringLiteral("media-type")));
        FFallbacks.push_back(AttributeText(item, QStringLiteral("fallback")));
        if (ncxPath.isEmpty() && HasAttribute(item, QStringLiteral("media-type")) &&
            AttributeText(item, QStringLiteral("media-type")) == NcxMediaType)
            ncxPath = AttributeText(item, QStringLiteral("href"));
        if (navPath.isEmpty() && HasToken(properties, QStringLiteral("nav")))
            navPath = AttributeText(item, QStringLiteral("href"));
    }
    return OpenResult::Opened;
}

void Book::readSpineOrder(const QDomNodeList& top) {
    const QDomNode spine = packageChild(top, QStringLiteral("spine"));
    const QDomNodeList children = spine.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode itemref = children.item(i);
        const QString idref = AttributeText(itemref, QStringLiteral("idref"));
        if (idref.isEmpty())
            continue;
        FSpine << idref;
        FSpineLinear.push_back(!Ascii::equalsIgnoreCase(
            AttributeText(itemref, QStringLiteral("linear")).trimmed(), QStringLiteral("no")));
    }
}

bool Book::readNcx(const QString& ncxPath) {
    // A table of contents that is not there gives no entry: the next source gives them.
    const QString name = StoredFileName(*this, FDocRoot + ncxPath);
    if (name.isEmpty())
        return false;
    const QDomDocument ncxDoc = loadDocument(name);
    const QDomNode ncx =
        FindNodeByNameAndNamespace(ncxDoc.childNodes(), QStringLiteral("ncx"), NcxNamespace);
    if (ncx.isNull())
        return false;
    const QDomNodeList children = ncx.childNodes();
    const QDomNode docTitle =
        FindNodePath(children, {QStringLiteral("docTitle"), QStringLiteral("text")});
    if (!docTitle.isNull() && FMetaTitle.isEmpty())
        SetBookCaption(NodeText(docTitle));
    const QDomNode navMap = FindNodePath(children, {QStringLiteral("navMap")});
    if (navMap.isNull())
        return false;
    const size_t before = FToc.roots().size();
    AddNavPoints(nullptr, navMap, FolderOf(name));
    return FToc.roots().size() > before;
}

void Book::buildTreeFromSpine() {
    const auto& documents = FReadingOrder.documents();
    for (size_t i = size_t(FReadingOrder.guideDocuments()); i < documents.size(); ++i) {
        THRef* entry = documents[i];
        QString caption;
        try {
            caption = DocumentTitle(FEpub->extractStart(entry->filename, TitleBytes));
        } catch (const EError&) {
            // An entry that cannot be read is captioned with its name.
        }
        if (caption.isEmpty()) {
            const QString stored = StoredFileName(*this, entry->filename);
            caption = stored.mid(stored.lastIndexOf(u'/') + 1);
        }
        FToc.append(nullptr, caption, entry);
    }
}

void Book::AddNavPoints(TocNode* parent, const QDomNode& element, const QString& folder) {
    const QDomNodeList children = element.childNodes();
    const int n = children.count();
    for (int i = 0; i < n; ++i) {
        const QDomNode point = children.item(i);
        if (point.nodeName() != QStringLiteral("navPoint"))
            continue;
        const QDomNode content = FindChildNode(point.childNodes(), QStringLiteral("content"));
        if (content.isNull())
            continue;
        const QString src = AttributeText(content, QStringLiteral("src"));
        const auto label = [&point]() -> std::optional<QString> {
            const QDomNode text = FindNodePath(
                point.childNodes(), {QStringLiteral("navLabel"), QStringLiteral("text")});
            if (text.isNull())
                return std::nullopt;
            return NodeText(text);
        };
        if (TocNode* added = addNavTarget(parent, folder, src, i, label))
            AddNavPoints(added, point, folder);
    }
}

TocNode* Book::addNavTarget(TocNode* parent, const QString& folder, const QString& link,
                            int position, const std::function<std::optional<QString>()>& label) {
    const QString target = LinkTarget(folder, link);
    if (target.isEmpty())
        return nullptr;
    const qsizetype hash = link.indexOf(u'#');
    const QString fragment = hash < 0 ? QString() : Ascii::lower(link.mid(hash + 1));
    // The first cover or manifest entry that fits decides, as in list order. Anchor entries
    // never would: the entry of their document comes before them and fits the same links.
    for (const int k : FEntryIndex.byFile(PathKey(target))) {
        THRef* entry = FItems[size_t(k)].get();
        const qsizetype own = entry->href.indexOf(u'#');
        const QString ownFragment = own < 0 ? QString() : entry->href.mid(own + 1);
        if ((hash < 0) == (own < 0) && fragment == ownFragment) {
            if (const auto text = label())
                entry->caption = *text;
            return FToc.append(parent, entry->caption, entry);
        }
        if (hash >= 0 && own < 0) {
            THRef anchor;
            anchor.id = entry->id;
            anchor.filename = entry->filename;
            anchor.href = entry->href + u'#' + fragment;
            anchor.anchor = fragment;
            anchor.order = entry->order + u'.' + QString::number(position);
            anchor.caption = label().value_or(entry->caption);
            THRef* made = appendEntry(std::move(anchor));
            return FToc.append(parent, made->caption, made);
        }
    }
    return nullptr;
}
