#pragma once

#include "tests/TestBooks.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <utility>
#include <vector>

// Book files of the formats besides EPUB, written by the tests: comic archives in the formats
// libarchive writes, a Mobipocket header, FictionBooks and text files.

using ArchiveFiles = std::vector<std::pair<QString, QByteArray>>;

/// Writes `files` as a ZIP archive without the "mimetype" entry of an EPUB book.
inline QString writeZip(BookFolder& folder, const ArchiveFiles& files, const QString& name) {
    EpubWriter writer;
    writer.remove(QStringLiteral("mimetype"));
    for (const auto& [entry, data] : files)
        writer.add(entry, data);
    return folder.write(writer, name);
}

/// Writes `files` as a tar archive ("tar") or a 7z archive ("7z") through libarchive.
inline QString writeArchive(BookFolder& folder, const ArchiveFiles& files, const QString& kind,
                            const QString& name) {
    const QString path = folder.path(name);
    archive* out = archive_write_new();
    if (kind == QStringLiteral("7z"))
        archive_write_set_format_7zip(out);
    else
        archive_write_set_format_pax_restricted(out);
    if (archive_write_open_filename(out, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write %s", qPrintable(path));
    for (const auto& [entryName, data] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, entryName.toUtf8().constData());
        archive_entry_set_size(entry, data.size());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(out, entry);
        archive_write_data(out, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
    BookFolder::keepAsSeed(path);
    return path;
}

/// The first 78 bytes of a Palm database of type `type` ("BOOKMOBI" for a Mobipocket book):
/// the header the format is told by, with no records.
inline QByteArray palmHeader(const QByteArray& type) {
    QByteArray header(78, '\0');
    header.replace(0, 4, "Book");
    header.replace(60, 8, type);
    return header;
}

/// Puts `value` in big-endian order at `offset` of `data`, `bytes` bytes long.
inline void putBigEndian(QByteArray& data, qsizetype offset, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        data[offset + i] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
}

/// A Palm database: `header` (see palmHeader()) named `title`, its record list, and `records`.
inline QByteArray palmDatabase(QByteArray header, const QByteArray& title,
                               const std::vector<QByteArray>& records) {
    header.replace(0, 32, title.left(31).leftJustified(32, '\0'));
    putBigEndian(header, 76, quint32(records.size()), 2);
    qsizetype offset = header.size() + qsizetype(records.size()) * 8 + 2;
    QByteArray file = header;
    for (size_t i = 0; i < records.size(); ++i) {
        QByteArray entry(8, '\0');
        putBigEndian(entry, 0, quint32(offset), 4);
        putBigEndian(entry, 4, quint32(i * 2), 4);
        file += entry;
        offset += records[i].size();
    }
    file += QByteArray(2, '\0');
    for (const QByteArray& record : records)
        file += record;
    return file;
}

/// A Mobipocket book (the old format, not KF8) holding `html` uncompressed, titled `title`,
/// with `pictures` after the text (the HTML names them `recindex="00001"`, ...). `encryption` is
/// the header's encryption type: 0 for none, 2 for a book sold with DRM.
inline QByteArray mobiFile(const QByteArray& html, const QByteArray& title, quint16 encryption = 0,
                           const std::vector<QByteArray>& pictures = {}) {
    constexpr int RecordSize = 4096;
    constexpr int MobiHeaderLength = 232;
    std::vector<QByteArray> records;
    QByteArray record0(16 + MobiHeaderLength, '\0');
    const int textRecords = int((html.size() + RecordSize - 1) / RecordSize);
    putBigEndian(record0, 0, 1, 2); // no compression
    putBigEndian(record0, 4, quint32(html.size()), 4);
    putBigEndian(record0, 8, quint32(textRecords), 2);
    putBigEndian(record0, 10, RecordSize, 2);
    putBigEndian(record0, 12, encryption, 2);
    record0.replace(16, 4, "MOBI");
    putBigEndian(record0, 20, MobiHeaderLength, 4);
    putBigEndian(record0, 24, 2, 4);     // a book
    putBigEndian(record0, 28, 65001, 4); // UTF-8
    putBigEndian(record0, 36, 6, 4);     // version
    for (int offset = 40; offset <= 76; offset += 4)
        putBigEndian(record0, offset, 0xFFFFFFFF, 4); // no indexes
    putBigEndian(record0, 80, quint32(textRecords + 1), 4);
    putBigEndian(record0, 84, quint32(record0.size()), 4);
    putBigEndian(record0, 88, quint32(title.size()), 4);
    putBigEndian(record0, 92, 9, 4); // English
    putBigEndian(record0, 104, 6, 4);
    putBigEndian(record0, 108, pictures.empty() ? 0xFFFFFFFF : quint32(textRecords + 1), 4);
    putBigEndian(record0, 164, 0xFFFFFFFF, 4);
    putBigEndian(record0, 168, 0xFFFFFFFF, 4); // no DRM keys
    putBigEndian(record0, 192, 1, 2);
    putBigEndian(record0, 194, quint32(textRecords), 2);
    putBigEndian(record0, 244, 0xFFFFFFFF, 4); // no NCX
    record0 += title + QByteArray(4 - title.size() % 4 + 4, '\0');
    records.push_back(record0);
    for (int i = 0; i < textRecords; ++i)
        records.push_back(html.mid(qsizetype(i) * RecordSize, RecordSize));
    for (const QByteArray& picture : pictures)
        records.push_back(picture);

    return palmDatabase(palmHeader("BOOKMOBI"), title, records);
}

/// A Palm document of plain text (no Mobipocket header) holding `text` uncompressed.
inline QByteArray palmTextFile(const QByteArray& text, const QByteArray& title) {
    constexpr int RecordSize = 4096;
    const int textRecords = int((text.size() + RecordSize - 1) / RecordSize);
    QByteArray record0(16, '\0');
    putBigEndian(record0, 0, 1, 2); // no compression
    putBigEndian(record0, 4, quint32(text.size()), 4);
    putBigEndian(record0, 8, quint32(textRecords), 2);
    putBigEndian(record0, 10, RecordSize, 2);
    std::vector<QByteArray> records{record0};
    for (int i = 0; i < textRecords; ++i)
        records.push_back(text.mid(qsizetype(i) * RecordSize, RecordSize));
    QByteArray header = palmHeader("TEXtREAd");
    header.replace(64, 4, "REAd");
    return palmDatabase(header, title, records);
}
