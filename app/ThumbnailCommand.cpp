#include "app/ThumbnailCommand.h"

#include "app/CommandLine.h"
#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "app/RenderCommand.h"
#include "book/Book.h"
#include "book/BookCover.h"
#include "util/Error.h"
#include "util/OrderedJson.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>

namespace {

/// A cover picture larger than this is not read: the thumbnail is made from page 1 instead.
constexpr qint64 MaxCoverBytes = 64 * 1024 * 1024;

struct Thumbnail {
    HeadlessOpen opened;
    QString cover; ///< the book's picture used; empty for page 1
    QImage picture;
};

/// `image` fitted into `size` x `size`; never made larger.
QImage fitInto(const QImage& image, int size) {
    if (image.width() <= size && image.height() <= size)
        return image;
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

/// Decodes the picture `bytes` fitted into `size` x `size`: large pictures are decoded at the
/// smaller size where the format allows (JPEG does), and drawings (SVG) are drawn at it.
QImage decodeFitted(const QByteArray& bytes, bool drawing, int size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, drawing ? QByteArray("svg") : QByteArray());
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (drawing || full.width() > size || full.height() > size))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    return fitInto(reader.read(), size);
}

bool isDrawing(const Book& book, const QString& name) {
    return book.mediaTypeOf(name).trimmed().startsWith(QStringLiteral("image/svg"),
                                                       Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

/// Opens the book and reads the picture it names as its cover; `picture` stays null when the
/// book names none or it cannot be read.
Thumbnail fromCoverPicture(const CommandLine& cl) {
    Thumbnail thumbnail;
    Book book;
    try {
        if (book.openBook(cl.file) == OpenResult::UnknownFormat) {
            thumbnail.opened = {QStringLiteral("unknown-format"), book.unknownFormatMessage(), 2};
            return thumbnail;
        }
        requireReadablePages(book);
    } catch (const Error& e) {
        thumbnail.opened = {QStringLiteral("error"), e.message(), 1};
        return thumbnail;
    }
    const QString name = coverPictureName(book);
    if (name.isEmpty())
        return thumbnail;
    QByteArray bytes;
    try {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        book.archive()->extractToStream(name, out, MaxCoverBytes);
    } catch (const Error&) {
        // A cover that cannot be read leaves page 1 to show.
        return thumbnail;
    }
    thumbnail.picture = decodeFitted(bytes, isDrawing(book, name), cl.thumbnailSize);
    if (!thumbnail.picture.isNull())
        thumbnail.cover = name;
    return thumbnail;
}

/// How page 1 is shown for a thumbnail.
CommandLine firstPageOptions(const CommandLine& cl) {
    CommandLine page = cl;
    page.page = 1;
    page.pageDisplay = QStringLiteral("single");
    // A file manager's run leaves no page table behind.
    page.useCache = false;
    const int height = std::max(cl.thumbnailSize, 800);
    page.viewSize = QSize(height * 3 / 4, height);
    return page;
}

/// Page 1 as the reader shows it on a page of a usual size, fitted into the thumbnail.
Thumbnail fromFirstPage(const CommandLine& cl) {
    MainWindow window;
    Thumbnail thumbnail;
    renderPage(firstPageOptions(cl), window, false, [&](const RenderedPage& rendered) {
        thumbnail = {rendered.opened, QString(), fitInto(rendered.picture, cl.thumbnailSize)};
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return thumbnail;
}

bool writePng(const QImage& picture, const QString& path) {
    // Written whole or not at all: a file manager must never take half a picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    return writer.write(picture) && file.commit();
}

} // namespace

int runThumbnailCommand(const CommandLine& cl) {
    Thumbnail thumbnail = fromCoverPicture(cl);
    if (thumbnail.opened.exitCode == 0 && thumbnail.picture.isNull())
        thumbnail = fromFirstPage(cl);
    HeadlessOpen& opened = thumbnail.opened;
    if (opened.exitCode == 0 && !writePng(thumbnail.picture, cl.out))
        opened = {QStringLiteral("error"),
                  QStringLiteral("The picture %1 cannot be written.").arg(cl.out), 1};
    const bool written = opened.exitCode == 0;
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("cover"), thumbnail.cover)
        .add(QStringLiteral("width"), written ? thumbnail.picture.width() : 0)
        .add(QStringLiteral("height"), written ? thumbnail.picture.height() : 0)
        .add(QStringLiteral("out"), written ? cl.out : QString());
    printJson(json);
    return opened.exitCode;
}
