#include "viewer/PageCache.h"

#include "book/BookUrls.h"
#include "util/Ascii.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

constexpr quint32 Magic = 0x50475054; // "PGPT"
// Raise whenever the way pages are measured or stored changes: older files then never match.
// 6: a book opened while another was counted could be measured with that one's style sheets.
// 7: what goes on over several pages is no longer scaled down as if it were that wide, and only
// a table too wide for its column breaks the words of its cells anywhere.
// 8: a document with embedded content is counted once its objects have shown their fallback.
constexpr quint32 FormatVersion = 8;
constexpr qint64 WholeFileLimit = 16 * 1024 * 1024;
constexpr qint64 TailSize = 1024 * 1024;
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
constexpr quint32 MaxRows = 1000000;
constexpr int MaxHrefLength = 4096;
const QString FileSuffix = QStringLiteral(".pages");

QDataStream& prepared(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::BigEndian);
    return stream;
}

QByteArray sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

/// Reads the rows of a payload; nothing when it is cut short, too long or not for `key`.
std::optional<std::vector<PageInfo>> decodePayload(const QByteArray& payload,
                                                   const QByteArray& key) {
    QDataStream in(payload);
    prepared(in);
    QByteArray storedKey;
    quint32 count = 0;
    in >> storedKey >> count;
    if (in.status() != QDataStream::Ok || storedKey != key || count > MaxRows)
        return std::nullopt;
    std::vector<PageInfo> pages;
    pages.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PageInfo row;
        in >> row.page >> row.relPage >> row.docTop >> row.href >> row.textPlace;
        pages.push_back(std::move(row));
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return pages;
}

/// The payload of a cache file after its magic, version and checksum have been checked.
std::optional<QByteArray> checkedPayload(const QByteArray& file) {
    QDataStream in(file);
    prepared(in);
    quint32 magic = 0;
    quint32 version = 0;
    QByteArray payload;
    QByteArray checksum;
    in >> magic >> version >> payload >> checksum;
    if (in.status() != QDataStream::Ok || !in.atEnd() || magic != Magic ||
        version != FormatVersion || checksum != sha256(payload))
        return std::nullopt;
    return payload;
}

bool fingerprintFile(QFile& file, QCryptographicHash& hash) {
    const QFileInfo info(file);
    const qint64 size = info.size();
    hash.addData(QByteArray::number(size));
    if (size > WholeFileLimit) {
        hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
        if (!file.seek(size - TailSize))
            return false;
    }
    return hash.addData(&file);
}

/// The last use of a file is its modification time: a hit renews it.
void touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

} // namespace

PageCache::PageCache(QString folder, int maxFiles)
    : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)), m_maxFiles(maxFiles) {}

QString PageCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/pages");
}

QByteArray PageCache::bookFingerprint(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!fingerprintFile(file, hash))
        return {};
    return hash.result();
}

QByteArray PageCache::keyOf(const QByteArray& fingerprint, QSize viewSize, double zoom,
                            int textSize, const QByteArray& layout) {
    if (fingerprint.isEmpty())
        return {};
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    prepared(out) << FormatVersion << fingerprint << qint32(viewSize.width())
                  << qint32(viewSize.height()) << qint64(qRound64(zoom * 10000)) << qint32(textSize)
                  << layout;
    return sha256(data);
}

QString PageCache::fileOf(const QByteArray& key) const {
    return m_folder + QLatin1Char('/') + QString::fromLatin1(key.toHex()) + FileSuffix;
}

QByteArray PageCache::encode(const QByteArray& key, const std::vector<PageInfo>& pages) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        prepared(out) << key << quint32(pages.size());
        for (const PageInfo& row : pages)
            out << row.page << row.relPage << row.docTop << row.href << row.textPlace;
    }
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    prepared(out) << Magic << FormatVersion << payload << sha256(payload);
    return file;
}

bool PageCache::isWellFormed(const std::vector<PageInfo>& pages) {
    if (pages.size() > MaxRows)
        return false;
    QSet<QString> documents;
    qint64 pitch = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const PageInfo& row = pages[i];
        if (row.page != qint64(i) + 1 || !row.href.startsWith(BookUrlPrefix) ||
            row.href.size() > MaxHrefLength)
            return false;
        const bool sameDocument = i > 0 && pages[i - 1].href == row.href;
        if (!sameDocument) {
            // A new document: it starts at its top and must not have appeared before.
            if (row.relPage != 1 || row.docTop != 0 || row.textPlace > 0 || row.textPlace < -1 ||
                documents.contains(Ascii::lower(row.href)))
                return false;
            documents.insert(Ascii::lower(row.href));
            continue;
        }
        if (row.relPage != pages[i - 1].relPage + 1)
            return false;
        // The text's places are known for all pages of a document or for none, and grow.
        if ((row.textPlace < 0) != (pages[i - 1].textPlace < 0) ||
            row.textPlace < pages[i - 1].textPlace)
            return false;
        if (row.relPage == 2)
            pitch = row.docTop;
        if (pitch <= 0 || row.docTop != qint64(row.relPage - 1) * pitch)
            return false;
    }
    return true;
}

std::optional<std::vector<PageInfo>>
PageCache::load(const QByteArray& key,
                const std::function<bool(const QString&)>& isDocument) const {
    if (key.isEmpty())
        return std::nullopt;
    QFile file(fileOf(key));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    const std::optional<QByteArray> payload = checkedPayload(file.readAll());
    file.close();
    if (!payload)
        return std::nullopt;
    std::optional<std::vector<PageInfo>> pages = decodePayload(*payload, key);
    if (!pages || !isWellFormed(*pages))
        return std::nullopt;
    if (isDocument) {
        for (const PageInfo& row : *pages) {
            if (!isDocument(row.href))
                return std::nullopt;
        }
    }
    touch(fileOf(key));
    return pages;
}

bool PageCache::save(const QByteArray& key, const std::vector<PageInfo>& pages) {
    if (key.isEmpty() || !isWellFormed(pages) || !QDir().mkpath(m_folder))
        return false;
    QSaveFile file(fileOf(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(encode(key, pages));
    if (!file.commit())
        return false;
    dropOldFiles();
    return true;
}

void PageCache::dropOldFiles() const {
    const QFileInfoList files = QDir(m_folder).entryInfoList(
        {QLatin1Char('*') + FileSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    for (qsizetype i = m_maxFiles; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}
