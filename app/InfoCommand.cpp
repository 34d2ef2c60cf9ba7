/*
 * Opens a book with the model alone, without a window, and prints its state as one JSON object
 * with its keys in a fixed order. The outcome of opening sets the status, the message and the exit
 * code (0, 2 or 1). The JSON is built from the book whatever that outcome was, so an unknown
 * format or an error still prints whatever state the book was left in.
 */
#include "app/InfoCommand.h"

#include "app/HeadlessOpen.h"
#include "book/Book.h"
#include "book/BookJson.h"
#include "util/Error.h"

int runInfoCommand(const QString& path) {
    Book book;
    QString status = QStringLiteral("ok");
    QString message;
    int exitCode = 0;
    try {
        if (book.openBook(path) == OpenResult::UnknownFormat) {
            status = QStringLiteral("unknown-format");
            message = book.unknownFormatMessage();
            exitCode = 2;
        } else {
            // This may throw Error, which is caught below and turned into status "error" with exit
            // code 1.
            requireReadablePages(book);
            message = book.missingDocumentsMessage();
        }
    } catch (const Error& e) {
        status = QStringLiteral("error");
        message = e.message();
        exitCode = 1;
    }
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), status)
        .add(QStringLiteral("message"), message)
        .add(QStringLiteral("bookIsOpen"), book.isOpen())
        .add(QStringLiteral("caption"), book.caption())
        .add(QStringLiteral("docRoot"), book.docRoot())
        .add(QStringLiteral("metadata"), metadataJson(book))
        .add(QStringLiteral("entries"), entriesJson(book))
        .add(QStringLiteral("toc"), tocJson(book))
        .add(QStringLiteral("readingOrder"), readingOrderJson(book))
        .add(QStringLiteral("missing"), missingJson(book))
        .add(QStringLiteral("pageProgression"),
             Rendition::progressionName(book.rendition().progression()))
        .add(QStringLiteral("fixedLayout"), fixedLayoutJson(book))
        .add(QStringLiteral("format"), book.format());
    printJson(json);
    return exitCode;
}
