/*
 * Reads comic archives (ZIP, RAR, 7z or tar, optionally compressed) through libarchive. The
 * constructor scans every header once into m_entries, and read() then fetches one entry's bytes by
 * index. Because libarchive reads forward only, read() keeps an open reader as a cursor, with
 * m_next the index of the next header, and reopens the file for an earlier entry.
 */
#include "book/ComicArchive.h"

#include "util/Error.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>

namespace {

// The UTF-8 name is preferred, then the raw name in the local 8-bit encoding; the name is empty
// when neither exists.
QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char* raw = archive_entry_pathname(entry);
    return raw ? QString::fromLocal8Bit(raw) : QString();
}

} // namespace

ComicArchive::ComicArchive(const QString& path) : m_path(path) {
    ::archive* reader = open();
    archive_entry* entry = nullptr;
    for (;;) {
        const int result = archive_read_next_header(reader, &entry);
        // Entries past MaxEntries are left out without an error.
        if (result == ARCHIVE_EOF || int(m_entries.size()) >= MaxEntries)
            break;
        // A warning still gives a usable header, so only worse results abort; the reader is freed
        // before throwing.
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            const QString message = failure(reader, QStringLiteral("the archive is damaged"));
            archive_read_free(reader);
            throw ArchiveError(message);
        }
        m_entries.push_back(
            {entryName(entry), archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1,
             archive_entry_filetype(entry) == AE_IFREG, archive_entry_is_encrypted(entry) != 0});
    }
    archive_read_free(reader);
    // A damaged archive may read as one without entries.
    if (m_entries.empty())
        throw ArchiveError(
            QStringLiteral("Cannot open \"%1\": the archive is empty or damaged").arg(path));
}

ComicArchive::~ComicArchive() {
    closeCursor();
}

::archive* ComicArchive::open() const {
    ::archive* reader = archive_read_new();
    // The compressions libarchive decodes itself: "all" would also start other programs for
    // some.
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_bzip2(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_filter_zstd(reader);
    archive_read_support_format_zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(m_path).constData(), 64 * 1024) !=
        ARCHIVE_OK) {
        const QString message = failure(reader, QStringLiteral("the archive cannot be read"));
        archive_read_free(reader);
        throw ArchiveError(message);
    }
    return reader;
}

void ComicArchive::closeCursor() {
    if (m_cursor)
        archive_read_free(m_cursor);
    m_cursor = nullptr;
    m_next = 0;
}

QString ComicArchive::failure(::archive* reader, const QString& what) const {
    const char* reason = archive_error_string(reader);
    return QStringLiteral("Cannot open \"%1\": %2%3")
        .arg(m_path, what,
             reason ? QStringLiteral(" (%1)").arg(QString::fromUtf8(reason)) : QString());
}

// Example: after index 5 is read, m_next is 6, so reading index 7 skips entry 6's header, while
// reading index 3, or 5 again, reopens the file.
QByteArray ComicArchive::read(int index, qint64 maxBytes) {
    // Reads are serialised because they share one cursor.
    const QMutexLocker lock(&m_mutex);
    const Entry& wanted = m_entries.at(size_t(index));
    if (wanted.encrypted)
        throw ArchiveError(QStringLiteral("The entry \"%1\" of \"%2\" is encrypted with a "
                                          "password, so it cannot be read")
                               .arg(wanted.name, m_path));
    if (!m_cursor || index < m_next) {
        closeCursor();
        m_cursor = open();
    }
    archive_entry* entry = nullptr;
    while (m_next <= index) {
        const int result = archive_read_next_header(m_cursor, &entry);
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            const QString message = failure(m_cursor, QStringLiteral("the archive is damaged"));
            // On any failure the cursor is dropped, so the next read starts again from a fresh
            // open.
            closeCursor();
            throw ArchiveError(message);
        }
        ++m_next;
    }
    QByteArray data;
    char buffer[64 * 1024];
    // At most maxBytes are returned; a longer entry is cut off there without an error.
    while (data.size() < maxBytes) {
        const la_ssize_t n = archive_read_data(
            m_cursor, buffer, size_t(qMin<qint64>(sizeof buffer, maxBytes - data.size())));
        if (n == 0)
            break;
        if (n < 0) {
            const QString message =
                failure(m_cursor, QStringLiteral("the entry \"%1\" is damaged").arg(wanted.name));
            closeCursor();
            throw ArchiveError(message);
        }
        data.append(buffer, n);
    }
    return data;
}
