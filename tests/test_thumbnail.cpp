#include "tests/BrokenBooks.h"
#include "tests/ChildRun.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

/// How `pagolin --thumbnail` ended.
struct Thumbnail {
    int exitCode = -1;
    QJsonObject json;
    QByteArray errors;
    QImage picture; ///< what it wrote; null when it wrote nothing
};

Thumbnail thumbnail(const QString& book, const QString& out, int size) {
    QProcess p;
    p.start(PAGOLIN_BINARY, {"--thumbnail", book, out, QString::number(size)});
    p.waitForFinished(60000);
    Thumbnail t;
    t.exitCode = p.exitCode();
    t.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    t.errors = p.readAllStandardError();
    if (QFileInfo::exists(out))
        t.picture = QImage(out, "PNG");
    return t;
}

/// A book of one page of text whose package names `coverItem` (manifest XML) as its cover,
/// with `files` (archive name, bytes) added.
QString coverBook(BookFolder& folder, const QByteArray& coverItem,
                  const QList<std::pair<QString, QByteArray>>& files,
                  const QString& name = "book.epub") {
    EpubWriter w;
    w.container("OEBPS/content.opf")
        .add("OEBPS/content.opf",
             opfXml("<dc:title>Cover</dc:title>",
                    "<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>" +
                        coverItem,
                    "<itemref idref=\"t\"/>"))
        .add("OEBPS/t.xhtml", xhtml("<p>Text</p>"));
    for (const auto& [file, bytes] : files)
        w.add(file, bytes);
    return folder.write(w, name);
}

QByteArray coverItem(const QByteArray& href, const QByteArray& mediaType) {
    return "<item id=\"c\" href=\"" + href + "\" media-type=\"" + mediaType +
           "\" properties=\"cover-image\"/>";
}

/// A drawing of `size` user units, dark blue in its top-left quarter, white elsewhere, as
/// pictureBytes() draws pictures.
QByteArray svgDrawing(QSize size) {
    const QByteArray w = QByteArray::number(size.width());
    const QByteArray h = QByteArray::number(size.height());
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + w + " " + h + "\"><rect width=\"" + w + "\" height=\"" + h +
           "\" fill=\"white\"/><rect width=\"" + QByteArray::number(size.width() / 2) +
           "\" height=\"" + QByteArray::number(size.height() / 2) + "\" fill=\"#00008b\"/></svg>";
}

bool isDarkBlue(QRgb c) {
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 100;
}

bool isWhite(QRgb c) {
    return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220;
}

} // namespace

