#include "book/Book.h"
#include "protocol/BookUrlScheme.h"
#include "protocol/ContentResolver.h"
#include "protocol/ReaderFiles.h"
#include "tests/TestBooks.h"
#include "tests/TestPictures.h"
#include "tests/Waits.h"

#include <QGuiApplication>
#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <functional>
#include <unistd.h>

namespace {

/// A book whose chapter links a style sheet and an image by relative paths, and a chapter
/// that asks the network for content at `remote` (scheme and host, no trailing "/").
EpubWriter schemeBook(const QByteArray& remote) {
    // Only the chapter, style sheet and image are in the manifest; the other entries added below
    // are reached by URL alone.
    const QByteArray manifest =
        "<item id=\"ch\" href=\"Text/chapter.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"css\" href=\"Styles/style.css\" media-type=\"text/css\"/>"
        "<item id=\"img\" href=\"Images/pic.png\" media-type=\"image/png\"/>";
    // One remote reference of each kind a page may load: two images, an iframe and a WebSocket
    // whose error or close sets the title. A remote style sheet is added in the head below.
    const QByteArray remoteRefs =
        "<img id=\"http\" src=\"http://" + remote + "/a.png\"/>" +
        "<img id=\"https\" src=\"https://" + remote + "/b.png\"/>" + "<iframe src=\"https://" +
        remote + "/c.html\"></iframe>" + "<script>var socket = new WebSocket('wss://" + remote +
        "/');"
        " socket.onerror = socket.onclose = function () { document.title = 'socket closed'; };"
        "</script>";
    EpubWriter w;
    // Two chapters differ only in an escaped space, so pathIsNotDecoded can tell which name the
    // engine's path reached. The files under the reader's folder name are the book's own, which
    // that folder must never serve.
    w.container("OEBPS/content.opf")
        .add("OEBPS/content.opf",
             opfXml("<dc:title>Schemes</dc:title>", manifest, "<itemref idref=\"ch\"/>"))
        .add("OEBPS/Text/chapter.xhtml",
             xhtml("<p>Chapter text</p><img src=\"../Images/pic.png\"/>",
                   "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/style.css\"/>"))
        .add("OEBPS/Styles/style.css", "p { color: rgb(255, 0, 0); }\n")
        .add("OEBPS/Images/pic.png", pictureBytes(QSize(7, 5)))
        .add("OEBPS/Text/a%20b.xhtml", xhtml("<p>escaped name</p>"))
        .add("OEBPS/Text/a b.xhtml", xhtml("<p>spaced name</p>"))
        .add("OEBPS/.pagolin/mathjax/MathJax.js", "book's own script")
        .add("OEBPS/.pagolin/other.js", "book's own script")
        .add("OEBPS/Text/remote.xhtml",
             xhtml("<p>remote</p>" + remoteRefs,
                   "<link rel=\"stylesheet\" href=\"https://" + remote + "/d.css\"/>"));
    return w;
}

} // namespace

