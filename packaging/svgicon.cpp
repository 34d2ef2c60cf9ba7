// Draws the program's icon (an SVG drawing) as PNG pictures of the sizes the icon theme keeps.
// Usage: svgicon DRAWING.svg OUTDIR SIZE...; writes OUTDIR/SIZExSIZE/apps/pagolin.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        fprintf(stderr, "usage: svgicon DRAWING.svg OUTDIR SIZE...\n");
        return 1;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QSvgRenderer drawing(args.at(1));
    if (!drawing.isValid()) {
        fprintf(stderr, "svgicon: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const QString& arg : args.mid(3)) {
        const int size = arg.toInt();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawing.render(&painter);
        painter.end();
        if (size < 1 || !QDir().mkpath(folder) ||
            !picture.save(folder + QStringLiteral("/pagolin.png"), "PNG")) {
            fprintf(stderr, "svgicon: cannot write the %s picture\n", qPrintable(arg));
            return 1;
        }
    }
    return 0;
}
