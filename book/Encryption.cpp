#include "book/Encryption.h"

#include "book/ArchiveReader.h"
#include "book/XmlPath.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDomElement>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString IdpfAlgorithm = QStringLiteral("http://www.idpf.org/2008/embedding");
const QString AdobeAlgorithm = QStringLiteral("http://ns.adobe.com/pdf/enc#RC");
constexpr int IdpfLength = 1040;
constexpr int AdobeLength = 1024;

EntryEncryption kindOf(const QString& algorithm) {
    if (algorithm == IdpfAlgorithm)
        return EntryEncryption::IdpfFont;
    if (algorithm == AdobeAlgorithm)
        return EntryEncryption::AdobeFont;
    return EntryEncryption::Other;
}

QDomElement firstByLocalName(const QDomElement& parent, const QString& localName) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == localName)
            return e;
    }
    return {};
}

} // namespace

void BookEncryption::clear() {
    m_entries.clear();
    m_idpfKey.clear();
    m_adobeKey.clear();
}

void BookEncryption::read(ArchiveReader& archive, const QString& uniqueIdentifier,
                          qint64 memoryHeld) {
    clear();
    const QString name = QStringLiteral("META-INF/encryption.xml");
    XmlLimits limits = XmlLimits::bookFile();
    limits.memoryHeld = memoryHeld;
    QByteArray xml;
    QBuffer stream(&xml);
    stream.open(QIODevice::WriteOnly);
    QDomDocument doc;
    try {
        // When extraction or parsing throws EError, read returns with everything already cleared,
        // so every entry then reads as not encrypted; an empty buffer is treated the same way.
        archive.extractToStream(name, stream, limits.maxBytes);
        if (xml.isEmpty())
            return;
        doc = loadXmlDocument(xml, name, limits);
    } catch (const EError&) {
        return;
    }
    // The keys are derived only once encryption.xml was read; the SHA-1 key is always 20 bytes,
    // while the Adobe key is empty when the identifier holds no UUID.
    m_idpfKey = idpfKey(uniqueIdentifier);
    m_adobeKey = adobeKey(uniqueIdentifier);
    const QDomNodeList data = doc.elementsByTagNameNS(
        QStringLiteral("http://www.w3.org/2001/04/xmlenc#"), QStringLiteral("EncryptedData"));
    for (int i = 0; i < data.count(); ++i) {
        const QDomElement item = data.item(i).toElement();
        const QString algorithm = firstByLocalName(item, QStringLiteral("EncryptionMethod"))
                                      .attribute(QStringLiteral("Algorithm"));
        const QString uri = firstByLocalName(firstByLocalName(item, QStringLiteral("CipherData")),
                                             QStringLiteral("CipherReference"))
                                .attribute(QStringLiteral("URI"));
        // The URI is percent-decoded and lowered to match how of() looks names up; a URI listed
        // twice keeps the kind of its last entry, and items without a URI are skipped.
        if (!uri.isEmpty())
            m_entries.insert(Ascii::lower(QUrl::fromPercentEncoding(uri.toUtf8())),
                             kindOf(algorithm));
    }
}

EntryEncryption BookEncryption::of(const QString& name) const {
    return m_entries.value(Ascii::lower(name), EntryEncryption::None);
}

bool BookEncryption::hasProtectedEntries() const {
    for (const EntryEncryption kind : m_entries) {
        if (kind == EntryEncryption::Other)
            return true;
    }
    return false;
}

bool BookEncryption::deobfuscate(const QString& name, QByteArray& data) const {
    switch (of(name)) {
    case EntryEncryption::IdpfFont:
        applyKey(data, m_idpfKey, IdpfLength);
        return true;
    case EntryEncryption::AdobeFont:
        // Without a UUID identifier, the font is left as it is and false is returned.
        if (m_adobeKey.isEmpty())
            return false;
        applyKey(data, m_adobeKey, AdobeLength);
        return true;
    default:
        return false;
    }
}

QByteArray BookEncryption::idpfKey(const QString& uniqueIdentifier) {
    QString id = uniqueIdentifier;
    // Removes space, tab, carriage return and line feed anywhere in the identifier, not only at
    // its ends.
    id.remove(QRegularExpression(QStringLiteral("[\\x{20}\\x{09}\\x{0D}\\x{0A}]")));
    return QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
}

QByteArray BookEncryption::adobeKey(const QString& uniqueIdentifier) {
    QString hex = uniqueIdentifier.trimmed();
    // Example: "urn:uuid:0123abcd-…" loses its 9-character prefix and its dashes, leaving 32 hex
    // digits that become 16 bytes; anything else gives an empty key.
    if (hex.startsWith(QStringLiteral("urn:uuid:"), Qt::CaseInsensitive))
        hex = hex.mid(9);
    hex.remove(u'-');
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!hex32.match(hex).hasMatch())
        return {};
    return QByteArray::fromHex(hex.toLatin1());
}

void BookEncryption::applyKey(QByteArray& data, const QByteArray& key, int length) {
    if (key.isEmpty())
        return;
    // Only the first `length` bytes change, or fewer for short data; the key wraps, so with a
    // 20-byte key, byte 20 uses key byte 0.
    const int n = qMin<int>(length, int(data.size()));
    for (int i = 0; i < n; ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
}
