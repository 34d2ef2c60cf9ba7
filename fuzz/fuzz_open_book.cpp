// The book fuzzer: each input is the bytes of a book file of any format. It is opened as a
// user's book is, its table of contents and entries are written as --info writes them, and every
// entry of the archive is served as the web engine would ask for it, pictures fitted to a small
// view and documents checked for a text as search does. An input of no format the content tells
// is opened once more as a ".txt" file, which the reader takes for plain text.
#include "book/Book.h"
#include "book/BookFormat.h"
#include "book/BookJson.h"
#include "book/BookSearch.h"
#include "book/ReaderText.h"
#include "protocol/ContentResolver.h"
#include "protocol/ImageFitter.h"
#include "util/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int ViewHeight = 120;

/// A file in memory that holds the input: the book is opened by its path, as any book is.
class InputFile {
public:
    InputFile() : m_fd(memfd_create("book", 0)) {}
    ~InputFile() { close(m_fd); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    QString write(const uint8_t* data, size_t size) {
        if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, data, size, 0) != ssize_t(size))
            qFatal("cannot write the input to a memory file");
        return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }

private:
    int m_fd;
};

void serve(const ContentResolver& resolver, const QString& url) {
    const std::optional<ServedContent> served = resolver.content(url);
    if (!served)
        return;
    const QByteArray& content = served->data;
    ReaderText text;
    if (readReaderText(content, text, {QStringLiteral("a")}))
        BookSearch::hitsIn(text, TextQuery(QStringLiteral("e"), {}), 0);
}

void readBook(const QString& path) {
    Book book;
    try {
        book.openBook(path);
    } catch (const Error&) {
        // A refused book still leaves entries and a tree as far as its open got.
    }
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("metadata"), metadataJson(book))
        .add(QStringLiteral("entries"), entriesJson(book))
        .add(QStringLiteral("toc"), tocJson(book));
    json.toJson();

    ContentResolver resolver(book);
    resolver.setImageFitter([](const QString& name, QByteArray& data) {
        return fitImageToViewer(name, data, ViewHeight);
    });
    QSet<QString> urls{QStringLiteral("epub:blank")};
    for (const auto& entry : book.entries())
        urls.insert(QStringLiteral("epub://local/") + entry->href);
    if (book.archive()) {
        for (const QString& name : book.archive()->entryNames()) {
            if (name.startsWith(book.docRoot()))
                urls.insert(QStringLiteral("epub://local/") + name.mid(book.docRoot().size()));
        }
    }
    for (const QString& url : std::as_const(urls))
        serve(resolver, url);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's picture readers are plugins, found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

/// A name ending in ".txt" for the input file: the reader takes such a file for plain text.
QString textName(const QString& path) {
    static const QString link = QDir::temp().filePath(
        QStringLiteral("pagolin-fuzz-%1.txt").arg(QCoreApplication::applicationPid()));
    static const bool made = [&path] {
        QFile::remove(link);
        std::atexit([] { QFile::remove(link); });
        return QFile::link(path, link);
    }();
    return made ? link : QString();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFile input;
    const QString path = input.write(data, size);
    readBook(path);
    try {
        if (detectBookFormat(path) == BookFormat::Unknown && !textName(path).isEmpty())
            readBook(textName(path));
    } catch (const Error&) {
        // An empty input is no book of any format.
    }
    return 0;
}
