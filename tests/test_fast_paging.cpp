#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "book/Book.h"
#include "book/Pagination.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "viewer/BookViewer.h"
#include "viewer/EventWait.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/HtmlView.h"

#include <QBuffer>
#include <QImage>
#include <QWebEnginePage>

namespace {

constexpr QSize View(400, 300);

QByteArray pngImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray lines(int count, const QByteArray& line) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += line + " " + QByteArray::number(i) + "\n";
    return out;
}

QByteArray paragraphs(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "<p>Paragraph " + QByteArray::number(i) +
               " of ordinary prose that wraps over a few lines in a narrow view, with some "
               "words and more words to make it long enough.</p>\n";
    return out;
}

struct Chapter {
    QByteArray name;
    QByteArray content;
    QByteArray mediaType = "application/xhtml+xml";
};

/// Chapters whose layout depends on many kinds of style: margins on the root and the body,
/// floats, pictures, long preformatted text, root-relative units, view-relative units.
std::vector<Chapter> variedChapters() {
    const QByteArray css = "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\"/>";
    return {
        {"margins.xhtml",
         xhtml(paragraphs(12), "<style>html{margin:25px;padding:5px} body{margin:40px 10px;"
                               "padding:7px;border:6px solid red}</style>")},
        {"floats.xhtml",
         xhtml("<div style=\"float:left;width:120px;height:700px;background:#ccc\"></div>" +
                   paragraphs(3) + "<div style=\"float:right;width:80px;height:950px\"></div>",
               css)},
        {"picture.xhtml", xhtml("<p>Before</p><img src=\"tall.png\" alt=\"tall\"/><p>After</p>"
                                "<img src=\"wide.png\" alt=\"wide\" style=\"width:100%\"/>",
                                css)},
        {"pre.xhtml", xhtml("<pre>" +
                            lines(140, "a line of preformatted text that is wide, "
                                       "much wider than the narrow view it is in") +
                            "</pre>")},
        {"short.xhtml", xhtml("<p>Just a few lines.</p>", css)},
        {"long.xhtml", xhtml(paragraphs(160), css)},
        {"rem.xhtml", xhtml("<div class=\"rem\">" + paragraphs(9) + "</div>",
                            "<style>html{font-size:23px} :root{line-height:1.7}"
                            " .rem p{margin:1.5rem 0;font-size:0.8rem}</style>")},
        {"vh.xhtml", xhtml("<div style=\"height:130vh\"></div><p>end</p><div style=\"height:45vh\">"
                           "</div>")},
        {"empty.xhtml", xhtml("")},
        {"broken.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Unclosed " +
                             paragraphs(10) + "</body></html>"},
        {"quirks.html",
         "<html><head><style>body{margin:0}</style></head><body><table><tr><td height=\"100%\">"
         "cell</td></tr></table>" +
             paragraphs(15) + "</body></html>",
         "text/html"},
        {"drawing.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"1000\">"
         "<rect width=\"300\" height=\"1000\" fill=\"blue\"/></svg>",
         "image/svg+xml"},
        {"Name With Blank.xhtml", xhtml(paragraphs(20), css)},
    };
}

QString variedBook(BookFolder& folder) {
    EpubWriter w;
    QByteArray manifest =
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
        "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>"
        "<item id=\"tall\" href=\"tall.png\" media-type=\"image/png\"/>"
        "<item id=\"wide\" href=\"wide.png\" media-type=\"image/png\"/>";
    QByteArray spine, points;
    int n = 0;
    for (const Chapter& c : variedChapters()) {
        const QByteArray id = "c" + QByteArray::number(++n);
        QByteArray href = c.name;
        href.replace(" ", "%20");
        manifest +=
            "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + c.mediaType + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        points += navPoint(id, href);
        w.add(QString::fromUtf8(c.name), c.content);
    }
    // A fragment entry, and a document the package names but the archive lacks.
    points += navPoint("Into the long one", "long.xhtml#p40");
    manifest += "<item id=\"gone\" href=\"missing.xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"gone\"/>";
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Varied</dc:title>", manifest, spine))
        .add("toc.ncx", ncxXml(points))
        .add("style.css", "body{margin:1em 2em;font-family:serif} p{text-indent:1em;margin:0.4em 0}"
                          " h1{margin-top:3em}")
        .add("tall.png", pngImage(200, 900))
        .add("wide.png", pngImage(900, 200));
    return folder.write(w);
}

} // namespace

class FastPagingTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
    }
    void cleanup() { setMessageBoxResponder(nullptr); }

    // The background count gives, row for row, the table of the one-by-one reference.
    void countingEqualsTheReference() {
        BookFolder folder;
        const QString path = variedBook(folder);
        ReaderWindow r(View);
        BookViewer& viewer = *r.window.viewerPanel();
        viewer.setUseCache(false);
        viewer.setSequential(true);
        r.window.OpenBook(path);
        QVERIFY(!viewer.isCounting());
        const QStringList reference = pageRows(r.book());
        const int referenceCount = r.book().FPageCount;
        QVERIFY(referenceCount > 40);

        viewer.setSequential(false);
        r.window.OpenBook(path);
        QCOMPARE(r.book().FCurrPage, 1);
        ProcessEventsUntil([&] { return !viewer.isCounting(); });
        QCOMPARE(pageRows(r.book()), reference);
        QCOMPARE(r.book().FPageCount, referenceCount);
        QCOMPARE(r.box(), QString("1 / %1").arg(referenceCount));
    }
};

PAGOLIN_ENGINE_TEST_MAIN(FastPagingTest)
#include "test_fast_paging.moc"
