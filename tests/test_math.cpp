#include "app/MessageBoxes.h"
#include "protocol/ReaderFiles.h"
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QJsonDocument>
#include <QJsonObject>

// Mathematics written in MathML is drawn as mathematics, in the view and in the pages that
// count, and only where a document holds some.

namespace {

const QByteArray MathNs = "http://www.w3.org/1998/Math/MathML";

QByteArray prose(int paragraphs, const QByteArray& word = "Prose") {
    QByteArray out;
    for (int i = 1; i <= paragraphs; ++i)
        out += "<p>" + word + " " + QByteArray::number(i) +
               " of ordinary text that wraps over a line or two of the page.</p>";
    return out;
}

// An equation inline in a paragraph, one displayed on its own (a fraction under a root), and
// a matrix, each several times, among paragraphs: drawn, they take far more room than their
// tokens in a row.
QByteArray mathChapter() {
    const QByteArray inlineEquation =
        "<p id=\"inline\">The sum <math xmlns=\"" + MathNs +
        "\"><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo><msub><mi>y</mi><mn>1</mn></msub>"
        "</math> stands inside this sentence.</p>";
    const QByteArray displayed =
        "<math xmlns=\"" + MathNs +
        "\" display=\"block\"><mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow>"
        "<msqrt><mi>c</mi><mo>+</mo><mfrac><mn>1</mn><mi>d</mi></mfrac></msqrt></mfrac></math>";
    const QByteArray matrix =
        "<math xmlns=\"" + MathNs +
        "\" display=\"block\"><mrow><mo>[</mo><mtable>"
        "<mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd><mtd><mn>3</mn></mtd></mtr>"
        "<mtr><mtd><mn>4</mn></mtd><mtd><mn>5</mn></mtd><mtd><mn>6</mn></mtd></mtr>"
        "<mtr><mtd><mn>7</mn></mtd><mtd><mn>8</mn></mtd><mtd><mn>9</mn></mtd></mtr>"
        "</mtable><mo>]</mo></mrow></math>";
    QByteArray body = inlineEquation + "<div id=\"displayed\">" + displayed + "</div>" +
                      "<div id=\"matrix\">" + matrix + "</div>";
    for (int i = 0; i < 6; ++i)
        body += prose(2) + displayed + matrix;
    return xhtml(body);
}

/// A book of a chapter without mathematics, one with, and another without.
QString mathBook(BookFolder& folder) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Mathematics</dc:title>",
                    "<item id=\"a\" href=\"plain.xhtml\"/><item id=\"m\" href=\"math.xhtml\"/>"
                    "<item id=\"b\" href=\"after.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"m\"/><itemref idref=\"b\"/>"))
        .add("plain.xhtml", xhtml(prose(3, "Plain")))
        .add("math.xhtml", mathChapter())
        .add("after.xhtml", xhtml(prose(3, "After")));
    return folder.write(w);
}

/// The first page of `document` in the table, and the number of its pages.
std::pair<int, int> pagesOf(const PageTable& table, const QString& document) {
    int first = 0;
    int count = 0;
    for (const PageInfo& row : table.rows()) {
        if (!row.href.endsWith(document))
            continue;
        if (!first)
            first = row.page;
        ++count;
    }
    return {first, count};
}

/// What the view shows of the mathematics of the document shown.
QJsonObject mathShown(HtmlView& view) {
    const QString script = QStringLiteral(R"js(
(function () {
  const root = document.documentElement;
  const heightOf = function (selector) {
    const e = document.querySelector(selector);
    return e ? e.getBoundingClientRect().height : -1;
  };
  const sources = Array.from(document.getElementsByTagNameNS('%1', 'math'));
  return JSON.stringify({
    state: root.getAttribute('data-pagolin-math') || '',
    drawings: document.querySelectorAll('.MathJax_SVG').length,
    drawnPaths: document.querySelectorAll('.MathJax_SVG svg use, .MathJax_SVG svg path').length,
    shownSources: sources.filter(function (m) { return m.getClientRects().length > 0; }).length,
    sources: sources.length,
    inline: heightOf('#inline .MathJax_SVG'),
    displayed: heightOf('#displayed .MathJax_SVG'),
    matrix: heightOf('#matrix .MathJax_SVG'),
    typesetter: typeof window.MathJax !== 'undefined',
  });
})()
)js")
                               .arg(QString::fromLatin1(MathNs));
    return QJsonDocument::fromJson(evaluate(view, script).toString().toUtf8()).object();
}

