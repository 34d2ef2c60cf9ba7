// epubpack DIR OUT.epub: packs the files below DIR into an EPUB, "mimetype" first and stored.
#include "tests/EpubWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        fputs("usage: epubpack DIR OUT.epub\n", stderr);
        return 2;
    }
    const QDir root(args.at(1));
    QStringList names;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << root.relativeFilePath(it.next());
    // Sorting makes the entry order depend only on the names, not on the order in which the
    // iterator visits the folders.
    names.sort();
    EpubWriter writer;
    for (const QString& name : names) {
        // EpubWriter writes its own mimetype entry first, as even an empty writer's archive lists
        // one, so a copy in DIR is skipped rather than added twice.
        if (name == QStringLiteral("mimetype"))
            continue;
        QFile file(root.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "epubpack: cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        writer.add(name, file.readAll());
    }
    QString error;
    if (!writer.write(args.at(2), &error)) {
        fprintf(stderr, "epubpack: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
