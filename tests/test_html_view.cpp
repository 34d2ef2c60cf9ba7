// The book view on the web engine: loading and its ready state, DOM access with the book's own
// scripts off, presentation of each document, links, copy and print.
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/DocumentPrinter.h"
#include "viewer/HtmlView.h"
#include "viewer/Zoom.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <unistd.h>

#ifdef PAGOLIN_HAVE_QTPDF
#include <QPdfDocument>
#endif

namespace {

// Every test page is addressed under this scheme; main registers it with the engine before the
// application exists, and initTestCase binds it to m_server on the profile.
const QString Scheme = u"testpage"_qs;
const QString Root = u"testpage://local/"_qs;
// The one bound, of 30 s, for every wait in these tests: loads, held requests, menus, the
// clipboard and printing.
constexpr int LoadTimeout = 30000;

// Serves pages of the test scheme from a map; "/hold/..." requests wait until released.
class PageServer : public QWebEngineUrlSchemeHandler {
public:
    void serve(const QString& name, const QByteArray& body,
               const QByteArray& mime = QByteArrayLiteral("text/html")) {
        m_pages.insert(u'/' + name, {mime, body});
    }
    // Lets a test wait until the engine has really issued a held request before it goes on.
    int held() const { return int(m_held.size()); }
    void releaseHeld() {
        // std::exchange empties m_held before the replies go out, so no job is answered twice; a
        // job destroyed while parked reads as null through its QPointer and is skipped.
        for (const QPointer<QWebEngineUrlRequestJob>& job : std::exchange(m_held, {})) {
            if (job)
                reply(job, "<html><body>late</body></html>", "text/html");
        }
    }
    // Paths under "/hold/" are parked unanswered so that a navigation stays pending; any other
    // path is answered from m_pages or failed as not found, which is the load
    // failedLoadEndsTheWait makes.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QString path = job->requestUrl().path();
        if (path.startsWith(u"/hold/")) {
            m_held.append(job);
            return;
        }
        const auto page = m_pages.constFind(path);
        if (page == m_pages.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The stored pair is (mime, body), so second is the body and first its type.
        reply(job, page->second, page->first);
    }

private:
    static void reply(QWebEngineUrlRequestJob* job, const QByteArray& body,
                      const QByteArray& mime) {
        // The buffer is parented to the job, so it lives while the job reads from it and goes away
        // with it.
        auto* buffer = new QBuffer(job);
        buffer->setData(body);
        job->reply(mime, buffer);
    }
    // Maps "/name" to (mime, body).
    QHash<QString, std::pair<QByteArray, QByteArray>> m_pages;
    // Held as QPointer so that a job destroyed before releaseHeld shows up as null rather than
    // dangling.
    QList<QPointer<QWebEngineUrlRequestJob>> m_held;
};

// An HTML page whose body has no margins and holds `body`.
QByteArray page(const QByteArray& body, const QByteArray& head = {}) {
    // The fixed title "Test" is what the script test and checkPdf compare against.
    return "<!DOCTYPE html><html><head><title>Test</title>" + head +
           "</head><body style=\"margin:0\">" + body + "</body></html>";
}

// An empty div of `height` pixels that pushes later content down by a known amount; block(1000,
// "x") gives <div id="x" style="height:1000px"></div>, and an empty id leaves out the attribute.
QByteArray block(int height, const QByteArray& id = {}) {
    const QByteArray idAttr = id.isEmpty() ? QByteArray() : " id=\"" + id + "\"";
    return "<div" + idAttr + " style=\"height:" + QByteArray::number(height) + "px\"></div>";
}

// A view of 800 x 600 pixels on the test scheme, with a presenter as the window has one, and a
// record of the addresses handed to the user's programs.
struct Viewer {
    // view is declared before presenter, so it is built first and can be handed to it. The link
    // opener only records addresses, so tests compare `opened` instead of launching anything.
    explicit Viewer(QWebEngineProfile* profile) : view(profile), presenter(&view) {
        view.setBookSchemes({Scheme});
        view.setLinkOpener([this](const QUrl& url) { opened.append(url.toString()); });
        view.resize(800, 600);
        view.show();
    }
    // Navigates and waits as the viewer does: until the load has ended and the document has
    // been presented.
    bool load(const QString& name) {
        view.navigate(Root + name);
        return settle();
    }
    bool settle() {
        // All three must hold at once: readyState 4, no navigation still busy, and the presenter
        // done with the document. A test that goes on after this sees the document both loaded and
        // presented; false means the timeout passed.
        return waitUntil(
            [this] { return view.readyState() == 4 && !view.isBusy() && presenter.m_loaded; },
            LoadTimeout);
    }
    int offsetTop(const QString& id) {
        // The value comes back through evaluate; a missing element gives an invalid QVariant,
        // which toInt turns into 0.
        return evaluate(view, u"document.getElementById('%1').offsetTop"_qs.arg(id)).toInt();
    }
    // Clicks the document at `pos` as the user does.
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        // Events go to the focus proxy, the widget that takes input for the page. If it does not
        // exist yet, QVERIFY fails the test and returns from click.
        QWidget* target = view.webView()->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, button, {}, pos);
    }

    HtmlView view;
    DocumentPresenter presenter;
    // Addresses given to the link opener, in the order they came.
    QStringList opened;
};

} // namespace

