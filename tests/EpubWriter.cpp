/*
 * Builds a ZIP archive in memory as an ordered list of named entries and writes it with libzip.
 * The constructor puts a stored "mimetype" entry first. add, addStored and addEncrypted all go
 * through put, which replaces an entry of the same name where it stands or appends a new one.
 * write creates the file and adds the entries in list order, each with its compression and
 * optional encryption. On any failure it discards the archive and reports the reason through the
 * optional error string.
 */
#include "tests/EpubWriter.h"

#include <QFile>
#include <zip.h>

EpubWriter::EpubWriter() {
    addStored(QStringLiteral("mimetype"), "application/epub+zip");
}

// Replacing in place keeps an entry's position: adding "mimetype" again after ten other entries
// still leaves it first. Only a name not yet present goes to the end.
EpubWriter& EpubWriter::put(Entry entry) {
    for (Entry& e : m_entries) {
        if (e.name == entry.name) {
            e = std::move(entry);
            return *this;
        }
    }
    m_entries.push_back(std::move(entry));
    return *this;
}

EpubWriter& EpubWriter::add(const QString& name, const QByteArray& data) {
    return put({name, data, false});
}

EpubWriter& EpubWriter::addStored(const QString& name, const QByteArray& data) {
    return put({name, data, true});
}

// An encrypted entry is deflated (stored is false); write gives it a fixed password and the
// traditional PKWARE method.
EpubWriter& EpubWriter::addEncrypted(const QString& name, const QByteArray& data) {
    return put({name, data, false, true});
}

EpubWriter& EpubWriter::remove(const QString& name) {
    // Drops every entry of that name; a name not present leaves the list unchanged.
    std::erase_if(m_entries, [&name](const Entry& e) { return e.name == name; });
    return *this;
}

EpubWriter& EpubWriter::container(const QString& fullPath) {
    return add(QStringLiteral("META-INF/container.xml"), containerXml(fullPath));
}

QByteArray EpubWriter::containerXml(const QString& fullPath) {
    // fullPath goes into the attribute as UTF-8 without escaping, so it must hold no quote,
    // ampersand or angle bracket.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<container version=\"1.0\" "
                      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                      "  <rootfiles>\n"
                      "    <rootfile full-path=\"") +
           fullPath.toUtf8() +
           QByteArray("\" media-type=\"application/oebps-package+xml\"/>\n"
                      "  </rootfiles>\n"
                      "</container>\n");
}

bool EpubWriter::write(const QString& path, QString* error) const {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Any existing file is removed first, and ZIP_TRUNCATE starts the archive empty as well.
    QFile::remove(path);
    int code = 0;
    // On failure libzip puts its error number in code, which the message reports.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return fail(QStringLiteral("cannot create %1 (libzip error %2)").arg(path).arg(code));
    for (const Entry& e : m_entries) {
        // libzip reads the buffers at zip_close; m_entries outlives that call.
        zip_source_t* src =
            zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // A null source becomes index -1, so a failed source and a failed add share one error
        // path.
        const zip_int64_t index =
            src ? zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The source is freed here only because zip_file_add did not take it over.
            if (src)
                zip_source_free(src);
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(QStringLiteral("cannot add %1: %2").arg(e.name, why));
        }
        // Stored entries get ZIP_CM_STORE and all others deflate; libzip applies this when
        // zip_close writes the data.
        zip_set_file_compression(za, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
        if (e.encrypted &&
            zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, "secret") != 0) {
            const QString why = QString::fromUtf8(zip_strerror(za));
            zip_discard(za);
            return fail(QStringLiteral("cannot encrypt %1: %2").arg(e.name, why));
        }
    }
    // zip_close does the real writing. On failure the handle stays open, so it is discarded before
    // returning.
    if (zip_close(za) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    return true;
}
