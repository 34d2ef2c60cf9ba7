/*
 * Gives read access to the entries of one book. The entries come from a ZIP archive opened
 * read-only through libzip, or from an EntrySource filled from another format; at most one of
 * m_zip and m_source is set at a time. Both openers first close what was open and then build
 * m_index, which maps each ASCII-lower-cased name to the first entry with that name. Every lookup
 * goes through indexOf on that map. Extraction runs through extract(), which caps an entry at a
 * limit of at most MaxEntrySize, checks the declared size and encryption, and copies in 64 KiB
 * chunks; source entries go to extractFromSource instead.
 */
#include "book/ArchiveReader.h"

#include "book/EntrySource.h"

#include "util/Ascii.h"
#include "util/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <zip.h>

namespace {

// Turns a libzip error code from zip_open into a message that names the path. The common codes get
// their own wording. Any other code takes libzip's text from a zip_error_t built from that code,
// and the string is copied into a QString before zip_error_fini releases the structure that holds
// it.
QString openFailure(const QString& path, int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("Cannot open \"%1\": it is not a ZIP archive").arg(path);
    case ZIP_ER_INCONS:
        return QStringLiteral("Cannot open \"%1\": the archive is damaged").arg(path);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return QStringLiteral("Cannot open \"%1\": the file cannot be read").arg(path);
    case ZIP_ER_MEMORY:
        return QStringLiteral("Cannot open \"%1\": out of memory").arg(path);
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return QStringLiteral("Cannot open \"%1\": %2").arg(path, reason);
    }
    }
}

} // namespace

ArchiveReader::ArchiveReader() = default;

ArchiveReader::~ArchiveReader() {
    close();
}

// Frees whichever backend is open and drops the name index, but keeps m_fileName, so fileName()
// still reports the path after an open that failed. zip_discard closes the read-only archive
// without writing. Resetting m_zip to null lets close() run again, from the next open or from the
// destructor, without freeing twice.
void ArchiveReader::close() {
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_source.reset();
    m_index.clear();
}

// A directory counts as missing. The size check refuses a zero-byte file before libzip ever sees
// it.
void ArchiveReader::requireFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the file does not exist").arg(path));
    if (info.size() == 0)
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the file is empty").arg(path));
}