// One off-the-record profile and one PageServer serve every test function; each test builds its
// own Viewer on them, so no view state carries over between tests.
class HtmlViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_profile = new QWebEngineProfile(this); // off the record, like the window's
        // m_server is a member, so it outlives the profile, which cleanupTestCase deletes first.
        m_profile->installUrlSchemeHandler(Scheme.toLatin1(), &m_server);
        // The 1500 px block makes a.html taller than the 600 px view.
        m_server.serve("a.html", page(block(1500) + "<p>page a</p>"));
        m_server.serve("b.html", page("<p id=\"b\">page b</p>"));
        m_server.serve("script.html",
                       page("<p>scripted</p>", "<script>document.title = 'changed';</script>"));
        m_server.serve("bordered.html", "<!DOCTYPE html><html><body style=\"margin:0; border:5px "
                                        "solid red\">" +
                                            block(1500) + "</body></html>");
        // With margin 0 the heading starts exactly 1000 px down, and the 2000 px after it leaves
        // room to scroll there in a 600 px view, so the fragment test can expect a scrollTop of
        // 1000.
        m_server.serve(
            "sections.html",
            page(block(1000) + "<h2 id=\"s2\" style=\"margin:0\">Two</h2>" + block(2000)));
        // A document with no body element, for documentWithoutBodyIsStillLoaded.
        m_server.serve("picture.svg",
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                       "<rect width=\"10\" height=\"10\"/></svg>",
                       "image/svg+xml");
        // checkLink replaces this page for each row.
        m_server.serve("links.html",
                       page("<a id=\"l\" href=\"__HREF__\" style=\"display:block; height:100px\">"
                            "link</a>"));
        // "Hello words" comes first, for selection, the clipboard and the PDF text.
        m_server.serve("words.html",
                       page("<p id=\"w\">Hello words</p>" + block(1000) +
                            "<p id=\"c1\" style=\"margin:0\">Chapter one</p>" + block(1000) +
                            "<p id=\"c2\" style=\"margin:0\">chapter two</p>" + block(1000)));
    }
    // Deleted here explicitly, while m_server still exists, instead of when its parent goes.
    void cleanupTestCase() { delete m_profile; }

    void readyStateFollowsALoad() {
        Viewer v(m_profile);
        QCOMPARE(v.view.readyState(), 0);
        QVERIFY(!v.view.isBusy());
        QVERIFY(!v.view.hasDocument());
        // With no document, evaluate yields an invalid QVariant rather than a value.
        QVERIFY(!evaluate(v.view, u"1 + 1"_qs).isValid());

        QStringList before;
        // beforeNavigate passes the address by non-const reference; this handler only records it.
        connect(&v.view, &HtmlView::beforeNavigate, this,
                [&before](QString& url) { before.append(url); });
        QSignalSpy complete(&v.view, &HtmlView::documentComplete);
        v.view.navigate(Root + u"a.html"_qs);
        // The old state no longer counts as soon as navigate returns.
        QCOMPARE(v.view.readyState(), 1);
        QVERIFY(v.view.isBusy());
        QVERIFY(!v.presenter.m_loaded);
        QCOMPARE(before, QStringList{Root + u"a.html"_qs});
        QVERIFY(v.settle());
        QCOMPARE(complete.count(), 1);
        QVERIFY(v.view.hasDocument());
        QCOMPARE(v.view.locationUrl(), Root + u"a.html"_qs);

        v.view.navigate(Root + u"b.html"_qs);
        QCOMPARE(v.view.readyState(), 1);
        QVERIFY(v.view.isBusy());
        // While b.html loads, the previous document still counts as present.
        QVERIFY(v.view.hasDocument());
        QVERIFY(v.settle());
        QCOMPARE(v.view.locationUrl(), Root + u"b.html"_qs);
    }

    void failedLoadEndsTheWait() {
        Viewer v(m_profile);
        // The wait ends even for a page the server fails, and a document is still there
        // afterwards.
        QVERIFY(v.load(u"missing.html"_qs));
        QVERIFY(v.view.hasDocument());
    }

    void fragmentOfTheShownDocumentEndsTheWait() {
        // The engine loads nothing for another fragment of the same document.
        Viewer v(m_profile);
        QVERIFY(v.load(u"sections.html"_qs));
        QSignalSpy complete(&v.view, &HtmlView::documentComplete);
        // Only one documentComplete is counted for the second load, and the view is scrolled to
        // the heading, at 1000 px.
        QVERIFY(v.load(u"sections.html#s2"_qs));
        QCOMPARE(complete.count(), 1);
        QCOMPARE(scrollTop(v.view), v.offsetTop(u"s2"_qs));
    }

    void newerNavigationReplacesAPendingOne() {
        Viewer v(m_profile);
        QVERIFY(v.load(u"a.html"_qs));
        QSignalSpy complete(&v.view, &HtmlView::documentComplete);
        // The server parks this request, so the navigation stays pending until released.
        v.view.navigate(Root + u"hold/slow.html"_qs);
        WAIT_COMPARE_WITH_TIMEOUT(m_server.held(), 1, LoadTimeout);
        QVERIFY(v.load(u"b.html"_qs));
        // Released only after b.html is shown; the late reply must not replace b, and
        // complete.count() of 1 shows that only b's completion was reported.
        m_server.releaseHeld();
        QCOMPARE(v.view.locationUrl(), Root + u"b.html"_qs);
        QVERIFY(evaluate(v.view, u"!!document.getElementById('b')"_qs).toBool());
        QVERIFY(!v.view.isBusy());
        QCOMPARE(complete.count(), 1);
    }

    void evaluateRunsWhileTheBookScriptsDoNot() {
        Viewer v(m_profile);
        QVERIFY(v.load(u"script.html"_qs));
        // script.html sets its title to 'changed' in a script, so "Test" shows the book's script
        // never ran, while the next evaluate both writes and reads the title.
        QCOMPARE(evaluate(v.view, u"document.title"_qs).toString(), u"Test"_qs);
        QCOMPARE(evaluate(v.view, u"document.title = 'ours'; document.title"_qs).toString(),
                 u"ours"_qs);
        QCOMPARE(evaluate(v.view, u"6 * 7"_qs).toInt(), 42);
    }

    void viewDestroyedDuringEvaluate() {
        auto* view = new HtmlView(m_profile);
        view->setBookSchemes({Scheme});
        view->resize(800, 600);
        view->show();
        view->navigate(Root + u"b.html"_qs);
        QVERIFY(waitUntil([view] { return view->readyState() == 4; }, LoadTimeout));
        QPointer<HtmlView> guard(view);
        // The zero timer fires only once control returns to the event loop, here while evaluate
        // waits on the 500 ms busy loop; the result must then be invalid and the view gone.
        QTimer::singleShot(0, this, [view] { delete view; });
        // The script outlasts the timer, so the view goes away while evaluate waits.
        const QVariant result =
            evaluate(*view, u"const end = Date.now() + 500; while (Date.now() < end) {} 1"_qs);
        QVERIFY(!result.isValid());
        QVERIFY(guard.isNull());
    }

    void documentWithoutBodyIsStillLoaded() {
        Viewer v(m_profile);
        QVERIFY(v.load(u"picture.svg"_qs));
        QVERIFY(v.view.hasDocument());
        // The SVG has no body element, yet the view reports a document.
        QVERIFY(!hasBody(v.view));
    }

    void aboutUrlIsRewrittenAndLoads() {
        Viewer v(m_profile);
        v.view.navigate(u"about:blank"_qs);
        QVERIFY(v.settle());
        QCOMPARE(v.view.page()->requestedUrl(), QUrl(u"about://blank"_qs));
    }

    void links_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("location");
        // Rows give the href, what the link opener should receive (empty for nothing) and where
        // the view should end: web and mail links go to the opener while the view stays, a file
        // address goes nowhere, and a relative link moves within the book.
        const QString here = Root + u"links.html"_qs;
        QTest::newRow("web page") << u"https://example.com/x"_qs << u"https://example.com/x"_qs
                                  << here;
        QTest::newRow("mail address")
            << u"mailto:a@example.com"_qs << u"mailto:a@example.com"_qs << here;
        QTest::newRow("local file") << u"file:///etc/hostname"_qs << QString() << here;
        QTest::newRow("within the book") << u"b.html"_qs << QString() << Root + u"b.html"_qs;
    }
    void links() {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        QFETCH(QString, location);
        checkLink(href, {}, opened, location);
    }

    // The same rows, since a link with target="_blank" must act as a plain one.
    void linksForNewWindows_data() { links_data(); }
    void linksForNewWindows() {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        QFETCH(QString, location);
        checkLink(href, "target=\"_blank\"", opened, location);
    }

    void contextMenuOffersNothingThatNavigates() {
        m_server.serve("menu.html", page("<a href=\"https://example.com/\" style=\"display:block;"
                                         "height:100px\">link</a>"));
        Viewer v(m_profile);
        QVERIFY(v.load(u"menu.html"_qs));
        settleInput(v);
        v.click(QPoint(10, 10), Qt::RightButton);
        WAIT_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                                 LoadTimeout);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QWebEnginePage* p = v.view.page();
        // Compared by pointer with the page's own actions, so only copy and select-all entries may
        // appear.
        const QList<QAction*> allowed = {p->action(QWebEnginePage::Copy),
                                         p->action(QWebEnginePage::SelectAll),
                                         p->action(QWebEnginePage::CopyLinkToClipboard),
                                         p->action(QWebEnginePage::CopyImageToClipboard)};
        QVERIFY(!menu->actions().isEmpty());
        for (QAction* action : menu->actions())
            QVERIFY2(allowed.contains(action), qPrintable(action->text()));
        menu->close();
        // Opening and closing the menu handed nothing to the link opener.
        QVERIFY(v.opened.isEmpty());
    }

    void copyPutsTheSelectionOnTheClipboard() {
        Viewer v(m_profile);
        QGuiApplication::clipboard()->setText(u"before"_qs);
        // Copy with no document leaves the clipboard alone.
        v.view.copy(); // no document yet: nothing happens
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_qs);
        QVERIFY(v.load(u"words.html"_qs));
        // Selects the first paragraph's contents through a DOM range.
        evaluate(v.view, u"const r = document.createRange();"
                         "r.selectNodeContents(document.getElementById('w'));"
                         "getSelection().removeAllRanges(); getSelection().addRange(r);"_qs);
        QCOMPARE(selectionText(v.view), u"Hello words"_qs);
        v.view.copy();
        // The clipboard is filled later than copy returns, so the test waits for it.
        WAIT_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), u"Hello words"_qs,
                                  LoadTimeout);
    }

    void printsToPdf() {
        Viewer v(m_profile);
        QTemporaryDir dir;
        QVERIFY(!printedToPdf(v.view, dir.filePath(u"none.pdf"_qs))); // no document
        QVERIFY(v.load(u"words.html"_qs));
        const QString path = dir.filePath(u"words.pdf"_qs);
        QVERIFY(printedToPdf(v.view, path));
        checkPdf(path, true);
    }

    void printsWithoutDialog() {
        Viewer v(m_profile);
        DocumentPrinter printer(&v.view);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"printed.pdf"_qs);
        int printersMade = 0;
        // The source is called once per print that starts; printersMade shows that refused
        // requests create no printer.
        printer.setPrinterSource([&] {
            ++printersMade;
            auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(path);
            return p;
        });
        QSignalSpy finished(&printer, &DocumentPrinter::finished);
        // No document: nothing to print.
        QCOMPARE(printer.printDocument(), PrintStart::NoDocument);
        QCOMPARE(printersMade, 0);
        QVERIFY(!printer.printing());

        QVERIFY(v.load(u"words.html"_qs));
        QCOMPARE(printer.printDocument(), PrintStart::Started);
        QVERIFY(printer.printing());
        // A second request while printing is ignored.
        QCOMPARE(printer.printDocument(), PrintStart::NoDocument);
        // The refused second request made no printer.
        QCOMPARE(printersMade, 1);
        QVERIFY(finished.wait(LoadTimeout));
        // The first argument of finished reports whether printing succeeded.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!printer.printing());
        // The engine prints page images, so the file holds no text to check.
        checkPdf(path, false);

        // Without a printer the caller learns so, and nothing is printed.
        printer.setPrinterSource([] { return std::unique_ptr<QPrinter>(); });
        // A source returning null gives NoPrinter, and printing never starts.
        QCOMPARE(printer.printDocument(), PrintStart::NoPrinter);
        QVERIFY(!printer.printing());
    }

