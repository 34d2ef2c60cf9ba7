#include "protocol/GifWriter.h"
#include "protocol/ImageFitter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTest>
#include <QtEndian>

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int ViewHeight = 600;

const QColor Green(0, 160, 0);
const QColor Red(220, 0, 0);
const QColor Blue(0, 0, 220);

// A picture whose parts show where they went: a green band over the top quarter and, below it,
// red on the left and blue on the right.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h / 4, Green);
    painter.fillRect(0, h / 4, w / 2, h - h / 4, Red);
    painter.fillRect(w / 2, h / 4, w - w / 2, h - h / 4, Blue);
    return image;
}

// Red on the left half, nothing on the right half.
QImage halfTransparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Red);
    return image;
}

// One-pixel black and white squares: any nearest-pixel shrink leaves pure black and white.
QImage checkerboard(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    return image;
}

// Red growing from 0 on the left to 255 on the right: far more colours than a GIF palette holds.
QImage redRamp(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(255 * x / (size.width() - 1), (y * 7) % 256, 90));
    }
    return image;
}

QByteArray encoded(const QImage& image, const QByteArray& format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool written =
        format == "gif" ? writeGif(image, buffer) : QImageWriter(&buffer, format).write(image);
    if (!written)
        qFatal("cannot encode the test picture as %s", format.constData());
    return bytes;
}

// What a web view would make of served bytes: the format is found from the content alone.
struct Served {
    QByteArray format;
    int frames = 0;
    QImage image;
};

Served decoded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    Served served;
    served.format = reader.format();
    served.frames = reader.imageCount();
    served.image = reader.read();
    return served;
}

QSize declaredSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

