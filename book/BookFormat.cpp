/*
 * Tells which kind of book a file is from its content, falling back on its name only where the
 * content does not decide. detectBookFormat reads at most 4096 bytes and checks signatures in a
 * fixed order: ZIP, RAR, 7z, tar, Palm database type, FictionBook XML, text, then the ".epub"
 * name. For a ZIP file, zipFormat opens the archive a second time and decides by its entry names.
 * The remaining functions keep the list of accepted extensions and build file-dialog patterns and
 * name checks from it.
 */
#include "book/BookFormat.h"

#include "book/ArchiveReader.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QFile>
#include <algorithm>

namespace {

/// Enough of the file's start for every signature looked for: a tar header is 512 bytes, and a
/// FictionBook names its root element after the XML declaration and comments.
constexpr qint64 SignatureBytes = 4096;

// A file shorter than SignatureBytes gives fewer bytes; the later mid() calls then return short or
// empty arrays, which simply fail to match.
QByteArray fileStart(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Cannot open \"%1\": the file cannot be read").arg(path));
    return file.read(SignatureBytes);
}

// Suffixes are compared against the lower-cased name, so they must be given in lower case.
bool endsWithAny(const QString& name, const QStringList& suffixes) {
    const QString lower = Ascii::lower(name);
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&lower](const QString& suffix) { return lower.endsWith(suffix); });
}

// Unlike the cover picture list, ".svg" is absent here, so an archive that holds only SVG files is
// not taken for a comic.
bool isPictureName(const QString& name) {
    return endsWithAny(name,
                       {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                        QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".bmp")});
}

/// What a ZIP archive holds: an EPUB package, a FictionBook or pictures. An archive that cannot
/// be read is taken for an EPUB book, whose open then says what is wrong with it.
BookFormat zipFormat(const QString& path) {
    ArchiveReader archive;
    try {
        archive.setFileName(path);
    } catch (const Error&) {
        return BookFormat::Epub;
    }
    // Names are checked in a fixed order: the EPUB container, then any ".opf" file, then ".fb2",
    // then pictures.
    if (archive.contains(QStringLiteral("META-INF/container.xml")))
        return BookFormat::Epub;
    const QStringList names = archive.entryNames();
    // A package document without its container is a damaged EPUB book, whose open says so.
    if (std::any_of(names.begin(), names.end(), [](const QString& name) {
            return endsWithAny(name, {QStringLiteral(".opf")});
        }))
        return BookFormat::Epub;
    // FictionBook is tested before pictures, so a zipped FictionBook that also holds picture files
    // is not taken for a comic.
    if (std::any_of(names.begin(), names.end(), [](const QString& name) {
            return endsWithAny(name, {QStringLiteral(".fb2")});
        }))
        return BookFormat::FictionBookZip;
    if (std::any_of(names.begin(), names.end(), isPictureName))
        return BookFormat::ComicZip;
    // An archive with none of these names is still opened as EPUB, so that the EPUB open reports
    // what it lacks.
    return BookFormat::Epub;
}

// `start` is taken by value so that a leading byte-order mark can be removed before checking that
// the first non-blank byte is '<'. The root name may appear anywhere in the bytes read: "<?xml
// ...?><!-- note --><FictionBook" passes, but a root beyond 4096 bytes is missed.
bool isFictionBook(QByteArray start) {
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.trimmed().startsWith('<') && start.contains("<FictionBook");
}

/// gzip, bzip2, xz or zstd: a compressed tar archive is told by its name.
bool isCompressed(const QByteArray& start) {
    // A compressed stream alone does not prove a tar archive, so the caller also requires a ".cbt"
    // name.
    return start.startsWith("\x1F\x8B") || start.startsWith("BZh") ||
           start.startsWith("\xFD"
                            "7zXZ") ||
           start.startsWith("\x28\xB5\x2F\xFD");
}

// Any of these marks makes the file text, whatever its name.
bool hasTextByteOrderMark(const QByteArray& start) {
    return start.startsWith("\xEF\xBB\xBF") || start.startsWith("\xFF\xFE") ||
           start.startsWith("\xFE\xFF");
}

} // namespace

