#include "book/Book.h"

#include "book/XmlPath.h"
#include "util/Ascii.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString NcxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString NcxMediaType = QStringLiteral("application/x-dtbncx+xml");

const QString OpfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");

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

bool hasToken(const QString& list, const QString& token) {
    return list.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .contains(token);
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
    FUniqueIdentifier.clear();
    FEncryption.clear();
    FCoverCount = 0;
    FManifestCount = 0;
    FMediaTypes.clear();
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

OpenResult Book::OpenBook(const QString& path) {
    resetForOpen();
    SetBookCaption(QFileInfo(path).fileName());

    FEpub = std::make_unique<ArchiveReader>();
    FEpub->setFileName(path);

    const QDomDocument container = loadDocument(QStringLiteral("META-INF/container.xml"));
    const QDomNode rootfile = FindNodePath(
        container.childNodes(),
        {QStringLiteral("container"), QStringLiteral("rootfiles"), QStringLiteral("rootfile")});
    QString packageName;
    if (!rootfile.isNull()) {
        packageName = AttributeText(rootfile, QStringLiteral("full-path"));
        FDocRoot = packageName.left(packageName.lastIndexOf(u'/') + 1);
    }
    if (packageName.isEmpty())
        return OpenResult::UnknownFormat;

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

    QString ncxPath;
    QString navPath;
    if (readManifest(top, ncxPath, navPath) == OpenResult::UnknownFormat)
        return OpenResult::UnknownFormat;
    FManifestCount = int(FItems.size()) - FCoverCount;
    readSpineOrder(top);
    if (!ncxPath.isEmpty()) {
        readNcx(ncxPath);
    } else if (navPath.isEmpty() || !readNavDocument(navPath)) {
        if (buildTreeFromSpine(top) == OpenResult::UnknownFormat)
            return OpenResult::UnknownFormat;
    }

    FCurrBook = path;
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
        appendEntry(std::move(entry));
        FMediaTypes.push_back(AttributeText(item, QStringLiteral("media-type")));
        if (ncxPath.isEmpty() && HasAttribute(item, QStringLiteral("media-type")) &&
            AttributeText(item, QStringLiteral("media-type")) == NcxMediaType)
            ncxPath = AttributeText(item, QStringLiteral("href"));
        if (navPath.isEmpty() &&
            hasToken(AttributeText(item, QStringLiteral("properties")), QStringLiteral("nav")))
            navPath = AttributeText(item, QStringLiteral("href"));
    }
    return OpenResult::Opened;
}

void Book::readSpineOrder(const QDomNodeList& top) {
    const QDomNode spine = packageChild(top, QStringLiteral("spine"));
    const QDomNodeList children = spine.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QString idref = AttributeText(children.item(i), QStringLiteral("idref"));
        if (!idref.isEmpty())
            FSpine << idref;
    }
}

void Book::readNcx(const QString& ncxPath) {
    const QDomDocument ncxDoc = loadDocument(FDocRoot + ncxPath);
    const QDomNode ncx =
        FindNodeByNameAndNamespace(ncxDoc.childNodes(), QStringLiteral("ncx"), NcxNamespace);
    if (ncx.isNull())
        return;
    const QDomNodeList children = ncx.childNodes();
    const QDomNode docTitle =
        FindNodePath(children, {QStringLiteral("docTitle"), QStringLiteral("text")});
    if (!docTitle.isNull() && FMetaTitle.isEmpty())
        SetBookCaption(NodeText(docTitle));
    const QDomNode navMap = FindNodePath(children, {QStringLiteral("navMap")});
    if (!navMap.isNull())
        AddNavPoints(nullptr, navMap);
}

OpenResult Book::buildTreeFromSpine(const QDomNodeList& top) {
    const QDomNode spine = packageChild(top, QStringLiteral("spine"));
    if (spine.isNull())
        return OpenResult::UnknownFormat;
    const QDomNodeList children = spine.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QString idref = AttributeText(children.item(i), QStringLiteral("idref"));
        if (idref.isEmpty())
            continue;
        for (const auto& entry : FItems) {
            if (Ascii::equalsIgnoreCase(entry->id, idref))
                FToc.append(nullptr, entry->caption, entry.get());
        }
    }
    return OpenResult::Opened;
}

void Book::AddNavPoints(TocNode* parent, const QDomNode& element) {
    const QDomNodeList children = element.childNodes();
    const int n = children.count();
    for (int i = 0; i < n; ++i) {
        const QDomNode point = children.item(i);
        if (point.nodeName() != QStringLiteral("navPoint"))
            continue;
        const QDomNode content = FindChildNode(point.childNodes(), QStringLiteral("content"));
        if (content.isNull())
            continue;
        const QString src = Ascii::lower(AttributeText(content, QStringLiteral("src")));
        const auto label = [&point]() -> std::optional<QString> {
            const QDomNode text = FindNodePath(
                point.childNodes(), {QStringLiteral("navLabel"), QStringLiteral("text")});
            if (text.isNull())
                return std::nullopt;
            return NodeText(text);
        };
        if (TocNode* added = addNavTarget(parent, src, i, label))
            AddNavPoints(added, point);
    }
}

TocNode* Book::addNavTarget(TocNode* parent, const QString& src, int position,
                            const std::function<std::optional<QString>()>& label) {
    // The first entry that fits decides; entries added by this search are not tried.
    const size_t last = FItems.size();
    for (size_t k = 0; k < last; ++k) {
        THRef* entry = FItems[k].get();
        if (src == entry->href) {
            if (const auto text = label())
                entry->caption = *text;
            return FToc.append(parent, entry->caption, entry);
        }
        if (src.startsWith(entry->href + u'#')) {
            THRef anchor;
            anchor.id = entry->id;
            anchor.filename = entry->filename;
            anchor.href = src;
            anchor.anchor = src.mid(entry->href.size() + 1);
            anchor.order = entry->order + u'.' + QString::number(position);
            anchor.caption = label().value_or(entry->caption);
            THRef* made = appendEntry(std::move(anchor));
            return FToc.append(parent, made->caption, made);
        }
    }
    return nullptr;
}
