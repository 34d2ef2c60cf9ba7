// Time to fit a scanned page of 3000 x 4000 pixels, as JPEG and as PNG, into a 600-pixel view.
//
//   bench_image_fit [RUNS]

#include "protocol/ImageFitter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int ViewHeight = 600;

// A page of dark word-sized blocks on lines over slightly uneven paper, like a scan: enough
// detail that neither format compresses it to nothing.
QImage scannedPage() {
    // Every call paints the same page, because the random generator below is seeded with a fixed
    // value; separate starts of the benchmark therefore time the same bytes.
    QImage page(3000, 4000, QImage::Format_RGB32);
    page.fill(QColor(246, 243, 235));
    QRandomGenerator random(42);
    QPainter painter(&page);
    // 20000 specks of 3 x 3 pixels in shades 225 to 249, each with its blue 8 lower, make the
    // paper uneven.
    for (int i = 0; i < 20000; ++i) {
        const int shade = 225 + int(random.bounded(25));
        painter.fillRect(int(random.bounded(3000)), int(random.bounded(4000)), 3, 3,
                         QColor(shade, shade, shade - 8));
    }
    for (int y = 200; y < 3800; y += 48) {
        for (int x = 250; x < 2700;) {
            const int word = 30 + int(random.bounded(140));
            painter.fillRect(x, y, word, 26, QColor(30, 30, 34));
            x += word + 18;
        }
    }
    return page;
}

// The image is encoded into memory, so each timed fit starts from encoded bytes and no disk read
// falls inside the timing.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

void measure(const char* label, const QString& entryName, const QByteArray& bytes, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // Each run gets a fresh copy, so every run starts from the same encoded bytes, whatever
        // the call does with the array it is given.
        QByteArray data = bytes;
        QElapsedTimer timer;
        timer.start();
        const bool fitted = fitImageToViewer(entryName, data, ViewHeight);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!fitted) {
            std::printf("%s: not fitted\n", label);
            return;
        }
    }
    // After sorting, the median is the middle element: with 10 runs that is times[5], the upper of
    // the two middle ones.
    std::sort(times.begin(), times.end());
    std::printf(
        "%-5s 3000 x 4000, %7.0f KB: median %6.1f ms, min %6.1f ms, max %6.1f ms (%d runs)\n",
        label, bytes.size() / 1024.0, times[times.size() / 2], times.front(), times.back(), runs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A RUNS value that is not a number reads as 0 and is raised to 1; with no argument there are
    // 10 runs.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    const QImage page = scannedPage();
    measure("JPEG", "OEBPS/scan.jpg", encoded(page, "jpeg"), runs);
    measure("PNG", "OEBPS/scan.png", encoded(page, "png"), runs);
    return 0;
}
