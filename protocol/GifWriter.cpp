#include "protocol/GifWriter.h"

#include <QIODevice>
#include <QImage>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace {

constexpr int MaxSide = 65535;
constexpr int NoTransparency = -1;

struct ColorMapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

int writeToDevice(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(bytes), length));
}

// Qt reduces the colours (diffusing the error when there are more than 256) and, for an image with
// an alpha channel, gives the transparent pixels a palette entry of their own.
QImage toPalette(const QImage& image) {
    const QImage::Format full =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return image.convertToFormat(full).convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
}

bool isTransparent(QRgb color) {
    return qAlpha(color) < 128;
}

int transparentIndex(const QList<QRgb>& palette) {
    for (qsizetype i = 0; i < palette.size(); ++i) {
        if (isTransparent(palette[i]))
            return int(i);
    }
    return NoTransparency;
}

// GIF has one transparent entry: every other mostly transparent entry is drawn as that one.
std::vector<GifPixelType> indexTranslation(const QList<QRgb>& palette, int transparent) {
    std::vector<GifPixelType> translation(256);
    for (int i = 0; i < 256; ++i) {
        const bool hidden = i < palette.size() && isTransparent(palette[i]);
        translation[i] = GifPixelType(hidden ? transparent : i);
    }
    return translation;
}

ColorMap makeColorMap(const QList<QRgb>& palette) {
    // giflib takes a power of two entries, at least two.
    int count = 2;
    while (count < palette.size())
        count *= 2;
    std::vector<GifColorType> colors(count, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < palette.size(); ++i) {
        colors[i] = GifColorType{GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                                 GifByteType(qBlue(palette[i]))};
    }
    return ColorMap(GifMakeMapObject(count, colors.data()));
}

bool putTransparency(GifFileType* gif, int transparent) {
    if (transparent == NoTransparency)
        return true;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
}

bool putPixels(GifFileType* gif, const QImage& indexed, int transparent) {
    const int width = indexed.width();
    const std::vector<GifPixelType> translation =
        indexTranslation(indexed.colorTable(), transparent);
    std::vector<GifPixelType> line(width);
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = translation[row[x]];
        if (EGifPutLine(gif, line.data(), width) != GIF_OK)
            return false;
    }
    return true;
}

bool putFrame(GifFileType* gif, const QImage& indexed) {
    const QList<QRgb> palette = indexed.colorTable();
    const ColorMap map = makeColorMap(palette);
    const int transparent = transparentIndex(palette);
    const int width = indexed.width();
    const int height = indexed.height();
    return map && EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_OK &&
           putTransparency(gif, transparent) &&
           EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK &&
           putPixels(gif, indexed, transparent);
}

} // namespace

bool writeGif(const QImage& image, QIODevice& device) {
    if (image.isNull() || image.width() > MaxSide || image.height() > MaxSide)
        return false;
    const QImage indexed = toPalette(image);
    if (indexed.isNull())
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&device, writeToDevice, &error);
    if (!gif)
        return false;
    // The transparency block belongs to the 89a version of the format.
    EGifSetGifVersion(gif, true);
    const bool written = putFrame(gif, indexed);
    // Closing writes the trailer and frees `gif` whether or not the frame was written.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    return written && closed;
}
