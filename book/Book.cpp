#include "book/Book.h"

#include "book/XmlPath.h"
#include "util/Ascii.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

const QString NcxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
const QString NcxMediaType = QStringLiteral("application/x-dtbncx+xml");

QStringList packagePath(const QString& element) {
    return {QStringLiteral("package"), element};
}

QStringList metadataPath(const QString& element) {
    return {QStringLiteral("package"), QStringLiteral("metadata"), element};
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
    FToc.clear();
    ClearEntries();
    FDocRoot.clear();
    FFindString.clear();
    FCurrBook.clear();
    FCurrPage = 0;
    FPages.clear();
    FPageCount = 0;
    FSpine.clear();
    FCoverCount = 0;
    FManifestCount = 0;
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
    FEpub->extractToStream(name, stream);
    stream.close();
    return LoadXmlDocument(data, name);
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
    readGuide(top);
    FCoverCount = int(FItems.size());

    QString ncxPath;
    if (readManifest(top, ncxPath) == OpenResult::UnknownFormat)
        return OpenResult::UnknownFormat;
    FManifestCount = int(FItems.size()) - FCoverCount;
    readSpineOrder(top);
    if (!ncxPath.isEmpty())
        readNcx(ncxPath);
    else if (buildTreeFromSpine(top) == OpenResult::UnknownFormat)
        return OpenResult::UnknownFormat;

    FCurrBook = path;
    return OpenResult::Opened;
}

void Book::readMetadata(const QDomNodeList& top) {
    FMetaTitle = TrimBlanks(GetNodePathText(top, metadataPath(QStringLiteral("dc:title"))));
    FMetaCreator = GetNodePathText(top, metadataPath(QStringLiteral("dc:creator")));
    FMetaLang = GetNodePathText(top, metadataPath(QStringLiteral("dc:language")));
    FMetaDesc = GetNodePathText(top, metadataPath(QStringLiteral("dc:description")));
    FMetaPublisher = GetNodePathText(top, metadataPath(QStringLiteral("dc:publisher")));
    FMetaRights = GetNodePathText(top, metadataPath(QStringLiteral("dc:rights")));
    FMetaIdent = GetNodePathText(top, metadataPath(QStringLiteral("dc:identifier")));
}

void Book::readGuide(const QDomNodeList& top) {
    const QDomNode guide = FindNodePath(top, packagePath(QStringLiteral("guide")));
    if (guide.isNull())
        return;
    const QDomNodeList children = guide.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode ref = children.item(i);
        if (ref.nodeName() != QStringLiteral("reference") ||
            !Ascii::equalsIgnoreCase(AttributeText(ref, QStringLiteral("type")),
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

OpenResult Book::readManifest(const QDomNodeList& top, QString& ncxPath) {
    const QDomNode manifest = FindNodePath(top, packagePath(QStringLiteral("manifest")));
    if (manifest.isNull())
        return OpenResult::UnknownFormat;
    const QDomNodeList children = manifest.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode item = children.item(i);
        if (!Ascii::equalsIgnoreCase(item.nodeName(), QStringLiteral("item")))
            continue;
        THRef entry;
        entry.id = AttributeText(item, QStringLiteral("id"));
        entry.caption = entry.id;
        entry.href = Ascii::lower(AttributeText(item, QStringLiteral("href")));
        entry.filename = FDocRoot + entry.href;
        entry.order = QString::number(i);
        appendEntry(std::move(entry));
        if (ncxPath.isEmpty() && HasAttribute(item, QStringLiteral("media-type")) &&
            AttributeText(item, QStringLiteral("media-type")) == NcxMediaType)
            ncxPath = AttributeText(item, QStringLiteral("href"));
    }
    return OpenResult::Opened;
}

void Book::readSpineOrder(const QDomNodeList& top) {
    const QDomNode spine = FindNodePath(top, packagePath(QStringLiteral("spine")));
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
    const QDomNode spine = FindNodePath(top, packagePath(QStringLiteral("spine")));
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
        const QStringList labelPath = {QStringLiteral("navLabel"), QStringLiteral("text")};

        TocNode* added = nullptr;
        const size_t last = FItems.size();
        for (size_t k = 0; k < last && !added; ++k) {
            THRef* entry = FItems[k].get();
            if (src == entry->href) {
                const QDomNode label = FindNodePath(point.childNodes(), labelPath);
                if (!label.isNull())
                    entry->caption = NodeText(label);
                added = FToc.append(parent, entry->caption, entry);
            } else if (src.startsWith(entry->href + u'#')) {
                THRef anchor;
                anchor.id = entry->id;
                anchor.filename = entry->filename;
                anchor.href = src;
                anchor.anchor = src.mid(entry->href.size() + 1);
                anchor.order = entry->order + u'.' + QString::number(i);
                const QDomNode label = FindNodePath(point.childNodes(), labelPath);
                anchor.caption = label.isNull() ? entry->caption : NodeText(label);
                THRef* made = appendEntry(std::move(anchor));
                added = FToc.append(parent, made->caption, made);
            }
        }
        if (added)
            AddNavPoints(added, point);
    }
}