BookFormat detectBookFormat(const QString& path) {
    // Missing or empty files throw here, before the start is read.
    ArchiveReader::requireFile(path);
    const QByteArray start = fileStart(path);
    // Either ZIP start hands the path to zipFormat.
    if (start.startsWith("PK\x03\x04") || start.startsWith("PK\x05\x06"))
        return zipFormat(path);
    if (start.startsWith("Rar!\x1A\x07"))
        return BookFormat::ComicRar;
    if (start.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6)))
        return BookFormat::Comic7z;
    // An uncompressed tar archive is told by its header whatever its name; a compressed one needs
    // the ".cbt" name.
    if (start.mid(257, 5) == "ustar" ||
        (isCompressed(start) && endsWithAny(path, {QStringLiteral(".cbt")})))
        return BookFormat::ComicTar;
    // The 8 bytes at offset 60 are compared with two type names, and both map to Mobi; a file
    // shorter than 68 bytes gives a short array that matches neither.
    const QByteArray palmType = start.mid(60, 8);
    if (palmType == "BOOKMOBI" || palmType == "TEXtREAd")
        return BookFormat::Mobi;
    if (isFictionBook(start))
        return BookFormat::FictionBook;
    // Text is checked only after every binary signature, so a ZIP file named ".txt" still opens as
    // an archive.
    if (hasTextByteOrderMark(start) || endsWithAny(path, {QStringLiteral(".txt")}))
        return BookFormat::Text;
    // An ".epub" file that reaches this point is not a ZIP archive; it is still returned as EPUB
    // so that its open reports the failure.
    if (endsWithAny(path, {QStringLiteral(".epub")}))
        return BookFormat::Epub;
    return BookFormat::Unknown;
}

// Both FictionBook forms share "fb2"; Unknown leaves the switch and yields an empty string.
QString bookFormatName(BookFormat format) {
    switch (format) {
    case BookFormat::Epub:
        return QStringLiteral("epub");
    case BookFormat::Mobi:
        return QStringLiteral("mobi");
    case BookFormat::FictionBook:
    case BookFormat::FictionBookZip:
        return QStringLiteral("fb2");
    case BookFormat::ComicZip:
        return QStringLiteral("cbz");
    case BookFormat::ComicRar:
        return QStringLiteral("cbr");
    case BookFormat::Comic7z:
        return QStringLiteral("cb7");
    case BookFormat::ComicTar:
        return QStringLiteral("cbt");
    case BookFormat::Text:
        return QStringLiteral("txt");
    case BookFormat::Unknown:
        break;
    }
    return {};
}

// "fb2.zip" is a compound extension; hasBookFileExtension matches it through the ending
// ".fb2.zip".
QStringList bookFileExtensions() {
    return {QStringLiteral("epub"),    QStringLiteral("mobi"), QStringLiteral("azw3"),
            QStringLiteral("azw"),     QStringLiteral("fb2"),  QStringLiteral("fbz"),
            QStringLiteral("fb2.zip"), QStringLiteral("cbz"),  QStringLiteral("cbr"),
            QStringLiteral("cb7"),     QStringLiteral("cbt"),  QStringLiteral("txt")};
}

QString bookFileNamePatterns() {
    QStringList patterns;
    for (const QString& extension : bookFileExtensions())
        patterns << QStringLiteral("*.") + extension;
    // For example, the first two extensions give "*.epub *.mobi", and the rest follow in list
    // order, separated by spaces.
    return patterns.join(u' ');
}

bool hasBookFileExtension(const QString& path) {
    const QString lower = Ascii::lower(path);
    const QStringList extensions = bookFileExtensions();
    return std::any_of(extensions.begin(), extensions.end(), [&lower](const QString& extension) {
        // The leading dot is required, so "notes.myepub" does not match "epub", while
        // "book.fb2.zip" matches "fb2.zip".
        return lower.endsWith(u'.' + extension);
    });
}
