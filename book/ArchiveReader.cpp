#include "book/ArchiveReader.h"

#include "util/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <zip.h>

namespace {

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

void ArchiveReader::close() {
    if (FZip) {
        zip_discard(FZip);
        FZip = nullptr;
    }
}

void ArchiveReader::setFileName(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw EArchiveError(
            QStringLiteral("Cannot open \"%1\": the file does not exist").arg(path));
    if (info.size() == 0)
        throw EArchiveError(QStringLiteral("Cannot open \"%1\": the file is empty").arg(path));

    close();
    FFileName = path;
    int code = 0;
    FZip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!FZip)
        throw EArchiveError(openFailure(path, code));
}

qint64 ArchiveReader::entrySize(const QString& name) const {
    if (!FZip)
        return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(FZip, name.toUtf8().constData(), ZIP_FL_NOCASE, &st) != 0)
        return -1;
    return (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
}

QStringList ArchiveReader::entryNames() const {
    QStringList names;
    const zip_int64_t count = FZip ? zip_get_num_entries(FZip, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(FZip, zip_uint64_t(i), 0))
            names << QString::fromUtf8(name);
    }
    return names;
}

void ArchiveReader::extractToStream(const QString& name, QIODevice& stream, qint64 limit) {
    if (!FZip)
        throw EArchiveError(QStringLiteral("No readable book archive is open"));
    limit = qMin(limit, MaxEntrySize);
    const zip_int64_t index = zip_name_locate(FZip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > zip_uint64_t(limit))
        throw EArchiveError(tooLarge(name, QString::number(qulonglong(st.size)), limit));
    zip_file_t* file = zip_fopen_index(FZip, zip_uint64_t(index), 0);
    if (!file)
        return;
    char buffer[64 * 1024];
    qint64 total = 0;
    // The declared size may lie: stop at the limit whatever the entry claims.
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (n > limit - total) {
            zip_fclose(file);
            throw EArchiveError(tooLarge(name, QStringLiteral("more than %1").arg(limit), limit));
        }
        stream.write(buffer, n);
        total += n;
    }
    zip_fclose(file);
}

QString ArchiveReader::tooLarge(const QString& name, const QString& size, qint64 limit) const {
    return QStringLiteral("The entry \"%1\" of \"%2\" is too large (%3 bytes; at most %4 are read)")
        .arg(name, FFileName, size)
        .arg(limit);
}