bool near(QRgb actual, const QColor& expected, int tolerance = 40) {
    return qAbs(qRed(actual) - expected.red()) <= tolerance &&
           qAbs(qGreen(actual) - expected.green()) <= tolerance &&
           qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

// --- Damaged and hostile files, made by editing the headers of small valid ones.

// Offset of the first JPEG segment with `marker` (its 0xFF byte), or -1.
qsizetype jpegSegment(const QByteArray& jpeg, uchar marker) {
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        if (uchar(jpeg[at + 1]) == marker)
            return at;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return -1;
}

QByteArray tallJpeg() {
    return encoded(picture({400, 1000}), "jpeg");
}
QByteArray tallPng() {
    return encoded(picture({400, 1000}), "png");
}

QByteArray jpegCutAfterFrameHeader() {
    const QByteArray jpeg = tallJpeg();
    const qsizetype frame = jpegSegment(jpeg, 0xC0);
    return jpeg.left(frame + 2 + qFromBigEndian<quint16>(jpeg.constData() + frame + 2));
}

QByteArray jpegWithBrokenHuffmanTable() {
    QByteArray jpeg = tallJpeg();
    const qsizetype table = jpegSegment(jpeg, 0xC4);
    // The 16 code counts after the table's class byte now add up to far more codes than exist.
    for (int i = 0; i < 16; ++i)
        jpeg[table + 5 + i] = char(0xFF);
    return jpeg;
}

QByteArray jpegWithGarbageAfterStart() {
    QByteArray jpeg = tallJpeg().left(2);
    for (int i = 0; i < 4000; ++i)
        jpeg += char((i * 131 + 7) % 251);
    return jpeg;
}

QByteArray bmpDeclaring(qint32 width, qint32 height) {
    QByteArray bmp = encoded(picture({8, 8}), "bmp");
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    return bmp;
}

// Both the screen and the one frame, which follows the screen's palette, take the size.
QByteArray gifDeclaring(quint16 width, quint16 height) {
    QByteArray gif = encoded(picture({8, 8}), "gif");
    qToLittleEndian(width, gif.data() + 6);
    qToLittleEndian(height, gif.data() + 8);
    const int paletteBytes = 3 << ((uchar(gif[10]) & 7) + 1);
    const int frame = 13 + paletteBytes;
    if (gif[frame] != ',')
        qFatal("the test GIF has no frame where expected");
    qToLittleEndian(width, gif.data() + frame + 5);
    qToLittleEndian(height, gif.data() + frame + 7);
    return gif;
}

QByteArray pngDeclaring(quint32 width, quint32 height) {
    QByteArray png = encoded(picture({8, 8}), "png");
    // The header chunk's data follows the signature, length and type; its checksum covers type
    // and data.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    const auto* checked = reinterpret_cast<const Bytef*>(png.constData() + 12);
    qToBigEndian(quint32(crc32(0, checked, 17)), png.data() + 29);
    return png;
}

QByteArray jpegDeclaring(quint16 width, quint16 height) {
    QByteArray jpeg = encoded(picture({8, 8}), "jpeg");
    const qsizetype frame = jpegSegment(jpeg, 0xC0);
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

// Two frames of 300 x 900, red then blue, looping forever, written with giflib.
QByteArray animatedGif() {
    QByteArray bytes;
    const OutputFunc append = [](GifFileType* gif, const GifByteType* data, int length) {
        static_cast<QByteArray*>(gif->UserData)
            ->append(reinterpret_cast<const char*>(data), length);
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, append, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType colors[2] = {{220, 0, 0}, {0, 0, 220}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifPutScreenDesc(gif, 300, 900, 8, 0, map);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, "\x01\x00\x00");
    EGifPutExtensionTrailer(gif);
    for (GifPixelType color : {GifPixelType(0), GifPixelType(1)}) {
        GraphicsControlBlock control{};
        control.DelayTime = 50;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)),
                         extension);
        EGifPutImageDesc(gif, 0, 0, 300, 900, false, nullptr);
        std::vector<GifPixelType> line(300, color);
        for (int y = 0; y < 900; ++y)
            EGifPutLine(gif, line.data(), 300);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// --- Capping the memory of a call.

qint64 addressSpaceInUse() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

qint64 peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool CanCapAddressSpace = false; // the sanitizer reserves more than any cap allows
#else
constexpr bool CanCapAddressSpace = true;
#endif

// While it lives, the process's address space may grow by `headroom` bytes at most, so that a
// fault cannot take the machine's memory: allocations beyond it fail.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(qint64 headroom) {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit cap = m_saved;
        cap.rlim_cur = std::min<rlim_t>(m_saved.rlim_max, rlim_t(addressSpaceInUse() + headroom));
        if (CanCapAddressSpace)
            setrlimit(RLIMIT_AS, &cap);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit m_saved{};
};

} // namespace

