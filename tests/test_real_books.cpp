#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "protocol/ContentResolver.h"
#include "tests/EngineTestMain.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"
#include "tests/ViewScript.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

// Books as they come from shops and converters: pictures and SVG pages in the spine, file names
// with blanks and letters beyond ASCII, embedded fonts and encrypted content.

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;

/// An SVG document whose root element carries `attributes`.
QByteArray svg(const QByteArray& attributes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" " +
           attributes + "><rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"navy\"/></svg>";
}

const int PerPage = linesPerPage(QSize(ViewWidth, ViewHeight));

/// A chapter that holds `text` and fills `pages` pages of the test view.
QByteArray chapter(int pages, const QByteArray& text = {}) {
    QByteArray filler;
    for (int i = 1; i < (pages - 1) * PerPage + 2; ++i)
        filler += "<p style=\"margin:0; line-height: 20px\">.</p>";
    return xhtml("<div>" + text + "</div>" + (pages > 1 ? filler : QByteArray()),
                 "<style>html,body{margin:0;padding:0;border:0}</style>");
}

/// A book of one manifest and spine; the package document lies in OEBPS/.
EpubWriter bookOf(const QByteArray& manifest, const QByteArray& spine) {
    EpubWriter w;
    w.container("OEBPS/content.opf")
        .add("OEBPS/content.opf", opfXml("<dc:title>Real</dc:title>", manifest, spine));
    return w;
}

struct Reader : ReaderWindow {
    Reader() : ReaderWindow(QSize(ViewWidth, ViewHeight)) {}
    /// The text of the document page `page` shows.
    QString textOfPage(int page) {
        viewer().goToPage(page);
        waitUntil([this] { return !viewer().isShowing(); }, 20000);
        return evaluate(*window.htmlView(), QStringLiteral("document.body.textContent")).toString();
    }
};

} // namespace

class RealBooksTest : public QObject {
    Q_OBJECT
private slots:
    void init() { startReaderTest(); }
    void cleanup() { endReaderTest(); }

    // The manifest lists the pages in another order than the spine; a picture used by a chapter
    // stays a resource.
    void picturesAndSvgPagesInSpineOrder() {
        BookFolder folder;
        EpubWriter w =
            bookOf("<item id=\"photo\" href=\"Images/Photo.jpg\" media-type=\"image/jpeg\"/>"
                   "<item id=\"inline\" href=\"Images/inline.png\" media-type=\"image/png\"/>"
                   "<item id=\"map\" href=\"map.svg\" media-type=\"image/svg+xml\"/>"
                   "<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"two\" href=\"two.xhtml\" media-type=\"application/xhtml+xml\"/>",
                   "<itemref idref=\"one\"/><itemref idref=\"map\"/><itemref idref=\"photo\"/>"
                   "<itemref idref=\"two\"/>");
        w.add("OEBPS/one.xhtml", chapter(2, "<img src=\"Images/inline.png\"/>"))
            .add("OEBPS/two.xhtml", chapter(1))
            .add("OEBPS/map.svg", svg("width=\"100%\" height=\"100%\" viewBox=\"0 0 100 100\""))
            .add("OEBPS/Images/Photo.jpg", pictureBytes({160, 120}, "JPEG"))
            .add("OEBPS/Images/inline.png", pictureBytes({20, 20}, "PNG"));
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(pageRows(r.viewer().pageTable(), false),
                 QStringList({"1 1 one.xhtml", "2 2 one.xhtml", "3 1 map.svg",
                              "4 1 images/photo.jpg", "5 1 two.xhtml"}));
        r.viewer().goToPage(4);
        WAIT_SHOWN(r);
        QCOMPARE(r.page(), 4);
        QVERIFY(r.window.htmlView()->locationUrl().endsWith("images/photo.jpg"));
        QCOMPARE(evaluate(*r.window.htmlView(),
                          "(function(){var i=document.images[0];"
                          "return i ? i.naturalWidth + 'x' + i.naturalHeight : '';})()")
                     .toString(),
                 QString("160x120"));
    }