/// Opens the book of mathBook() in `r`, counts it and shows the chapter with mathematics;
/// returns the pages counted for that chapter (0 without any).
int showMathChapter(ReaderWindow& r, BookFolder& folder) {
    openCounted(r.window, mathBook(folder));
    const auto [first, count] = pagesOf(r.viewer().pageTable(), "math.xhtml");
    if (first > 0)
        r.viewer().goToPage(first);
    waitUntil([&r] { return !r.viewer().isShowing(); }, 20000);
    return count;
}

/// The pages the view lays the document shown out in.
int viewPages(ReaderWindow& r) {
    return evaluate(*r.window.htmlView(),
                    LayoutScripts::call(QStringLiteral("pageCount"), r.viewer().geometry()))
        .toInt();
}

/// The reader window of a 500 x 400 view that the tests with the typesetter in its place take
/// turns with.
struct Reader : ReaderWindow {
    Reader() : ReaderWindow(QSize(500, 400)) {}
};

} // namespace

class MathTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startReaderTest();
        ReaderFiles::setMathFolder(m_installed);
    }
    void cleanup() {
        endReaderTest();
        ReaderFiles::setMathFolder(m_installed);
    }

    // Fractions, roots, scripts and matrices are drawn: each formula becomes a drawing, a
    // fraction stands taller than a line and a matrix of three rows taller still, while the
    // MathML stays in the document, hidden. The counted pages are the pages the view shows.
    void mathematicsIsDrawnAndCountedAsDrawn() {
        if (!ReaderFiles::hasMath())
            QSKIP("the math typesetter is not installed");
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int count = showMathChapter(r, folder);
        QVERIFY(count > 0);
        const QJsonObject shown = mathShown(*r.window.htmlView());
        QCOMPARE(shown["state"].toString(), QString("drawn"));
        QCOMPARE(shown["drawings"].toInt(), 15);
        QVERIFY(shown["drawnPaths"].toInt() > 15);
        QCOMPARE(shown["sources"].toInt(), 15);
        QCOMPARE(shown["shownSources"].toInt(), 0);
        QVERIFY2(shown["inline"].toDouble() > 5 && shown["inline"].toDouble() < 2.5 * LineHeight,
                 qPrintable(QString::number(shown["inline"].toDouble())));
        QVERIFY2(shown["displayed"].toDouble() > 1.5 * LineHeight,
                 qPrintable(QString::number(shown["displayed"].toDouble())));
        QVERIFY(shown["matrix"].toDouble() > shown["displayed"].toDouble() * 0.9);
        QCOMPARE(viewPages(r), count);
        m_drawnPages = count;
    }

    // A document without mathematics does not load the typesetter.
    void aDocumentWithoutMathematicsCostsNothing() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        openCounted(r.window, mathBook(folder));
        for (const QString document : {"plain.xhtml", "after.xhtml"}) {
            r.viewer().goToPage(pagesOf(r.viewer().pageTable(), document).first);
            WAIT_SHOWN(r);
            QVERIFY(r.window.htmlView()->locationUrl().endsWith(document));
            const QJsonObject shown = mathShown(*r.window.htmlView());
            QCOMPARE(shown["state"].toString(), QString());
            QCOMPARE(shown["typesetter"].toBool(), false);
        }
    }

    // Without the typesetter the MathML stays as it is, readable, and the book is counted and
    // shown all the same.
    void withoutTheTypesetterTheMathMLStays() {
        ReaderFiles::setMathFolder(QStringLiteral("/nonexistent/mathjax"));
        BookFolder folder;
        ReaderWindow r(QSize(500, 400));
        const int count = showMathChapter(r, folder);
        QVERIFY(count > 0);
        const QJsonObject shown = mathShown(*r.window.htmlView());
        QCOMPARE(shown["state"].toString(), QString("failed"));
        QCOMPARE(shown["drawings"].toInt(), 0);
        QCOMPARE(shown["shownSources"].toInt(), 15);
        QCOMPARE(viewPages(r), count);
        // Drawn, the formulas took more room than their tokens in a row.
        if (m_drawnPages)
            QVERIFY2(count < m_drawnPages, qPrintable(QString::number(count)));
        QVERIFY(evaluate(*r.window.htmlView(), "document.body.innerText")
                    .toString()
                    .contains("stands inside this sentence"));
    }

private:
    const QString m_installed = ReaderFiles::mathFolder();
    // The pages of the chapter with mathematics, drawn.
    int m_drawnPages = 0;
};

PAGOLIN_ENGINE_TEST_MAIN(MathTest)
#include "test_math.moc"
