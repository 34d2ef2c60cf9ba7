#pragma once

#include "tests/EpubWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

/// A folder for the books of one test, removed afterwards.
class BookFolder {
public:
    BookFolder() { QVERIFY2(m_dir.isValid(), "cannot create a temporary folder"); }

    /// Writes `writer` as `name` in the folder and returns the file's path. When the variable
    /// PAGOLIN_SEED_DIR names a folder, the book is also copied there: the tests' books are
    /// where the fuzzer starts from.
    QString write(const EpubWriter& writer, const QString& name = QStringLiteral("book.epub")) {
        const QString path = m_dir.filePath(name);
        QString error;
        if (!writer.write(path, &error))
            qFatal("cannot write test book %s: %s", qPrintable(path), qPrintable(error));
        keepAsSeed(path);
        return path;
    }
    /// Writes raw bytes as file `name`.
    QString writeRaw(const QByteArray& bytes, const QString& name) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    /// Writes the bytes of a book file of another format than EPUB as file `name`, and keeps it
    /// as a seed of the fuzzer as write() does.
    QString writeBook(const QByteArray& bytes, const QString& name) {
        const QString path = writeRaw(bytes, name);
        keepAsSeed(path);
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    /// Copies the book at `path` into the folder PAGOLIN_SEED_DIR names, when it names one.
    static void keepAsSeed(const QString& path) {
        const QString seeds = qEnvironmentVariable("PAGOLIN_SEED_DIR");
        if (seeds.isEmpty())
            return;
        QFile book(path);
        if (!book.open(QIODevice::ReadOnly))
            return;
        const QByteArray hash =
            QCryptographicHash::hash(book.readAll(), QCryptographicHash::Sha1).toHex();
        QFile::copy(path, QDir(seeds).filePath(QString::fromLatin1(hash) + ".epub"));
    }

private:
    QTemporaryDir m_dir;
};

/// A package document with the given metadata, manifest, spine and guide contents (inner XML).
inline QByteArray opfXml(const QByteArray& metadata, const QByteArray& manifest,
                         const QByteArray& spine, const QByteArray& guide = {}) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
                     "unique-identifier=\"uid\">\n"
                     "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
                     metadata + "</metadata>\n<manifest>" + manifest + "</manifest>\n";
    if (!spine.isNull())
        xml += "<spine toc=\"ncx\">" + spine + "</spine>\n";
    if (!guide.isNull())
        xml += "<guide>" + guide + "</guide>\n";
    return xml + "</package>\n";
}

/// The manifest items and spine references of `count` XHTML documents: ids `name`0, `name`1,
/// ..., files `folder` + id + ".xhtml".
inline std::pair<QByteArray, QByteArray> manyDocuments(int count, const QByteArray& name,
                                                       const QByteArray& folder = {}) {
    QByteArray manifest;
    QByteArray spine;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = name + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + folder + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    return {manifest, spine};
}

/// An NCX document whose navMap holds `navPoints` (inner XML).
inline QByteArray ncxXml(const QByteArray& navPoints, const QByteArray& docTitle = "Book") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
           "<head/><docTitle><text>" +
           docTitle + "</text></docTitle>\n<navMap>" + navPoints + "</navMap>\n</ncx>\n";
}

/// A navPoint with a label and a target, and `inner` nested inside after them.
inline QByteArray navPoint(const QByteArray& label, const QByteArray& src,
                           const QByteArray& inner = {}) {
    return "<navPoint><navLabel><text>" + label + "</text></navLabel><content src=\"" + src +
           "\"/>" + inner + "</navPoint>";
}

/// A small XHTML document with `body` as its body.
inline QByteArray xhtml(const QByteArray& body, const QByteArray& head = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>" +
           head + "</head><body>" + body + "</body></html>\n";
}

/// The height of one line of linesChapter() text, in pixels.
constexpr int LineHeight = 20;

/// A chapter of `lines` short lines ("Line 1", "Line 2", ...), each exactly LineHeight pixels
/// high, with no margins of its own. The line numbered `markAt` (from 1) carries the id `mark`.
inline QByteArray linesChapter(int lines, int markAt = -1, const QByteArray& word = "Line") {
    QByteArray body;
    for (int i = 1; i <= lines; ++i) {
        body += i == markAt ? "<p id=\"mark\">" : "<p>";
        body += word + " " + QByteArray::number(i) + "</p>";
    }
    return xhtml(body, "<style>html, body { margin: 0; padding: 0; border: 0 } p { margin: 0; "
                       "font-size: 14px; line-height: " +
                           QByteArray::number(LineHeight) + "px; white-space: nowrap }</style>");
}