class ImageFitTest : public QObject {
    Q_OBJECT
private slots:
    // Only the height decides; the width keeps the proportions, an exact half going to the even
    // width.
    void fitsTallPicturesIntoTheView_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("view");
        QTest::addColumn<QSize>("fitted"); // an invalid size: left alone
        QTest::newRow("400 x 1000") << QSize(400, 1000) << 600 << QSize(232, 580);
        QTest::newRow("1000 x 601") << QSize(1000, 601) << 600 << QSize(965, 580);
        QTest::newRow("half rounds down to even") << QSize(401, 1160) << 600 << QSize(200, 580);
        QTest::newRow("half rounds up to even") << QSize(403, 1160) << 600 << QSize(202, 580);
        QTest::newRow("another view height") << QSize(1000, 1000) << 300 << QSize(280, 280);
        QTest::newRow("hair-thin keeps a column") << QSize(1, 5000) << 600 << QSize(1, 580);
        QTest::newRow("exactly the view's height") << QSize(500, 600) << 600 << QSize();
        QTest::newRow("lower than the view") << QSize(800, 300) << 600 << QSize();
        QTest::newRow("wide but low") << QSize(4000, 500) << 600 << QSize();
        QTest::newRow("view too low to hold a picture") << QSize(100, 100) << 20 << QSize();
        QTest::newRow("hidden view") << QSize(100, 100) << 0 << QSize();
    }
    void fitsTallPicturesIntoTheView() {
        QFETCH(QSize, size);
        QFETCH(int, view);
        QFETCH(QSize, fitted);
        const QByteArray original = encoded(picture(size), "png");
        QByteArray data = original;
        QCOMPARE(fitImageToViewer("OEBPS/images/page.png", data, view), fitted.isValid());
        if (fitted.isValid())
            QCOMPARE(decoded(data).image.size(), fitted);
        else
            QCOMPARE(data, original);
    }

    // The served image is in the format of the entry's name, at the fitted size, and shows the
    // same picture.
    void keepsItsFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("bmp");
        QTest::newRow("jpg") << "a.jpg" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "a.jpeg" << QByteArray("jpeg");
        QTest::newRow("gif") << "a.gif" << QByteArray("gif");
        QTest::newRow("png") << "a.png" << QByteArray("png");
        QTest::newRow("BMP") << "OEBPS/A.BMP" << QByteArray("bmp");
        QTest::newRow("Jpg") << "OEBPS/Cover.Jpg" << QByteArray("jpeg");
        QTest::newRow("JPEG") << "OEBPS/A.JPEG" << QByteArray("jpeg");
        QTest::newRow("GIF") << "OEBPS/A.GIF" << QByteArray("gif");
        QTest::newRow("PNG") << "OEBPS/A.PNG" << QByteArray("png");
    }
    void keepsItsFormat() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QByteArray data = encoded(picture({400, 1000}), format);
        QVERIFY(fitImageToViewer(name, data, ViewHeight));
        const Served served = decoded(data);
        QCOMPARE(served.format, format);
        QCOMPARE(served.image.size(), QSize(232, 580));
        QVERIFY(near(served.image.pixel(116, 72), Green));
        QVERIFY(near(served.image.pixel(58, 400), Red));
        QVERIFY(near(served.image.pixel(174, 400), Blue));
    }

    void keepsTransparency_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("gif") << QByteArray("gif");
    }
    void keepsTransparency() {
        QFETCH(QByteArray, format);
        QByteArray data = encoded(halfTransparent({400, 1000}), format);
        QVERIFY(fitImageToViewer("cover." + format, data, ViewHeight));
        const QImage served = decoded(data).image;
        QCOMPARE(served.size(), QSize(232, 580));
        QCOMPARE(qAlpha(served.pixel(58, 290)), 255);
        QVERIFY(near(served.pixel(58, 290), Red));
        QCOMPARE(qAlpha(served.pixel(174, 290)), 0);
    }

    // Fine detail is averaged, not dropped: the text of a scanned page stays legible.
    void shrinksSmoothly() {
        QByteArray data = encoded(checkerboard({400, 1000}), "png");
        QVERIFY(fitImageToViewer("scan.png", data, ViewHeight));
        const QImage served = decoded(data).image;
        QCOMPARE(served.size(), QSize(232, 580));
        for (int y = 1; y < served.height() - 1; ++y) {
            for (int x = 1; x < served.width() - 1; ++x) {
                const int grey = qGray(served.pixel(x, y));
                if (grey < 64 || grey > 192)
                    QFAIL(qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(grey)));
            }
        }
    }

    // A GIF holds 256 colours; a picture of many colours is reduced to them, not spoiled.
    void gifOfManyColours() {
        QByteArray data = encoded(redRamp({400, 1000}), "png");
        QVERIFY(fitImageToViewer("ramp.png", data, ViewHeight));
        const QImage ramp = decoded(data).image;
        QByteArray gif = encoded(redRamp({400, 1000}), "gif");
        QVERIFY(fitImageToViewer("ramp.gif", gif, ViewHeight));
        const QImage served = decoded(gif).image;
        QCOMPARE(served.size(), ramp.size());
        // Dithering scatters single pixels; the average over a patch keeps the colour.
        for (int x : {10, 116, 220}) {
            int red = 0;
            int expected = 0;
            for (int y = 100; y < 140; ++y) {
                red += qRed(served.pixel(x, y));
                expected += qRed(ramp.pixel(x, y));
            }
            QVERIFY2(qAbs(red - expected) / 40 < 24, qPrintable(QString("column %1").arg(x)));
        }
    }

    void animatedGifServedAsOneShrunkFrame() {
        QByteArray data = animatedGif();
        QCOMPARE(decoded(data).frames, 2);
        QVERIFY(fitImageToViewer("OEBPS/anim.gif", data, ViewHeight));
        const Served served = decoded(data);
        QCOMPARE(served.format, QByteArray("gif"));
        QCOMPARE(served.frames, 1);
        QCOMPARE(served.image.size(), QSize(193, 580)); // 580 x 300 / 900 = 193.3
        QVERIFY(near(served.image.pixel(96, 290), Red));
    }

    // The name alone decides: other entries are not looked at, whatever they hold.
    void otherEntriesLeftAlone_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("svg") << "cover.svg"
                             << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "width=\"400\" height=\"1000\"><rect width=\"400\" "
                                           "height=\"1000\" fill=\"red\"/></svg>");
        QTest::newRow("html") << "OEBPS/ch1.html"
                              << QByteArray("<html><body><img src=\"a.png\"/></body></html>");
        QTest::newRow("css") << "style.css" << QByteArray("img { height: 1000px }");
        QTest::newRow("webp named") << "photo.webp" << tallPng();
        QTest::newRow("tif named") << "scan.TIF" << tallPng();
        QTest::newRow("no extension") << "OEBPS/png" << tallPng();
        QTest::newRow("dot in a folder name") << "images.png/cover" << tallPng();
    }
    void otherEntriesLeftAlone() {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QByteArray served = data;
        QVERIFY(!fitImageToViewer(name, served, ViewHeight));
        QCOMPARE(served, data);
    }

    // A tall picture that cannot be decoded is served as the archive holds it.
    void damagedPicturesServedUnchanged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("jpeg cut after its frame header") << "a.jpg" << jpegCutAfterFrameHeader();
        QTest::newRow("jpeg with a broken Huffman table")
            << "a.jpg" << jpegWithBrokenHuffmanTable();
        QTest::newRow("jpeg with garbage after its start")
            << "a.jpg" << jpegWithGarbageAfterStart();
        QTest::newRow("empty jpeg") << "a.jpg" << QByteArray();
        QTest::newRow("png cut in its image data") << "a.png" << tallPng().chopped(60);
        QTest::newRow("png named jpg") << "a.jpg" << tallPng();
        QTest::newRow("text named gif") << "a.gif" << QByteArray(2000, 'x');
    }
    void damagedPicturesServedUnchanged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QByteArray served = data;
        QVERIFY(!fitImageToViewer(name, served, ViewHeight));
        QCOMPARE(served, data);
    }

    // Small files that declare gigantic pictures are served unchanged, without taking the memory
    // to decode them. The cap keeps a fault from taking the machine's memory; the peak shows
    // memory that was used.
    void hostilePicturesServedUnchanged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("declared");
        QTest::newRow("bmp") << "bomb.bmp" << bmpDeclaring(16000, 16000) << QSize(16000, 16000);
        QTest::newRow("bmp just over the limit")
            << "bomb.bmp" << bmpDeclaring(9000, 9000) << QSize(9000, 9000);
        QTest::newRow("gif") << "bomb.gif" << gifDeclaring(65535, 65535) << QSize(65535, 65535);
        QTest::newRow("png") << "bomb.png" << pngDeclaring(100000, 100000) << QSize(100000, 100000);
        QTest::newRow("jpeg") << "bomb.jpg" << jpegDeclaring(60000, 60000) << QSize(60000, 60000);
    }
    void hostilePicturesServedUnchanged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QSize, declared);
        QCOMPARE(declaredSize(data), declared);
        QByteArray served = data;
        const qint64 peakBefore = peakResidentBytes();
        bool fitted = false;
        {
            const AddressSpaceCap cap(qint64(1024) * 1024 * 1024);
            fitted = fitImageToViewer(name, served, ViewHeight);
        }
        QVERIFY(!fitted);
        QCOMPARE(served, data);
        QVERIFY(peakResidentBytes() - peakBefore < 64 * 1024 * 1024);
    }
};

QTEST_GUILESS_MAIN(ImageFitTest)
#include "test_image_fit.moc"