private:
    // Input reaches the document only once the engine has drawn it.
    void settleInput(Viewer& v) {
        // The window must be exposed and a frame requested from the page before the focus proxy is
        // awaited.
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        evaluate(v.view, u"new Promise(r => requestAnimationFrame(r)); 0"_qs);
        WAIT_VERIFY_WITH_TIMEOUT(v.view.webView()->focusProxy(), LoadTimeout);
    }

    void checkLink(const QString& href, const QByteArray& attributes, const QString& opened,
                   const QString& location) {
        // The link is a 100 px block at the top of a margin-less body, so a click at (10, 10)
        // lands on it.
        m_server.serve("links.html", page("<a " + attributes + " href=\"" + href.toUtf8() +
                                          "\" style=\"display:block; height:100px\">link</a>"));
        Viewer v(m_profile);
        QVERIFY(v.load(u"links.html"_qs));
        settleInput(v);
        QSignalSpy complete(&v.view, &HtmlView::documentComplete);
        v.click(QPoint(10, 10));
        if (!opened.isEmpty())
            WAIT_COMPARE_WITH_TIMEOUT(v.opened, QStringList{opened}, LoadTimeout);
        // Waits only when the view should leave links.html.
        if (location != v.view.locationUrl())
            WAIT_COMPARE_WITH_TIMEOUT(v.view.locationUrl(), location, LoadTimeout);
        QVERIFY(v.settle());
        if (opened.isEmpty() && location == Root + u"links.html"_qs)
            evaluate(v.view, u"0"_qs); // a round trip to the document after the click
        QCOMPARE(v.view.locationUrl(), location);
        QCOMPARE(v.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QVERIFY(!v.view.isBusy());
        QVERIFY(v.presenter.m_loaded);
        // documentComplete fires only when the click moved the view to another document.
        QCOMPARE(complete.count(), location == Root + u"links.html"_qs ? 0 : 1);
    }

    static void checkPdf(const QString& path, bool withText) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Every file must at least begin with the PDF header; text is checked only when QtPdf is
        // built in and withText is set.
        QVERIFY(bytes.startsWith("%PDF"));
#ifdef PAGOLIN_HAVE_QTPDF
        if (withText) {
            QPdfDocument pdf;
            pdf.load(path);
            QVERIFY(pdf.pageCount() >= 1);
            const QString text = pdf.getAllText(0).text();
            QVERIFY(text.contains(u"Hello words"_qs));
            // No header or footer: neither the title nor the address is printed.
            QVERIFY(!text.contains(u"Test"_qs));
            QVERIFY(!text.contains(Scheme));
        }
#else
        Q_UNUSED(withText);
#endif
    }

    QWebEngineProfile* m_profile = nullptr;
    PageServer m_server;
};

int main(int argc, char** argv) {
    // The engine's sandbox cannot run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWebEngineUrlScheme scheme(Scheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Set before the QApplication is constructed, which the engine needs for its shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HtmlViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_html_view.moc"
