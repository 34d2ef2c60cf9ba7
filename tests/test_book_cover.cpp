/*
 * Checks coverPictureName, which gives the stored archive name of a book's cover picture after
 * Book::openBook, or an empty string. Each data row builds an EPUB whose package document sits in
 * OEBPS/ and combines some of a manifest item marked cover-image, a cover meta naming an item id
 * or a path, and a guide reference to a picture or to a cover page whose first picture is taken.
 * Rows fix which source wins, how links are resolved and decoded, and which sources give no cover.
 * A last test opens two books on one Book to show the first book's cover is not carried over.
 */
#include "book/Book.h"
#include "book/BookCover.h"
#include "tests/TestBooks.h"

#include <QTest>

namespace {

using Files = QMap<QString, QByteArray>;

// The one text document each test package lists and puts in its spine, so the book has text beside
// whatever cover items a row adds.
const QByteArray TextItem =
    "<item id=\"text\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>";

// Builds a manifest item; the properties attribute is written only when given, so rows can mark an
// item cover-image or leave it plain.
QByteArray pictureItem(const QByteArray& id, const QByteArray& href, const QByteArray& type,
                       const QByteArray& properties = {}) {
    QByteArray item = "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\"";
    if (!properties.isEmpty())
        item += " properties=\"" + properties + "\"";
    return item + "/>";
}

// A cover meta whose content is an item id in most rows, and a path or a page's id in others.
QByteArray coverMeta(const QByteArray& content) {
    return "<meta name=\"cover\" content=\"" + content + "\"/>";
}

QByteArray guideCover(const QByteArray& href) {
    return "<reference type=\"cover\" title=\"Cover\" href=\"" + href + "\"/>";
}

} // namespace

// Registers the map type so QTest can carry it in a data column.
Q_DECLARE_METATYPE(Files)

class BookCoverTest : public QObject {
    Q_OBJECT
private slots:
    // Each way a book names its cover, their order, and the sources that name no picture the
    // archive holds. Files are given relative to the package document's folder OEBPS/.
    void coverPicture_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QByteArray>("guide");
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("expected");

