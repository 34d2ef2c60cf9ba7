#include "protocol/ContentResolver.h"

#include "book/Book.h"
#include "book/ScriptedDocument.h"
#include "book/XmlLimits.h"
#include "util/Ascii.h"

#include <QBuffer>
#include <QUrl>

namespace {

const QString LocalPrefix = QStringLiteral("//local/");
const QByteArray UnknownType = "application/octet-stream";
const QByteArray XhtmlType = "application/xhtml+xml";

const QByteArray HtmlType = "text/html";

// The URL after its scheme's colon: the same for every scheme the book is served under.
QString requestOf(const QString& url) {
    return url.mid(url.indexOf(u':') + 1);
}

/// A small page with a heading and one paragraph.
QByteArray notePage(const QString& title, const QString& text) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"UTF-8\"/>"
           "<title>" +
           title.toHtmlEscaped().toUtf8() + "</title></head><body><h3>" +
           title.toHtmlEscaped().toUtf8() + "</h3><p>" + text.toHtmlEscaped().toUtf8() +
           "</p></body></html>";
}

// `path` behind the package document's folder, with one trailing "/" removed.
QString entryPath(const QString& docRoot, const QString& path) {
    QString name = docRoot + path;
    if (name.endsWith(u'/'))
        name.chop(1);
    return name;
}

// Documents are served without their XML declaration. Spaces take its place: the length stays
// and no byte is moved.
void blankXmlDeclaration(QByteArray& data) {
    if (data.size() < 6 ||
        !Ascii::equalsIgnoreCase(QString::fromLatin1(data.left(6)), QStringLiteral("<?xml ")))
        return;
    for (qsizetype i = 0; i + 1 < data.size() && data[i] != '\0'; ++i) {
        if (data[i] == '?' && data[i + 1] == '>') {
            data.replace(0, i + 2, QByteArray(i + 2, ' '));
            return;
        }
    }
}

// The web engine reads these as XML, declared entities and all.
bool isXmlType(const QByteArray& type) {
    return type == "application/xml" || type == "text/xml" || type.endsWith("+xml");
}

} // namespace

ContentResolver::ContentResolver(const Book& book) : m_book(book) {}

std::optional<ServedContent> ContentResolver::content(const QString& url) const {
    const QString request = requestOf(url);
    if (isPlaceholderRequest(request))
        return ServedContent{PlaceholderPage, HtmlType};
    if (!request.startsWith(LocalPrefix))
        return std::nullopt;
    const QString entryName = entryNameFor(request);
    if (entryName.isEmpty())
        return std::nullopt;
    // A failure leaves the request to the engine's default handling and shows nothing.
    try {
        QByteArray type = contentTypeOf(entryName);
        QByteArray data = entryContent(entryName, type);
        return ServedContent{std::move(data), std::move(type)};
    } catch (...) {
        return std::nullopt;
    }
}

bool ContentResolver::serves(const QString& url) const {
    const QString request = requestOf(url);
    return isPlaceholderRequest(request) ||
           (request.startsWith(LocalPrefix) && !entryNameFor(request).isEmpty());
}

bool ContentResolver::isPlaceholderRequest(const QString& request) const {
    return !m_book.isOpen() || request == LocalPrefix ||
           Ascii::equalsIgnoreCase(request, QStringLiteral("blank"));
}

QByteArray ContentResolver::protectedPage() {
    return notePage(QStringLiteral("Protected book"), Book::ProtectedMessage);
}

QByteArray ContentResolver::madeByScriptsPage() {
    return notePage(QStringLiteral("Made by scripts"), Book::MadeByScriptsMessage);
}

QByteArray ContentResolver::refusedPage(const QString& reason) {
    return notePage(QStringLiteral("Document not shown"), reason);
}

qint64 ContentResolver::declaredSizeOf(const QString& url) const {
    const QString request = requestOf(url);
    if (!m_book.archive() || !request.startsWith(LocalPrefix))
        return -1;
    return m_book.archive()->entrySize(entryNameFor(request));
}

QString ContentResolver::entryNameFor(const QString& request) const {
    QString path = request.mid(LocalPrefix.size());
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0)
        path.truncate(hash);
    const QString name = entryPath(m_book.docRoot(), path);
    // The engine percent-encodes every URL it requests, so names with blanks or letters beyond
    // ASCII arrive encoded. A name that exists as written still wins.
    if (!path.contains(u'%') || !m_book.archive() || m_book.archive()->entrySize(name) >= 0)
        return name;
    const QString decoded = entryPath(m_book.docRoot(), QUrl::fromPercentEncoding(path.toUtf8()));
    return m_book.archive()->entrySize(decoded) >= 0 ? decoded : name;
}

QByteArray ContentResolver::entryContent(const QString& entryName, QByteArray& type) const {
    // Encrypted bytes would show as pages of garbage.
    if (m_book.encryption().of(entryName) == EntryEncryption::Other ||
        m_book.archive()->isEncrypted(entryName)) {
        type = XhtmlType;
        return protectedPage();
    }
    QByteArray data;
    {
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        m_book.archive()->extractToStream(entryName, out);
    }
    m_book.encryption().deobfuscate(entryName, data);
    // A document that would expand far beyond its size would hold the engine, and the reading
    // below, up for minutes.
    if (isXmlType(type)) {
        const QString refusal = xmlLimitRefusal(data, entryName, XmlLimits::contentDocument());
        if (!refusal.isEmpty()) {
            type = XhtmlType;
            return refusedPage(refusal);
        }
    }
    // The engine runs no scripts: a document of the reading order that only they fill would
    // show nothing and get no page at all.
    if (ReadingOrder::isDocumentType(QString::fromLatin1(type)) &&
        m_book.readingOrder().containsFile(entryName) && isMadeByScripts(data)) {
        type = XhtmlType;
        return madeByScriptsPage();
    }
    if (m_imageFitter)
        m_imageFitter(entryName, data);
    blankXmlDeclaration(data);
    return data;
}

QByteArray ContentResolver::contentTypeOf(const QString& entryName) const {
    const QByteArray byName = mimeTypeFor(entryName);
    if (byName != UnknownType)
        return byName;
    const QString listed = m_book.mediaTypeOf(entryName);
    const QString bare = Ascii::lower(listed.left(listed.indexOf(u';')).trimmed());
    return bare.isEmpty() ? byName : bare.toLatin1();
}

QByteArray ContentResolver::mimeTypeFor(const QString& entryName) {
    static const QList<std::pair<QString, QByteArray>> types = {
        {"xhtml", "application/xhtml+xml"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"webp", "image/webp"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ncx", "application/xml"},
        {"opf", "application/xml"},
        {"xml", "application/xml"},
        {"js", "text/javascript"},
    };
    const QString fileName = entryName.mid(entryName.lastIndexOf(u'/') + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString extension = fileName.mid(dot + 1);
        for (const auto& [known, type] : types) {
            if (Ascii::equalsIgnoreCase(extension, known))
                return type;
        }
    }
    return UnknownType;
}