// Ownership of source passes to the reader, and source must not be null because its count is read
// at once. With "Text/A.xhtml" at 0 and "text/a.xhtml" at 3, the key "text/a.xhtml" maps to 0, and
// entry 3 can then be reached by no name.
void ArchiveReader::setEntries(const QString& path, std::unique_ptr<EntrySource> source) {
    close();
    m_fileName = path;
    m_source = std::move(source);
    const int count = m_source->count();
    m_index.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString key = Ascii::lower(m_source->name(i));
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

void ArchiveReader::setFileName(const QString& path) {
    // This throws before close(), so a missing or empty file leaves the previous archive and its
    // name in place.
    requireFile(path);

    close();
    m_fileName = path;
    const QByteArray file = QFile::encodeName(path);
    int code = 0;
    m_zip = zip_open(file.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // The consistency check refuses an archive that lists a name twice, which some books do;
    // without it the archive opens and the first entry of the name is read.
    if (!m_zip && code == ZIP_ER_EXISTS)
        m_zip = zip_open(file.constData(), ZIP_RDONLY, &code);
    // When both attempts fail, the old archive is already closed and m_fileName already holds the
    // new path.
    if (!m_zip)
        throw ArchiveError(openFailure(path, code));
    // A negative count from libzip gives a reservation of zero, and the loop then runs no times.
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    m_index.reserve(qsizetype(qMax<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_zip, zip_uint64_t(i), 0);
        // An entry whose name libzip cannot give is left out of the index, so no name finds it.
        const QString key = name ? Ascii::lower(QString::fromUtf8(name)) : QString();
        if (name && !m_index.contains(key))
            m_index.insert(key, i); // a name listed twice: the first entry is the one read
    }
}

// A closed reader or an empty name never matches. That -1 also keeps storedName, entrySize and
// isEncrypted from passing a null archive to libzip.
qint64 ArchiveReader::indexOf(const QString& name) const {
    if (!isOpen() || name.isEmpty())
        return -1;
    return m_index.value(Ascii::lower(name), -1);
}

QString ArchiveReader::storedName(const QString& name) const {
    const qint64 index = indexOf(name);
    if (m_source)
        return index < 0 ? QString() : m_source->name(int(index));
    const char* stored = index < 0 ? nullptr : zip_get_name(m_zip, zip_uint64_t(index), 0);
    return stored ? QString::fromUtf8(stored) : QString();
}

qint64 ArchiveReader::entrySize(const QString& name) const {
    const qint64 index = indexOf(name);
    if (m_source)
        return index < 0 ? -1 : m_source->size(int(index));
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return -1;
    return (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
}

// Entries served by an EntrySource are never reported as encrypted.
bool ArchiveReader::isEncrypted(const QString& name) const {
    const qint64 index = indexOf(name);
    if (m_source)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    return index >= 0 && zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 &&
           (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
}

// Lists every entry in stored order, including repeated names that the index skips. libzip entries
// that have no name are left out.
QStringList ArchiveReader::entryNames() const {
    QStringList names;
    if (m_source) {
        for (int i = 0; i < m_source->count(); ++i)
            names << m_source->name(i);
        return names;
    }
    const zip_int64_t count = m_zip ? zip_get_num_entries(m_zip, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(m_zip, zip_uint64_t(i), 0))
            names << QString::fromUtf8(name);
    }
    return names;
}

// The caller's limit is lowered to MaxEntrySize, so a larger value still refuses any entry above
// 256 MiB.
void ArchiveReader::extractToStream(const QString& name, QIODevice& stream, qint64 limit) const {
    extract(name, stream, qMin(limit, MaxEntrySize), false);
}

// The entry is written into data through a QBuffer. With truncate set, extract stops at maxBytes
// instead of throwing, so a 10 MB document asked for 65536 bytes gives its first 65536 bytes.
QByteArray ArchiveReader::extractStart(const QString& name, qint64 maxBytes) const {
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    extract(name, out, qMin(maxBytes, MaxEntrySize), true);
    return data;
}

void ArchiveReader::extract(const QString& name, QIODevice& stream, qint64 limit,
                            bool truncate) const {
    // A reader with nothing open throws, while an open reader asked for an unknown name returns
    // without writing.
    if (!isOpen())
        throw ArchiveError(QStringLiteral("No readable book archive is open"));
    const qint64 index = indexOf(name);
    if (index < 0)
        return;
    if (m_source) {
        extractFromSource(name, index, stream, limit, truncate);
        return;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return;
    // The declared size is checked up front only when the whole entry is wanted. A truncated read
    // never goes past limit, so it needs no such check.
    if (!truncate && (st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limit))
        throw ArchiveError(tooLarge(name, QString::number(qulonglong(st.size)), limit));
    // Encryption is refused in both modes, so extractStart throws for an encrypted entry as well.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        throw ArchiveError(
            QStringLiteral("The entry \"%1\" of \"%2\" is encrypted with a password, so it "
                           "cannot be read")
                .arg(name, m_fileName));
    }
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    // An entry that libzip cannot open writes nothing and raises no error.
    if (!file)
        return;
    char buffer[64 * 1024];
    qint64 total = 0;
    // The declared size may lie: stop at the limit whatever the entry claims.
    for (;;) {
        // In truncate mode each read asks for at most what is left of limit. With limit 102400 the
        // reads ask for 65536 bytes, then 36864, then 0, and the 0 ends the loop without calling
        // libzip.
        const qint64 wanted =
            truncate ? qMin<qint64>(sizeof buffer, limit - total) : qint64(sizeof buffer);
        const zip_int64_t n = wanted > 0 ? zip_fread(file, buffer, zip_uint64_t(wanted)) : 0;
        // Zero means the data has ended and a negative value means a read error. Both stop quietly
        // and keep what was already written.
        if (n <= 0)
            break;
        // Only full mode can reach this, because truncate mode never asks for more than is left.
        // The file is closed before the throw, and chunks already written stay in the stream.
        if (n > limit - total) {
            zip_fclose(file);
            throw ArchiveError(tooLarge(name, QStringLiteral("more than %1").arg(limit), limit));
        }
        stream.write(buffer, n);
        total += n;
    }
    zip_fclose(file);
}

void ArchiveReader::extractFromSource(const QString& name, qint64 index, QIODevice& stream,
                                      qint64 limit, bool truncate) const {
    // The source's declared size is refused up front only when the whole entry is wanted, as in
    // extract().
    const qint64 size = m_source->size(int(index));
    if (!truncate && size > limit)
        throw ArchiveError(tooLarge(name, QString::number(size), limit));
    // One byte more than the limit tells an entry that is larger than it said.
    const QByteArray data = m_source->read(int(index), truncate ? limit : limit + 1);
    // Example: limit 100 and an entry that claims 80 bytes but holds 150. The read asks for 101
    // bytes, and when 101 come back this throws before anything is written. In truncate mode the
    // read asks for exactly 100 bytes.
    if (data.size() > limit)
        throw ArchiveError(tooLarge(name, QStringLiteral("more than %1").arg(limit), limit));
    stream.write(data);
}

// The first arg call fills %1 to %3 with the entry name, the book path and the size text. The
// second fills %4 with the numeric limit.
QString ArchiveReader::tooLarge(const QString& name, const QString& size, qint64 limit) const {
    return QStringLiteral("The entry \"%1\" of \"%2\" is too large (%3 bytes; at most %4 are read)")
        .arg(name, m_fileName, size)
        .arg(limit);
}