    // A picture is one page whatever its size: a tall one is fitted before it is served, a wide
    // one is shrunk to the view by the engine.
    void aPictureIsOnePage_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("small jpeg") << QSize(100, 50) << QByteArray("JPEG");
        QTest::newRow("tall jpeg") << QSize(200, 1000) << QByteArray("JPEG");
        QTest::newRow("wide png") << QSize(1600, 250) << QByteArray("PNG");
        QTest::newRow("large png") << QSize(1200, 1800) << QByteArray("PNG");
    }
    void aPictureIsOnePage() {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        const QByteArray type = format == "JPEG" ? "image/jpeg" : "image/png";
        const QByteArray href = format == "JPEG" ? "page.jpg" : "page.png";
        BookFolder folder;
        EpubWriter w = bookOf("<item id=\"p\" href=\"" + href + "\" media-type=\"" + type + "\"/>",
                              "<itemref idref=\"p\"/>");
        w.add("OEBPS/" + href, pictureBytes(size, format.constData()));
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(pageRows(r.viewer().pageTable(), false), QStringList({"1 1 " + href}));
        const QString inView = "(function(){var b=document.images[0].getBoundingClientRect();"
                               "return b.left>=0&&b.top>=0&&b.right<=innerWidth&&"
                               "b.bottom<=innerHeight&&b.width>0;})()";
        QVERIFY(evaluate(*r.window.htmlView(), inView).toBool());
        // The picture stands on the page's white, not on the engine's dark backdrop.
        QCOMPARE(evaluate(*r.window.htmlView(), "getComputedStyle(document.body).backgroundColor")
                     .toString(),
                 QString("rgb(255, 255, 255)"));
    }

    // An SVG page is one page, shown whole: a drawing larger than the view is scaled to fit.
    void svgPages_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::newRow("fills the view") << QByteArray("width=\"100%\" height=\"100%\"");
        QTest::newRow("no size") << QByteArray("viewBox=\"0 0 600 800\"");
        QTest::newRow("smaller than the view") << QByteArray("width=\"200\" height=\"100\"");
        QTest::newRow("2.3 views high") << QByteArray("width=\"300\" height=\"690\"");
        QTest::newRow("wider than the view") << QByteArray("width=\"1000\" height=\"200\"");
    }
    void svgPages() {
        QFETCH(QByteArray, attributes);
        BookFolder folder;
        EpubWriter w = bookOf("<item id=\"p\" href=\"p.svg\" media-type=\"image/svg+xml\"/>",
                              "<itemref idref=\"p\"/>");
        w.add("OEBPS/p.svg", svg(attributes));
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(r.page(), 1);
        const QString inView = "(function(){var b=document.documentElement.getBoundingClientRect()"
                               ", z=parseFloat(document.documentElement.style.zoom||'1');"
                               "return b.right*z<=innerWidth+1&&b.bottom*z<=innerHeight+1;})()";
        QVERIFY(evaluate(*r.window.htmlView(), inView).toBool());
    }

    // File names with blanks and letters beyond ASCII, written escaped or not in the manifest.
    void escapedFileNamesShowTheirText() {
        BookFolder folder;
        EpubWriter w = bookOf("<item id=\"a\" href=\"Text/chapter%201.xhtml\"/>"
                              "<item id=\"b\" href=\"Text/Kapitel_%C3%BC.xhtml\"/>"
                              "<item id=\"c\" href=\"Text/Kapitel_\xC3\xB6.xhtml\"/>",
                              "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>");
        w.add("OEBPS/Text/chapter 1.xhtml", chapter(1, "Blank in the name"))
            .add("OEBPS/Text/Kapitel_\u00fc.xhtml", chapter(1, "Escaped umlaut"))
            .add("OEBPS/Text/Kapitel_\u00f6.xhtml", chapter(1, "Plain umlaut"));
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.textOfPage(1).trimmed(), QString("Blank in the name"));
        QCOMPARE(r.textOfPage(2).trimmed(), QString("Escaped umlaut"));
        QCOMPARE(r.textOfPage(3).trimmed(), QString("Plain umlaut"));
    }

    // Documents are pages by their media type, whatever their names; a document only scripts
    // would fill is one page that says so, at its place; a document the archive lacks is left
    // out and the reader is told once; a document outside the spine is no page.
    void readingOrderOfAnUntidyBook() {
        BookFolder folder;
        const QByteArray x = "\" media-type=\"application/xhtml+xml\"/>";
        EpubWriter w =
            bookOf("<item id=\"nav\" href=\"nav.xhtml" + x + "<item id=\"one\" href=\"one.xhtml" +
                       x + "<item id=\"odd\" href=\"content_001.foo" + x +
                       "<item id=\"html\" href=\"html.xhtml\" media-type=\"text/html\"/>"
                       "<item id=\"gone\" href=\"gone.xhtml" +
                       x + "<item id=\"app\" href=\"app.xhtml" + x +
                       "<item id=\"two\" href=\"two.xhtml" + x,
                   "<itemref idref=\"one\"/><itemref idref=\"odd\"/>"
                   "<itemref idref=\"html\"/><itemref idref=\"gone\"/>"
                   "<itemref idref=\"app\"/><itemref idref=\"two\"/>");
        w.add("OEBPS/nav.xhtml", chapter(1, "Navigation"))
            .add("OEBPS/one.xhtml", chapter(2, "One"))
            .add("OEBPS/content_001.foo", chapter(1, "Odd name"))
            .add("OEBPS/html.xhtml", chapter(1, "Listed as HTML"))
            .add("OEBPS/app.xhtml",
                 xhtml("<div id=\"app\"></div><script>document.body.textContent='Made';</script>"))
            .add("OEBPS/two.xhtml", chapter(1, "Two"));
        MessageBoxRecorder boxes;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(pageRows(r.viewer().pageTable(), false),
                 QStringList({"1 1 one.xhtml", "2 2 one.xhtml", "3 1 content_001.foo",
                              "4 1 html.xhtml", "5 1 app.xhtml", "6 1 two.xhtml"}));
        QCOMPARE(boxes.texts(),
                 QStringList({"1 of 6 documents of this book is missing; it is left out."}));
        QCOMPARE(r.textOfPage(3).trimmed(), QString("Odd name"));
        QVERIFY(r.textOfPage(5).contains(Book::MadeByScriptsMessage));
        QCOMPARE(r.textOfPage(6).trimmed(), QString("Two"));
    }

    // Thousands of documents the file lacks are never loaded: the count ends with the one
    // there is (the generous limit of openCounted only catches a count that does not end).
    void missingDocumentsAreNotLoaded() {
        constexpr int Documents = 10000;
        QByteArray manifest;
        QByteArray spine;
        for (int i = 0; i < Documents; ++i) {
            const QByteArray id = "d" + QByteArray::number(i);
            manifest += "<item id=\"" + id + "\" href=\"" + id +
                        ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
        }
        EpubWriter w = bookOf(manifest, spine);
        w.add("OEBPS/d0.xhtml", chapter(1, "The only one"));
        MessageBoxRecorder boxes;
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QCOMPARE(pageRows(r.viewer().pageTable(), false), QStringList({"1 1 d0.xhtml"}));
        QCOMPARE(boxes.texts(),
                 QStringList({"9999 of 10000 documents of this book are missing; they are "
                              "left out."}));
    }

    // An encrypted chapter shows the message instead of its bytes.
    void protectedBookSaysSo() {
        BookFolder folder;
        EpubWriter w = bookOf("<item id=\"c\" href=\"c.xhtml\"/>", "<itemref idref=\"c\"/>");
        w.add("META-INF/encryption.xml",
              "<encryption xmlns='urn:oasis:names:tc:opendocument:xmlns:container' "
              "xmlns:enc='http://www.w3.org/2001/04/xmlenc#'><enc:EncryptedData>"
              "<enc:EncryptionMethod Algorithm='http://www.w3.org/2001/04/xmlenc#aes128-cbc'/>"
              "<enc:CipherData><enc:CipherReference URI='OEBPS/c.xhtml'/></enc:CipherData>"
              "</enc:EncryptedData></encryption>")
            .add("OEBPS/c.xhtml", "\x13\x37 encrypted bytes");
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, folder.write(w));
        QVERIFY(r.book().isProtected());
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(r.textOfPage(1).contains(Book::ProtectedMessage));
    }
};

PAGOLIN_ENGINE_TEST_MAIN(RealBooksTest)
#include "test_real_books.moc"
