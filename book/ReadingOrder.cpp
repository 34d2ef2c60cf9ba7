#include "book/ReadingOrder.h"

#include "book/Book.h"
#include "book/BookPaths.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "util/Utils.h"

#include <QDir>
#include <QHash>
#include <QUrl>

namespace {

/// `mediaType` without parameters and blanks.
QString bareType(const QString& mediaType) {
    return mediaType.left(mediaType.indexOf(u';')).trimmed();
}

/// The media type of the entry at `index` of the entry list; empty for an entry that is not a
/// manifest item.
QString mediaTypeAt(const Book& book, int index) {
    return book.entries()[size_t(index)]->mediaType;
}

/// True when the manifest entry at `index` is an XHTML or HTML document. Its media type says
/// so; only an item that gives none is taken by the extension of its name.
bool isDocument(const Book& book, int index) {
    const QString type = mediaTypeAt(book, index);
    if (!type.trimmed().isEmpty())
        return ReadingOrder::isDocumentType(type);
    const QString href = book.entries()[size_t(index)]->href;
    const QString path = href.left(href.indexOf(u'#'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 &&
           equalsAnyIgnoreCase(path.mid(dot), {QStringLiteral(".xhtml"), QStringLiteral(".html"),
                                               QStringLiteral(".htm")});
}

/// True when the manifest entry at `index` may be a page of the spine: a document, or a
/// drawing or picture, as books that give whole pages as pictures have them.
bool isPage(const Book& book, int index) {
    return isDocument(book, index) ||
           equalsAnyIgnoreCase(bareType(mediaTypeAt(book, index)),
                               {QStringLiteral("image/svg+xml"), QStringLiteral("image/jpeg"),
                                QStringLiteral("image/png"), QStringLiteral("image/gif")});
}

/// The manifest entry that pages the spine item at `index`: the item itself when its type
/// makes it a page, else the first of its fallbacks that is one; -1 when none is.
int pageOfSpineItem(const Book& book, int index) {
    QSet<int> seen;
    while (index >= 0 && !seen.contains(index)) {
        if (isPage(book, index))
            return index;
        seen.insert(index);
        const QString fallback = book.entries()[size_t(index)]->fallback;
        index = fallback.isEmpty() ? -1 : book.entryIndex().manifestById(fallback);
    }
    return -1;
}

} // namespace

QString storedFileName(const Book& book, const QString& name) {
    if (!book.archive())
        return {};
    const QString stored = book.archive()->storedName(name);
    if (!stored.isEmpty())
        return stored;
    return book.archive()->storedName(QDir::cleanPath(QUrl::fromPercentEncoding(name.toUtf8())));
}

bool ReadingOrder::isDocumentType(const QString& mediaType) {
    return equalsAnyIgnoreCase(bareType(mediaType), {QStringLiteral("application/xhtml+xml"),
                                                     QStringLiteral("text/html")});
}

void ReadingOrder::clear() {
    m_documents.clear();
    m_missing.clear();
    m_spineItems.clear();
    m_guideDocuments = 0;
    m_urlKeys.clear();
    m_fileKeys.clear();
}

void ReadingOrder::build(const Book& book) {
    clear();
    std::vector<int> spine;
    std::vector<int> nonLinear;
    QSet<QString> inSpine;
    QHash<int, int> spineItemOf; // by the entry that pages it
    for (size_t i = 0; i < book.spine().size(); ++i) {
        const SpineItem& item = book.spine()[i];
        const int page = pageOfSpineItem(book, book.entryIndex().manifestById(item.idref));
        if (page < 0)
            continue;
        const QString key = EntryIndex::fileKey(*book.entries()[size_t(page)]);
        if (inSpine.contains(key))
            continue; // a document the spine names twice is read once, at its first place
        inSpine.insert(key);
        spineItemOf.insert(page, int(i));
        (item.linear ? spine : nonLinear).push_back(page);
    }
    std::vector<int> order;
    QSet<QString> taken;
    for (int i = 0; i < book.guideCoverCount(); ++i) {
        const QString key = EntryIndex::fileKey(*book.entries()[size_t(i)]);
        if (inSpine.contains(key) || taken.contains(key))
            continue;
        // The manifest's item tells whether the cover is a document; a cover the manifest
        // does not list is the guide's entry itself, taken by its name.
        const int listed = book.entryIndex().manifestByFile(key);
        const int document = listed >= 0 ? listed : i;
        if (isDocument(book, document)) {
            taken.insert(key);
            order.push_back(document);
        }
    }
    const size_t fromGuide = order.size();
    order.insert(order.end(), spine.begin(), spine.end());
    order.insert(order.end(), nonLinear.begin(), nonLinear.end());

    for (size_t i = 0; i < order.size(); ++i) {
        const BookEntry* entry = book.entries()[size_t(order[i])].get();
        if (storedFileName(book, entry->filename).isEmpty()) {
            m_missing.push_back(entry);
            continue;
        }
        if (i < fromGuide)
            ++m_guideDocuments;
        m_documents.push_back(entry);
        m_spineItems.push_back(i < fromGuide ? -1 : spineItemOf.value(order[i], -1));
        m_urlKeys.insert(documentKey(pageUrl(*entry)));
        m_fileKeys.insert(EntryIndex::fileKey(*entry));
    }
}

bool ReadingOrder::containsUrl(const QString& url) const {
    return m_urlKeys.contains(documentKey(url));
}

bool ReadingOrder::containsFile(const QString& name) const {
    return m_fileKeys.contains(pathKey(name));
}
