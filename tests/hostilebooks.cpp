// hostilebooks DIR [NAME...]: writes the hostile books (all, or those named) into DIR as
// NAME.epub, for measuring a reader on them by hand.
#include "tests/HostileBooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without DIR the usage is printed together with each hostile book's name and description, so
    // the names that can be passed are listed.
    if (args.size() < 2) {
        fputs("usage: hostilebooks DIR [NAME...]\n", stderr);
        for (const HostileBook& book : HostileBooks())
            fprintf(stderr, "  %-20s %s\n", qPrintable(book.name), qPrintable(book.what));
        return 2;
    }
    const QDir dir(args.at(1));
    std::vector<const HostileBook*> books;
    // Every name is looked up before anything is written, so one unknown name ends the run with 2
    // and writes no file.
    for (const QString& name : args.mid(2)) {
        const HostileBook* book = FindHostileBook(name);
        if (!book) {
            fprintf(stderr, "hostilebooks: no book called %s\n", qPrintable(name));
            return 2;
        }
        books.push_back(book);
    }
    // Naming no book writes all of them.
    if (books.empty()) {
        for (const HostileBook& book : HostileBooks())
            books.push_back(&book);
    }
    for (const HostileBook* book : books) {
        const QString path = dir.filePath(book->name + QStringLiteral(".epub"));
        QString error;
        // Each book is built by make() and written; the first failure ends the run with 1 and
        // leaves the books already written in place.
        if (!book->make().write(path, &error)) {
            fprintf(stderr, "hostilebooks: %s\n", qPrintable(error));
            return 1;
        }
        // The size is read back from the written file, so it reports the archive as it lies on
        // disk.
        printf("%-20s %9lld bytes  %s\n", qPrintable(book->name), QFileInfo(path).size(),
               qPrintable(book->what));
    }
    return 0;
}