class BookSchemeTest : public QObject {
    Q_OBJECT
public:
    // m_book is declared before m_resolver, so it is constructed before the resolver is given it.
    BookSchemeTest() : m_resolver(m_book) {}

private slots:
    void initTestCase() {
        // Every entry served passes the fitter once: it counts the entries read.
        m_resolver.setImageFitter([this](const QString& entryName, QByteArray&) {
            ++m_reads[entryName];
            // The fitter returns false and leaves the bytes alone; it is here only to count reads
            // per entry name.
            return false;
        });
        m_profile = new QWebEngineProfile(this);
        // An off-the-record profile keeps nothing on disk, so no cache from an earlier run can
        // answer a request.
        QVERIFY(m_profile->isOffTheRecord());
        installBookSchemes(m_profile, m_resolver);

        // Counts every connection that reaches "the network" and drops it.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                // Aborting resets the connection at once, so the engine sees a failed request
                // instead of waiting for an answer.
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    // Runs before every test: no book stays open from the test before, and each test gets a new
    // page on the shared profile.
    void init() {
        m_book.replaceWith(Book());
        m_connections = 0;
        m_reads.clear();
        m_page = std::make_unique<QWebEnginePage>(m_profile);
    }
    // The page is destroyed after each test, before the next init makes another.
    void cleanup() { m_page.reset(); }

    // epub:blank in either letter case, with and without a book, and book or http URLs while no
    // book is open: each row expects the placeholder page under the epub scheme.
    void placeholderPage_data() {
        QTest::addColumn<bool>("bookOpen");
        QTest::addColumn<QString>("url");
        QTest::newRow("blank, no book") << false << "epub:blank";
        QTest::newRow("blank, book open") << true << "epub:blank";
        QTest::newRow("BLANK, book open") << true << "EPUB:BLANK";
        QTest::newRow("book content, no book") << false << "epub://local/Text/chapter.xhtml";
        QTest::newRow("http, no book") << false << "http://example.invalid/";
        QTest::newRow("http page, no book") << false << "http://example.invalid/a/page.html";
    }
    void placeholderPage() {
        QFETCH(bool, bookOpen);
        QFETCH(QString, url);
        if (bookOpen)
            openBook();
        QVERIFY(load(QUrl(url)));
        QCOMPARE(js("document.querySelector('h3').textContent"), QVariant("Pagolin"));
        QCOMPARE(js("document.contentType"), QVariant("text/html"));
        // Even the http rows end on an epub URL, so the placeholder is served by the book scheme.
        QCOMPARE(m_page->url().scheme(), QString("epub"));
    }

    void bookPageWithStyleSheetAndImage() {
        openBook();
        QVERIFY(load(QUrl("epub://local/Text/chapter.xhtml")));
        QCOMPARE(js("document.contentType"), QVariant("application/xhtml+xml"));
        QCOMPARE(js("document.querySelector('p').textContent"), QVariant("Chapter text"));
        QCOMPARE(js("getComputedStyle(document.querySelector('p')).color"),
                 QVariant("rgb(255, 0, 0)"));
        // The archive's picture is 7 by 5 pixels, so a natural width of 7 shows it was served and
        // decoded.
        QCOMPARE(js("document.querySelector('img').naturalWidth"), QVariant(7));
    }

    // The book's http URLs are redirected to epub ones, and what they name is read once:
    // deciding the redirect reads nothing.
    void httpLocalServesTheBook() {
        openBook();
        QVERIFY(load(QUrl("http://local/Text/chapter.xhtml")));
        QCOMPARE(m_page->url(), QUrl("epub://local/Text/chapter.xhtml"));
        QCOMPARE(js("getComputedStyle(document.querySelector('p')).color"),
                 QVariant("rgb(255, 0, 0)"));
        // Entry names keep the OEBPS folder from the container path, while the URL path starts
        // below it.
        QCOMPARE(m_reads.value("OEBPS/Text/chapter.xhtml"), 1);
        QCOMPARE(m_reads.value("OEBPS/Styles/style.css"), 1);
    }

    // Other hosts are not the book's: their http URLs go on to the network.
    void httpOfOtherHostsIsNotRedirected() {
        openBook();
        m_page->load(QUrl("http://" + remote() + "/Text/chapter.xhtml"));
        // The load goes to the local server, which counts the connection; the wait polls for up to
        // 60 seconds.
        WAIT_VERIFY_WITH_TIMEOUT(m_connections > 0, 60000);
        // No entry was read, so the request never reached the resolver.
        QVERIFY(m_reads.isEmpty());
    }

    // The path reaches the book as the engine sends it, escapes and all.
    void pathIsNotDecoded() {
        openBook();
        QVERIFY(load(QUrl::fromEncoded("epub://local/Text/a%20b.xhtml")));
        QCOMPARE(js("document.querySelector('p').textContent"), QVariant("escaped name"));
    }

    void declinedRequestFails() {
        openBook();
        // Only the host local is the book's, so a request for elsewhere is declined and the load
        // fails.
        QVERIFY(!load(QUrl("epub://elsewhere/Text/chapter.xhtml")));
    }

    // Book pages load nothing from the network; other pages still do.
    void bookPagesStayOffTheNetwork() {
        openBook();
        QVERIFY(load(QUrl("epub://local/Text/remote.xhtml")));
        QCOMPARE(js("document.querySelector('p').textContent"), QVariant("remote"));
        // A natural width of 0 means neither remote image loaded.
        QCOMPARE(js("document.getElementById('http').naturalWidth"), QVariant(0));
        QCOMPARE(js("document.getElementById('https').naturalWidth"), QVariant(0));
        // The socket's error or close handler sets this title, so waiting for it ensures the
        // socket attempt is over before the count is checked.
        WAIT_COMPARE_WITH_TIMEOUT(m_page->title(), QString("socket closed"), 60000);
        QCOMPARE(m_connections, 0);

        // The same image in a page that is not the book's does reach the server. This shows the
        // count of 0 above comes from the book scheme, not from a server nobody could reach.
        m_page->setHtml("<img src=\"https://" + remote() + "/b.png\"/>",
                        QUrl("https://" + remote()));
        WAIT_VERIFY_WITH_TIMEOUT(m_connections > 0, 60000);
    }

    // Book content must not read the user's files.
    void bookPageCannotReadLocalFiles() {
        BookFolder folder;
        const QString secret = folder.writeRaw("secret", "secret.txt");
        openBook();
        QVERIFY(load(QUrl("epub://local/Text/chapter.xhtml")));
        // A synchronous request either returns the file's text, prefixed with read, or throws and
        // returns refused.
        const QString code = "(function() { var x = new XMLHttpRequest();"
                             " try { x.open('GET', '%1', false); x.send(); return 'read ' +"
                             " x.responseText; } catch (e) { return 'refused'; } })()";
        // The file URL is fully encoded, so the temporary path's characters are escaped before
        // being spliced into the script.
        QCOMPARE(js(code.arg(QUrl::fromLocalFile(secret).toString(QUrl::FullyEncoded))),
                 QVariant("refused"));
    }

    // The reader's own folder is answered from the reader's files only: a book cannot put
    // files there, and nothing but the typesetter's scripts can be read through it.
    void readerFolderServesOnlyTheReadersScripts_data() {
        // Rows: a script in the math folder and one in its subfolder; the book's own file in the
        // reader's folder; a file that is not a script; escaped dots aiming at outside.js one
        // level up; and a script that does not exist.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        QTest::newRow("the typesetter") << "/.pagolin/mathjax/MathJax.js"
                                        << "reader's script";
        QTest::newRow("a script in a folder") << "/.pagolin/mathjax/jax/input.js"
                                              << "reader's input";
        QTest::newRow("the book's file of that name") << "/.pagolin/other.js"
                                                      << "refused";
        QTest::newRow("a file that is not a script") << "/.pagolin/mathjax/notes.txt"
                                                     << "refused";
        QTest::newRow("escaped dots climbing out") << "/.pagolin/mathjax/%2e%2e/outside.js"
                                                   << "refused";
        QTest::newRow("a missing script") << "/.pagolin/mathjax/missing.js"
                                          << "refused";
    }
    void readerFolderServesOnlyTheReadersScripts() {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        BookFolder files;
        // The math folder gets a subfolder and a non-script. Beside the folder, outside.js is
        // written for the escaped-dots row to try to reach.
        QDir(files.path("")).mkpath("mathjax/jax");
        files.writeRaw("reader's script", "mathjax/MathJax.js");
        files.writeRaw("reader's input", "mathjax/jax/input.js");
        files.writeRaw("notes", "mathjax/notes.txt");
        files.writeRaw("outside", "outside.js");
        // The installed math folder is saved so it can be set back after the request.
        const QString installed = ReaderFiles::mathFolder();
        ReaderFiles::setMathFolder(files.path("mathjax"));
        openBook();
        QVERIFY(load(QUrl("epub://local/Text/chapter.xhtml")));
        // A status other than 200 counts as refused, and so does a thrown error.
        const QString code = "(function() { var x = new XMLHttpRequest();"
                             " try { x.open('GET', 'epub://local%1', false); x.send();"
                             " return x.status === 200 ? x.responseText : 'refused'; }"
                             " catch (e) { return 'refused'; } })()";
        // The answer is taken before the folder is restored, so a failing QCOMPARE, which returns
        // at once, still leaves the installed folder set back.
        const QVariant got = js(code.arg(path));
        ReaderFiles::setMathFolder(installed);
        QCOMPARE(got.toString(), answer);
    }

private:
    // Writes schemeBook into m_folder, with remote references aimed at the local server, and opens
    // it in m_book.
    void openBook() {
        QCOMPARE(m_book.openBook(m_folder.write(schemeBook(remote().toUtf8()))),
                 OpenResult::Opened);
    }

    // Host and port of the local server without a scheme; schemeBook and the tests add the scheme
    // themselves.
    QString remote() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    // Returns true only when loadFinished arrived within 60 seconds and reported success.
    bool load(const QUrl& url) {
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->load(url);
        return finished.wait(60000) && finished.first().first().toBool();
    }

    // Runs code in the application world, apart from the page's own scripts, and waits until the
    // callback sets done. After 60 seconds without an answer it returns the text (no answer),
    // which no expected value equals.
    QVariant js(const QString& code) {
        QVariant result;
        bool done = false;
        m_page->runJavaScript(code, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        if (!waitUntil([&] { return done; }, 60000))
            return QStringLiteral("(no answer)");
        return result;
    }

    Book m_book;
    ContentResolver m_resolver;
    /// How often each archive entry was read since the test began.
    QMap<QString, int> m_reads;
    QWebEngineProfile* m_profile = nullptr;
    // Held by unique_ptr so init and cleanup can make and destroy one page per test. The profile,
    // parented to the test object, outlives every page.
    std::unique_ptr<QWebEnginePage> m_page;
    BookFolder m_folder;
    QTcpServer m_server;
    // Connections the server accepted and dropped since the last init.
    int m_connections = 0;
};

int main(int argc, char* argv[]) {
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerBookUrlSchemes();
    // This attribute must be set before the QGuiApplication exists, which is why main is written
    // out here instead of using QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    BookSchemeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_book_scheme.moc"
