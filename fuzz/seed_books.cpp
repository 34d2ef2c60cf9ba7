// fuzz_seed_books OUTDIR MAXBYTES BOOK...: writes each book again into OUTDIR with every entry
// stored, not compressed, so that the fuzzer's changes land in the documents' text rather than
// in compressed bytes. Books that are no ZIP archive (FictionBooks, Mobipocket books, other comic
// archives, text) are copied as they are. Books that come out larger than MAXBYTES, or that
// cannot be read, are left out.
#include "book/ArchiveReader.h"
#include "tests/EpubWriter.h"
#include "util/Error.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

bool storedCopy(const QString& book, EpubWriter& copy) {
    try {
        ArchiveReader reader;
        reader.setFileName(book);
        for (const QString& name : reader.entryNames()) {
            if (name == QStringLiteral("mimetype") || name.endsWith(u'/'))
                continue;
            QByteArray data;
            QBuffer stream(&data);
            stream.open(QIODevice::WriteOnly);
            reader.extractToStream(name, stream);
            copy.addStored(name, data);
        }
    } catch (const Error&) {
        return false;
    }
    return true;
}

bool isZipArchive(const QString& book) {
    QFile file(book);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "PK\x03\x04";
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        fputs("usage: fuzz_seed_books OUTDIR MAXBYTES BOOK...\n", stderr);
        return 2;
    }
    const QDir out(args.at(1));
    const qint64 maxBytes = args.at(2).toLongLong();
    int written = 0;
    for (const QString& book : args.mid(3)) {
        const QString path = out.filePath(QFileInfo(book).fileName());
        if (!isZipArchive(book)) {
            if (QFileInfo(book).size() <= maxBytes && QFile::copy(book, path))
                ++written;
            continue;
        }
        EpubWriter copy;
        if (!storedCopy(book, copy))
            continue;
        if (!copy.write(path) || QFileInfo(path).size() > maxBytes) {
            QFile::remove(path);
            continue;
        }
        ++written;
    }
    printf("fuzz_seed_books: %d of %lld books written to %s\n", written, qlonglong(args.size() - 3),
           qPrintable(out.path()));
    return 0;
}
