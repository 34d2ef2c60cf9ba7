#include "protocol/ImageFitter.h"

#include "protocol/GifWriter.h"
#include "util/Utils.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// A fitted image ends this many pixels above the bottom of the view.
constexpr int BottomMargin = 20;

// A decoded picture may take at most this much memory, so that a small file declaring a huge
// picture cannot fill it; such a picture is served as it is.
constexpr int MaxDecodedMegabytes = 256;
constexpr qint64 BytesPerPixel = 4;

// Above Qt's default of 75, so that the fine print of scanned pages stays legible.
constexpr int JpegQuality = 90;

// The image format that the extension of `entryName` names; empty for every other entry.
QByteArray formatOf(const QString& entryName) {
    const qsizetype dot = entryName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    const QString extension = entryName.mid(dot);
    if (equalsAnyIgnoreCase(extension, {".jpg", ".jpeg"}))
        return "jpeg";
    if (equalsAnyIgnoreCase(extension, {".bmp"}))
        return "bmp";
    if (equalsAnyIgnoreCase(extension, {".gif"}))
        return "gif";
    if (equalsAnyIgnoreCase(extension, {".png"}))
        return "png";
    return {};
}

// The width that keeps the proportions of `size` at `height` rows: the exact quotient to the
// nearest integer, an exact half going to the even one. Integers keep it exact.
int proportionalWidth(QSize size, int height) {
    const qint64 product = qint64(height) * size.width();
    qint64 width = product / size.height();
    const qint64 twiceRest = 2 * (product % size.height());
    if (twiceRest > size.height() || (twiceRest == size.height() && width % 2 == 1))
        ++width;
    // A hair-thin picture keeps one column rather than vanishing.
    return int(qMax<qint64>(width, 1));
}

bool tooLargeToDecode(QSize size) {
    const qint64 bytes = qint64(size.width()) * size.height() * BytesPerPixel;
    return bytes > qint64(MaxDecodedMegabytes) * 1024 * 1024;
}

// Decodes `data` when its header declares a picture taller than `viewHeight`; a null image for
// pictures that fit, that are too large to decode, or that the decoder rejects.
QImage decodeTall(const QByteArray& data, const QByteArray& format, int viewHeight) {
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, format);
    // The entry's name chooses the decoder, as it chooses the format written back.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(MaxDecodedMegabytes);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.height() <= viewHeight || tooLargeToDecode(declared))
        return {};
    return reader.read();
}

// `image` encoded in `format`; empty when encoding fails.
QByteArray encode(const QImage& image, const QByteArray& format) {
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    bool written = false;
    if (format == "gif") {
        // Qt reads GIF images but cannot write them.
        written = writeGif(image, output);
    } else {
        QImageWriter writer(&output, format);
        if (format == "jpeg")
            writer.setQuality(JpegQuality);
        written = writer.write(image);
    }
    output.close();
    return written ? bytes : QByteArray();
}

QByteArray shrunkImage(const QByteArray& data, const QByteArray& format, int viewHeight) {
    const int height = viewHeight - BottomMargin;
    if (height < 1)
        return {};
    const QImage picture = decodeTall(data, format, viewHeight);
    if (picture.isNull() || picture.height() <= viewHeight)
        return {};
    const int width = proportionalWidth(picture.size(), height);
    // Smooth (area-averaging) resampling keeps the text of scanned pages legible.
    const QImage fitted =
        picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (fitted.isNull())
        return {};
    return encode(fitted, format);
}

} // namespace

bool fitImageToViewer(const QString& entryName, QByteArray& data, int viewHeight) {
    const QByteArray format = formatOf(entryName);
    if (format.isEmpty())
        return false;
    try {
        QByteArray shrunk = shrunkImage(data, format, viewHeight);
        if (shrunk.isEmpty())
            return false;
        // Only a complete image replaces the archive's bytes.
        data.swap(shrunk);
        return true;
    } catch (...) {
        // Running out of memory, for one: the archive's bytes are served.
        return false;
    }
}