        const QByteArray picture = "picture bytes";
        // The manifest href is in lower case but the archive stores images/Cover.JPG; the expected
        // result is the stored spelling under OEBPS/.
        QTest::newRow("item marked cover-image, name kept as stored")
            << QByteArray() << pictureItem("c", "images/cover.jpg", "image/jpeg", "cover-image")
            << QByteArray() << Files{{"images/Cover.JPG", picture}} << "OEBPS/images/Cover.JPG";
        QTest::newRow("marked svg picture")
            << QByteArray() << pictureItem("c", "cover.svg", "image/svg+xml", "cover-image")
            << QByteArray() << Files{{"cover.svg", "<svg/>"}} << "OEBPS/cover.svg";
        QTest::newRow("meta names the item's id")
            << coverMeta("cover-pic") << pictureItem("cover-pic", "c.png", "image/png")
            << QByteArray() << Files{{"c.png", picture}} << "OEBPS/c.png";
        // The meta names "other", yet the item marked cover-image wins, so the mark is looked at
        // before the meta.
        QTest::newRow("the marked item comes before the meta")
            << coverMeta("other")
            << pictureItem("other", "other.png", "image/png") +
                   pictureItem("c", "c.png", "image/png", "cover-image")
            << QByteArray() << Files{{"c.png", picture}, {"other.png", picture}} << "OEBPS/c.png";
        QTest::newRow("meta names a path instead of an id")
            << coverMeta("art/c.gif") << pictureItem("x", "art/c.gif", "image/gif") << QByteArray()
            << Files{{"art/c.gif", picture}} << "OEBPS/art/c.gif";
        // The meta names an XHTML page, so the cover is that page's first img, resolved from the
        // page's folder: "../img/c.jpg" from OEBPS/text/ gives OEBPS/img/c.jpg.
        QTest::newRow("meta names a cover page: its first picture")
            << coverMeta("page")
            << "<item id=\"page\" href=\"text/title.xhtml\" "
               "media-type=\"application/xhtml+xml\"/>" +
                   pictureItem("p", "img/c.jpg", "image/jpeg")
            << QByteArray()
            << Files{{"text/title.xhtml", xhtml("<p>By</p><img src=\"../img/c.jpg\" alt=\"\"/>")},
                     {"img/c.jpg", picture}}
            << "OEBPS/img/c.jpg";
        // The src is percent-encoded UTF-8; decoding %20 and %C3%A9 gives a space and é, which
        // matches the name stored in the archive.
        QTest::newRow("guide cover page with an img, escaped non-ASCII name")
            << QByteArray() << QByteArray() << guideCover("Text/Cover.xhtml")
            << Files{{"Text/Cover.xhtml",
                      xhtml("<div><img src=\"../Images/cover%20%C3%A9t%C3%A9.jpg\"/></div>")},
                     {"Images/cover \xc3\xa9t\xc3\xa9.jpg", picture}}
            << "OEBPS/Images/cover \u00e9t\u00e9.jpg";
        // The fragment #top is dropped from the guide's href, and an SVG image's xlink:href counts
        // as the page's picture.
        QTest::newRow("guide cover page with an SVG image")
            << QByteArray() << QByteArray() << guideCover("cover.xhtml#top")
            << Files{{"cover.xhtml",
                      xhtml("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 6 9\">"
                            "<image width=\"6\" height=\"9\" xlink:href=\"cover.jpeg\"/></svg>")},
                     {"cover.jpeg", picture}}
            << "OEBPS/cover.jpeg";
        QTest::newRow("guide cover is a picture")
            << QByteArray() << QByteArray() << guideCover("cover.png")
            << Files{{"cover.png", picture}} << "OEBPS/cover.png";
        // The marked item's file is not in the archive, so the search goes on to the guide's
        // picture.
        QTest::newRow("marked picture missing: the guide's")
            << QByteArray() << pictureItem("c", "gone.jpg", "image/jpeg", "cover-image")
            << guideCover("cover.png") << Files{{"cover.png", picture}} << "OEBPS/cover.png";
        QTest::newRow("meta names no item, no guide")
            << coverMeta("nothing") << QByteArray() << QByteArray() << Files{} << QString();
        QTest::newRow("guide cover page without a picture")
            << QByteArray() << QByteArray() << guideCover("cover.xhtml")
            << Files{{"cover.xhtml", xhtml("<h1>Title</h1>")}} << QString();
        // The unquoted attribute and the entity undeclared in XML make the page unreadable as XML,
        // so no picture is taken from it even though c.png is present.
        QTest::newRow("guide cover page that is no XML")
            << QByteArray() << QByteArray() << guideCover("cover.xhtml")
            << Files{{"cover.xhtml", "<html><body><p>&nbsp;<img src=c.png></body></html>"},
                     {"c.png", picture}}
            << QString();
        // A picture outside the archive gives no cover.
        QTest::newRow("cover page's picture leads out of the book")
            << QByteArray() << QByteArray() << guideCover("cover.xhtml")
            << Files{{"cover.xhtml", xhtml("<img src=\"http://example.com/c.png\"/>")}}
            << QString();
        QTest::newRow("no cover named")
            << QByteArray() << QByteArray() << QByteArray() << Files{} << QString();
    }
    void coverPicture() {
        QFETCH(QByteArray, metadata);
        QFETCH(QByteArray, manifest);
        QFETCH(QByteArray, guide);
        QFETCH(Files, files);
        QFETCH(QString, expected);
        EpubWriter w;
        // The package is at OEBPS/content.opf, so the row's files are added under OEBPS/ to match
        // hrefs relative to it; an empty guide is passed as a null array so opfXml writes no guide
        // element at all.
        w.container("OEBPS/content.opf")
            .add("OEBPS/content.opf",
                 opfXml("<dc:title>Covers</dc:title>" + metadata, TextItem + manifest,
                        "<itemref idref=\"text\"/>", guide.isEmpty() ? QByteArray() : guide))
            .add("OEBPS/text.xhtml", xhtml("<p>Text</p>"));
        for (auto i = files.cbegin(); i != files.cend(); ++i)
            w.add("OEBPS/" + i.key(), i.value());
        BookFolder folder;
        Book book;
        // openBook must succeed first, so a row whose book fails to open is reported as such, not
        // as a wrong cover.
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        QCOMPARE(coverPictureName(book), expected);
    }

    // A book opened after one with a cover does not keep the first one's.
    void nextBookForgetsTheCover() {
        BookFolder folder;
        EpubWriter withCover;
        // This package sits at the archive root, so the expected cover name has no folder.
        withCover.container("content.opf")
            .add("content.opf",
                 opfXml(coverMeta("c"), TextItem + pictureItem("c", "c.png", "image/png"),
                        "<itemref idref=\"text\"/>"))
            .add("text.xhtml", xhtml("<p>Text</p>"))
            .add("c.png", "picture");
        EpubWriter without;
        without.container("content.opf")
            .add("content.opf", opfXml({}, TextItem, "<itemref idref=\"text\"/>"))
            .add("text.xhtml", xhtml("<p>Text</p>"));
        Book book;
        // Both books are opened on the same Book; the second names no cover, so an empty name
        // shows the first book's cover was cleared by the second open.
        book.openBook(folder.write(withCover, "a.epub"));
        QCOMPARE(coverPictureName(book), QString("c.png"));
        book.openBook(folder.write(without, "b.epub"));
        QCOMPARE(coverPictureName(book), QString());
    }
};

QTEST_GUILESS_MAIN(BookCoverTest)
#include "test_book_cover.moc"