class ThumbnailTest : public QObject {
    Q_OBJECT
private slots:
    // The cover picture, fitted into SIZE x SIZE with its proportions kept: large pictures are
    // made smaller, small ones kept as they are, drawings drawn at the size. Nothing but JSON
    // is printed.
    void coverPictureFitted_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("bookName");
        QTest::newRow("JPEG at 128")
            << QByteArray("JPEG") << QSize(300, 450) << 128 << QSize(85, 128) << "book.epub";
        QTest::newRow("PNG at 512")
            << QByteArray("PNG") << QSize(1200, 1800) << 512 << QSize(341, 512) << "book.epub";
        QTest::newRow("wide BMP at 128")
            << QByteArray("BMP") << QSize(400, 200) << 128 << QSize(128, 64) << "book.epub";
        QTest::newRow("small picture kept")
            << QByteArray("PNG") << QSize(200, 300) << 512 << QSize(200, 300) << "book.epub";
        QTest::newRow("SVG drawn at 512")
            << QByteArray("SVG") << QSize(60, 90) << 512 << QSize(341, 512) << "book.epub";
        QTest::newRow("book named with a space and accents")
            << QByteArray("JPEG") << QSize(300, 450) << 128 << QSize(85, 128)
            << "B\u00fccher \u00fcber Caf\u00e9s.epub";
    }
    void coverPictureFitted() {
        QFETCH(QByteArray, format);
        QFETCH(QSize, pictureSize);
        QFETCH(int, size);
        QFETCH(QSize, expected);
        QFETCH(QString, bookName);
        const bool drawing = format == "SVG";
        const QByteArray file = "images/cover." + format.toLower();
        const QByteArray bytes =
            drawing ? svgDrawing(pictureSize) : pictureBytes(pictureSize, format.constData());
        BookFolder folder;
        const QString book = coverBook(
            folder, coverItem(file, drawing ? "image/svg+xml" : "image/" + format.toLower()),
            {{"OEBPS/" + file, bytes}}, bookName);
        const Thumbnail t = thumbnail(book, folder.path("Vorschau \u00e9.png"), size);
        QCOMPARE(t.exitCode, 0);
        QCOMPARE(t.errors, QByteArray());
        QCOMPARE(t.json["status"].toString(), QString("ok"));
        QCOMPARE(t.json["cover"].toString(), QString("OEBPS/" + file));
        QCOMPARE(t.picture.size(), expected);
        QCOMPARE(QSize(t.json["width"].toInt(), t.json["height"].toInt()), expected);
        // The picture itself, not something else of that size: its dark quarter and the rest.
        QVERIFY(isDarkBlue(t.picture.pixel(expected.width() / 4, expected.height() / 4)));
        QVERIFY(isWhite(t.picture.pixel(expected.width() * 3 / 4, expected.height() * 3 / 4)));
    }

    // A book without a cover picture, or with one that cannot be read, shows page 1 as the
    // reader shows it: a page in the proportions of a book's page, its text area in the middle.
    void firstPageWithoutACover_data() {
        QTest::addColumn<QByteArray>("cover");
        QTest::newRow("no cover") << QByteArray();
        QTest::newRow("cover that is no picture") << QByteArray("not a picture");
    }
    void firstPageWithoutACover() {
        QFETCH(QByteArray, cover);
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf",
                 opfXml("<dc:title>Red</dc:title>",
                        "<item id=\"t\" href=\"t.xhtml\" media-type=\"application/xhtml+xml\"/>" +
                            (cover.isNull() ? QByteArray() : coverItem("c.jpg", "image/jpeg")),
                        "<itemref idref=\"t\"/>"))
            .add("t.xhtml", xhtml("<div style=\"background: #c00000; height: 5000px\">Text</div>"));
        if (!cover.isNull())
            w.add("c.jpg", cover);
        const Thumbnail t = thumbnail(folder.write(w), folder.path("out.png"), 128);
        QCOMPARE(t.exitCode, 0);
        QCOMPARE(t.errors, QByteArray());
        QCOMPARE(t.json["cover"].toString(), QString());
        QCOMPARE(t.picture.size(), QSize(96, 128));
        const QRgb middle = t.picture.pixel(48, 64);
        QVERIFY2(qRed(middle) > 150 && qGreen(middle) < 60 && qBlue(middle) < 60,
                 qPrintable(QString::number(middle, 16)));
        QVERIFY(isWhite(t.picture.pixel(1, 1)));
    }

    // A huge cover picture is made small while it is read: the program holds little memory.
    void hugeCoverReadSmall() {
        BookFolder folder;
        QString book;
        {
            const QByteArray huge = pictureBytes(QSize(6000, 9000), "JPEG");
            book = coverBook(folder, coverItem("c.jpg", "image/jpeg"), {{"OEBPS/c.jpg", huge}});
        }
        const QString out = folder.path("out.png");
        const ChildRun run = runChild(PAGOLIN_BINARY, {"--thumbnail", book, out, "512"}, 60000);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QImage(out).size(), QSize(341, 512));
        // Decoded whole, the picture alone would take 206 MiB.
        constexpr qint64 LimitKiB = 160 * 1024;
        QVERIFY2(run.peakKiB < LimitKiB, qPrintable(QString("%1 MiB").arg(run.peakKiB / 1024)));
    }

    // A book that cannot be opened writes nothing, says why and ends with an error status.
    void brokenBookWritesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("status");
        QTest::newRow("not a ZIP archive") << "text" << 1 << "error";
        QTest::newRow("cut short") << "truncated" << 1 << "error";
        QTest::newRow("missing") << "missing" << 1 << "error";
        QTest::newRow("unknown format") << "unknown" << 2 << "unknown-format";
        QTest::newRow("no readable page") << "unreadable" << 1 << "error";
    }
    void brokenBookWritesNothing() {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, status);
        BookFolder folder;
        QString book;
        if (kind == "truncated") {
            BookFolder whole;
            QFile file(coverBook(whole, coverItem("c.png", "image/png"),
                                 {{"OEBPS/c.png", pictureBytes(QSize(300, 450))}}));
            QVERIFY(file.open(QIODevice::ReadOnly));
            book = folder.writeRaw(file.readAll().left(file.size() / 2), "cut.epub");
        } else {
            book = brokenBook(folder, kind);
        }
        const QString out = folder.path("out.png");
        const Thumbnail t = thumbnail(book, out, 128);
        QCOMPARE(t.exitCode, exitCode);
        QCOMPARE(t.json["status"].toString(), status);
        QVERIFY(!t.json["message"].toString().isEmpty() || kind == "unknown");
        QVERIFY(!QFileInfo::exists(out));
    }

    void unwritablePictureIsAnError() {
        BookFolder folder;
        const QString book = coverBook(folder, coverItem("c.png", "image/png"),
                                       {{"OEBPS/c.png", pictureBytes(QSize(30, 45))}});
        const Thumbnail t = thumbnail(book, folder.path("no/such/folder/out.png"), 128);
        QCOMPARE(t.exitCode, 1);
        QVERIFY(t.json["message"].toString().contains("cannot be written"));
    }
};

QTEST_MAIN(ThumbnailTest)
#include "test_thumbnail.moc"
