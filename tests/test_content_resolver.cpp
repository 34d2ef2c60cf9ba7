/*
 * Tests ContentResolver, which answers epub: and http: URLs with entries of a book's archive. The
 * tests cover how a URL becomes an entry name under the package folder, when the placeholder page
 * is served, and which requests are declined. They also check how a leading XML declaration is
 * blanked and which MIME type goes with each entry. BookTestAccess sets a Book's archive and
 * package folder directly, so most cases need no package document. servedDocuments opens a whole
 * book to check the pages made for scripted and encrypted documents.
 */
#include "book/Book.h"
#include "protocol/ContentResolver.h"
#include "tests/TestBooks.h"
#include "util/Error.h"

#include <QMap>
#include <QTest>
#include <QVariant>

/// Gives a book an archive and a package folder without reading a package: the state the
/// resolver serves from, set up without a whole book.
struct BookTestAccess {
    // Puts a fresh archive reader on path in place of any earlier one and sets the package folder;
    // no package document is read.
    static void openArchive(Book& book, const QString& path, const QString& docRoot) {
        book.m_archive = std::make_unique<ArchiveReader>();
        book.m_archive->setFileName(path);
        book.m_docRoot = docRoot;
    }
    // Changes only the package folder and keeps the archive, so a resolver made earlier can be
    // shown to use the new folder.
    static void setDocRoot(Book& book, const QString& docRoot) { book.m_docRoot = docRoot; }
};

namespace {

// The page served for epub:blank, for the book's root, and for any URL while no book is open.
const QByteArray Placeholder =
    "<html><head><meta charset=\"UTF-8\"/></head><body><H3>Pagolin</H3></body></html>";

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; // 38 bytes

/// A book with entries at the archive's root and in OEBPS/.
EpubWriter resolverBook() {
    // Entries come in pairs that differ only in a way the resolver must tell apart: archive root
    // against OEBPS/, a name with and without a trailing slash, an escape as written against the
    // decoded name. The .xhtml files from decl to empty each test one case of blanking a leading
    // declaration.
    EpubWriter w;
    w.add("OEBPS/ch1.html", "oebps chapter")
        .add("ch1.html", "root chapter")
        .add("Text", "file Text")
        .add("Text/", "folder Text")
        .add("OEBPS/a%20b.html", "escaped name")
        .add("OEBPS/a b.html", "spaced name")
        .add("OEBPS/c d.html", "only spaced")
        .add("OEBPS/Kapitel_\u00fc.xhtml", "umlaut")
        .add("a%41/c d.html", "folder with an escape")
        .add("OEBPS/decl.xhtml", Declaration + "\n<html/>\n")
        .add("OEBPS/caps.xhtml", "<?XML version=\"1.0\"?><a/>")
        .add("OEBPS/bom.xhtml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>")
        .add("OEBPS/pi.xhtml", "<?xml-stylesheet href=\"a.css\"?><a/>")
        .add("OEBPS/newline.xhtml", "<?xml\nversion=\"1.0\"?><a/>")
        .add("OEBPS/open.xhtml", "<?xml version=\"1.0\"<a/>")
        .add("OEBPS/bare.xhtml", "<?xml ?>")
        .add("OEBPS/five.xhtml", "<?xml")
        .add("OEBPS/empty.xhtml", "")
        .add("OEBPS/image.png", "archive image bytes");
    // Built with an explicit length of 15 because the literal holds a zero byte, at which a plain
    // char* conversion would stop.
    w.add("OEBPS/zero.xhtml", QByteArray("<?xml a\0b?><a/>", 15));
    return w;
}

/// What a declined request gives in these tests.
const QByteArray Declined = "(declined)";

/// The content served for `url`, or Declined.
QByteArray resolve(const ContentResolver& resolver, const QString& url) {
    const std::optional<ServedContent> served = resolver.content(url);
    // Folds a declined request (an empty optional) into Declined, so that data rows can compare a
    // single QByteArray.
    return served ? served->data : Declined;
}

void openArchive(Book& book, const QString& path, const QString& docRoot) {
    BookTestAccess::openArchive(book, path, docRoot);
}

} // namespace

class ContentResolverTest : public QObject {
    Q_OBJECT
private slots:
    void requests_data() {
        QTest::addColumn<bool>("bookOpen");
        QTest::addColumn<QString>("docRoot");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("expected");

        // With no book open, every URL gets the placeholder, including other hosts and forms that
        // are declined once a book is open.
        QTest::newRow("no book, local") << false << ""
                                        << "epub://local/ch1.html" << QByteArray(Placeholder);
        QTest::newRow("no book, other host")
            << false << ""
            << "epub://example.invalid/x" << QByteArray(Placeholder);
        QTest::newRow("no book, other") << false << ""
                                        << "epub:other" << QByteArray(Placeholder);
        // epub:blank matches in any letter case, but only on its own: a trailing slash turns it
        // into a declined request.
        QTest::newRow("blank") << true << "OEBPS/"
                               << "epub:blank" << QByteArray(Placeholder);
        QTest::newRow("BLANK") << true << "OEBPS/"
                               << "epub:BLANK" << QByteArray(Placeholder);
        QTest::newRow("Blank") << true << "OEBPS/"
                               << "epub:bLaNk" << QByteArray(Placeholder);
        QTest::newRow("blank with more") << true << "OEBPS/"
                                         << "epub:blank/" << Declined;
        QTest::newRow("other host") << true << "OEBPS/"
                                    << "epub://example.invalid/ch1.html" << Declined;
        QTest::newRow("not a local request") << true << "OEBPS/"
                                             << "epub:other" << Declined;
        // The host must be written as local in small letters; any other spelling is declined.
        QTest::newRow("LOCAL in capitals") << true << "OEBPS/"
                                           << "epub://LOCAL/ch1.html" << Declined;

        // The path is put after the package folder, so with OEBPS/ the URL ch1.html reads
        // OEBPS/ch1.html and not the root entry of the same name.
        QTest::newRow("docroot in front") << true << "OEBPS/"
                                          << "epub://local/ch1.html" << QByteArray("oebps chapter");
        QTest::newRow("fragment cut") << true << "OEBPS/"
                                      << "epub://local/ch1.html#p3" << QByteArray("oebps chapter");
        QTest::newRow("empty docroot") << true << ""
                                       << "epub://local/ch1.html" << QByteArray("root chapter");
        // Entry names match in any case: with an empty package folder, CH1.HTML finds ch1.html.
        QTest::newRow("entry name any case")
            << true << ""
            << "epub://local/CH1.HTML" << QByteArray("root chapter");
        // A missing entry is still served, as empty content, unlike a declined request, so
        // serves() reports it as served.
        QTest::newRow("missing entry") << true << "OEBPS/"
                                       << "epub://local/none.html" << QByteArray("");
        // The book's root is no entry: the placeholder is shown there, beside the book.
        QTest::newRow("nothing, empty docroot") << true << ""
                                                << "epub://local/" << QByteArray(Placeholder);
        // A path that is only a fragment, or only a slash, names nothing and is declined, while an
        // empty path gives the placeholder.
        QTest::newRow("only a fragment") << true << ""
                                         << "epub://local/#p3" << Declined;
        QTest::newRow("only a slash") << true << ""
                                      << "epub://local//" << Declined;
        QTest::newRow("nothing, docroot") << true << "OEBPS/"
                                          << "epub://local/" << QByteArray(Placeholder);
        // One trailing slash is dropped before the lookup, so Text/ finds the entry Text; with two
        // slashes only one is dropped, and Text/ is found.
        QTest::newRow("one trailing slash off") << true << ""
                                                << "epub://local/Text/" << QByteArray("file Text");
        QTest::newRow("two trailing slashes") << true << ""
                                              << "epub://local/Text//" << QByteArray("folder Text");
        // The name as written is tried first, so a%20b.html finds the entry literally named so
        // instead of "a b.html"; the escape is decoded only when that lookup fails, as for
        // c%20d.html.
        QTest::newRow("name as written wins")
            << true << "OEBPS/"
            << "epub://local/a%20b.html" << QByteArray("escaped name");
        QTest::newRow("escaped blank") << true << "OEBPS/"
                                       << "epub://local/c%20d.html" << QByteArray("only spaced");
        QTest::newRow("escaped blank, fragment")
            << true << "OEBPS/"
            << "epub://local/c%20d.html#p%201" << QByteArray("only spaced");
        // Escapes are decoded as UTF-8 bytes, with hex digits in either case; the small-letter row
        // also needs case-insensitive matching of Kapitel.
        QTest::newRow("escaped UTF-8")
            << true << "OEBPS/"
            << "epub://local/Kapitel_%C3%BC.xhtml" << QByteArray("umlaut");
        QTest::newRow("escaped UTF-8, small hex digits")
            << true << "OEBPS/"
            << "epub://local/kapitel_%c3%bc.xhtml" << QByteArray("umlaut");
        // Decoding gives "x y.html", which is missing too, so the result is empty content and not
        // a refusal.
        QTest::newRow("escapes of a missing name") << true << "OEBPS/"
                                                   << "epub://local/x%20y.html" << QByteArray("");
        // Only the request path is decoded: the package folder a%41/ is used as written.
        QTest::newRow("folder of the package not decoded")
            << true << "a%41/"
            << "epub://local/c%20d.html" << QByteArray("folder with an escape");
        // ../ is not resolved: OEBPS/x/../ch1.html is looked up literally and is not found.
        QTest::newRow("dot segments kept") << true << "OEBPS/"
                                           << "epub://local/x/../ch1.html" << QByteArray("");

        // A leading declaration is replaced by as many spaces as it has bytes, 38 here, so the
        // length and offsets of the rest stay the same.
        QTest::newRow("declaration blanked")
            << true << "OEBPS/"
            << "epub://local/decl.xhtml" << (QByteArray(38, ' ') + "\n<html/>\n");
        // The declaration matches in any case; <?XML version="1.0"?> is 21 bytes, hence 21 spaces.
        QTest::newRow("declaration in capitals")
            << true << "OEBPS/"
            << "epub://local/caps.xhtml" << (QByteArray(21, ' ') + "<a/>");
        // <?xml ?> on its own is 8 bytes and becomes 8 spaces.
        QTest::newRow("declaration only") << true << "OEBPS/"
                                          << "epub://local/bare.xhtml" << QByteArray("        ");
        // Each row from here on is served unchanged: a byte-order mark before the declaration,
        // <?xml followed by something other than a space, no closing ?>, a zero byte before the
        // ?>, only five bytes, or an empty entry.
        QTest::newRow("byte-order mark first")
            << true << "OEBPS/"
            << "epub://local/bom.xhtml" << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>");
        QTest::newRow("stylesheet instruction")
            << true << "OEBPS/"
            << "epub://local/pi.xhtml" << QByteArray("<?xml-stylesheet href=\"a.css\"?><a/>");
        QTest::newRow("line break after xml")
            << true << "OEBPS/"
            << "epub://local/newline.xhtml" << QByteArray("<?xml\nversion=\"1.0\"?><a/>");
        QTest::newRow("declaration not closed")
            << true << "OEBPS/"
            << "epub://local/open.xhtml" << QByteArray("<?xml version=\"1.0\"<a/>");
        QTest::newRow("zero byte before the end")
            << true << "OEBPS/"
            << "epub://local/zero.xhtml" << (QByteArray("<?xml a\0b?><a/>", 15));
        QTest::newRow("five bytes") << true << "OEBPS/"
                                    << "epub://local/five.xhtml" << QByteArray("<?xml");
        QTest::newRow("empty entry") << true << "OEBPS/"
                                     << "epub://local/empty.xhtml" << QByteArray("");
    }
    void requests() {
        QFETCH(bool, bookOpen);
        QFETCH(QString, docRoot);
        QFETCH(QString, url);
        QFETCH(QByteArray, expected);
        BookFolder folder;
        // Without openArchive the Book stays unopened, the state in which every URL gets the
        // placeholder.
        Book book;
        if (bookOpen)
            openArchive(book, folder.write(resolverBook()), docRoot);
        ContentResolver resolver(book);
        QCOMPARE(resolve(resolver, url), expected);
        // Whether a URL is served is known without reading it.
        QCOMPARE(resolver.serves(url), expected != Declined);
        // The placeholder is HTML whatever the URL's extension says.
        if (expected == Placeholder)
            QCOMPARE(resolver.content(url)->mimeType, QByteArray("text/html"));
        // Only the text after the scheme counts: the interceptor sends http URLs of the book to
        // the epub scheme.
        const QString http = "http" + url.mid(url.indexOf(u':'));
        QCOMPARE(resolve(resolver, http), expected);
    }

    // The resolver reads the book as it is at each request.
    void followsTheBook() {
        BookFolder folder;
        const QString path = folder.write(resolverBook());
        Book book;
        ContentResolver resolver(book);
        // The resolver is made before the book has an archive, and the next two requests check
        // that it uses the archive and package folder the book has at that moment.
        QCOMPARE(resolve(resolver, "epub://local/ch1.html"), Placeholder);
        openArchive(book, path, "");
        QCOMPARE(resolve(resolver, "epub://local/ch1.html"), QByteArray("root chapter"));
        BookTestAccess::setDocRoot(book, "OEBPS/");
        QCOMPARE(resolve(resolver, "epub://local/ch1.html"), QByteArray("oebps chapter"));
    }

    // The size of the entry a book URL names, escaped or not; -1 for a URL that names none.
    void declaredSizes() {
        BookFolder folder;
        Book book;
        ContentResolver resolver(book);
        QCOMPARE(resolver.declaredSizeOf("epub://local/ch1.html"), -1);
        openArchive(book, folder.write(resolverBook()), "OEBPS/");
        // 13 is the length of "oebps chapter" under OEBPS/. The next URL drops #note and decodes
        // %20 to find "only spaced", which is 11 bytes.
        QCOMPARE(resolver.declaredSizeOf("epub://local/ch1.html"), qint64(13));
        QCOMPARE(resolver.declaredSizeOf("epub://local/c%20d.html#note"), qint64(11));
        QCOMPARE(resolver.declaredSizeOf("epub://local/none.html"), -1);
        // A URL outside the book's scheme gives -1 instead of being looked up.
        QCOMPARE(resolver.declaredSizeOf("https://example.com/ch1.html"), -1);
    }

    // A file taken by name that is no archive: book requests are declined, blank still answered.
    void unreadableArchiveDeclines() {
        BookFolder folder;
        Book book;
        // The archive error propagates from openBook, yet the book is left open, so the resolver
        // sees an open book with an archive it cannot read.
        QVERIFY_THROWS_EXCEPTION(ArchiveError,
                                 book.openBook(folder.writeRaw("not a zip archive", "bad.epub")));
        QVERIFY(book.isOpen());
        ContentResolver resolver(book);
        // Book requests are declined rather than served empty, while epub:blank needs no archive
        // and still gets the placeholder.
        QCOMPARE(resolve(resolver, "epub://local/ch1.html"), Declined);
        QCOMPARE(resolve(resolver, "epub:blank"), Placeholder);
        // Deciding whether a URL is served reads nothing, so it cannot know.
        QVERIFY(resolver.serves("epub://local/ch1.html"));
    }

    // The fitter sees the full entry name and the archive's bytes; what it writes is served.
    void imageFitterReplacesTheBytes() {
        BookFolder folder;
        Book book;
        openArchive(book, folder.write(resolverBook()), "OEBPS/");
        ContentResolver resolver(book);
        QStringList seen;
        // The fitter is called for every entry read, not only images, with the package folder in
        // the name. Returning false serves the bytes as read; returning true serves what it wrote
        // into data.
        resolver.setImageFitter([&seen](const QString& entryName, QByteArray& data) {
            seen << entryName + "=" + data;
            if (!entryName.endsWith(".png"))
                return false;
            data = "shrunk";
            return true;
        });
        QCOMPARE(resolve(resolver, "epub://local/image.png"), QByteArray("shrunk"));
        QCOMPARE(resolve(resolver, "epub://local/ch1.html"), QByteArray("oebps chapter"));
        // Calls are recorded in the order of the requests, each with the full entry name and the
        // bytes from the archive.
        QCOMPARE(seen, QStringList({"OEBPS/image.png=archive image bytes",
                                    "OEBPS/ch1.html=oebps chapter"}));
    }

    void failingFitterDeclines() {
        BookFolder folder;
        Book book;
        openArchive(book, folder.write(resolverBook()), "OEBPS/");
        ContentResolver resolver(book);
        // An exception thrown by the fitter does not reach the caller: the request is declined
        // instead.
        resolver.setImageFitter([](const QString&, QByteArray&) -> bool { throw Error("broken"); });
        QCOMPARE(resolve(resolver, "epub://local/image.png"), Declined);
    }

    // The engine reads XHTML, SVG and XML documents as XML, expanding what they declare: a
    // document past the limits is not given to it. Documents it reads as HTML expand nothing.
    void documentsPastTheLimitsAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        // One entity of 4000 characters referenced 100000 times would expand to 400,000,000
        // characters.
        const QByteArray bomb = "<!DOCTYPE html [<!ENTITY e \"" + QByteArray(4000, 'x') +
                                "\">]><html><body><p>" + QByteArray("&e;").repeated(100000) +
                                "</p></body></html>";
        // 5000 nested g elements, beyond the depth of 1024 named in the refusal.
        const QByteArray deep = "<svg xmlns=\"http://www.w3.org/2000/svg\">" +
                                QByteArray("<g>").repeated(5000) +
                                QByteArray("</g>").repeated(5000) + "</svg>";
        QTest::newRow("XHTML of expanding entities")
            << "bomb.xhtml" << bomb << "its entity \"e\" has 4000 characters";
        QTest::newRow("XML of expanding entities")
            << "bomb.xml" << bomb << "its entity \"e\" has 4000 characters";
        QTest::newRow("deeply nested SVG")
            << "deep.svg" << deep << "its elements are nested more than 1024 deep";
        // The same entity bomb under a .html name is served unchanged, since the engine reads that
        // name as HTML and expands nothing.
        QTest::newRow("HTML of expanding entities") << "bomb.html" << bomb << "";
        QTest::newRow("ordinary XHTML")
            << "ordinary.xhtml" << QByteArray("<html><body><p>Text</p></body></html>") << "";
    }
    void documentsPastTheLimitsAreRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        BookFolder folder;
        Book book;
        // Each row builds an archive with a single entry, so the name quoted in the refusal is
        // OEBPS/ followed by the row's name.
        openArchive(book, folder.write(EpubWriter().add("OEBPS/" + name, content)), "OEBPS/");
        ContentResolver resolver(book);
        const QByteArray served = resolve(resolver, "epub://local/" + name);
        if (refusal.isEmpty()) {
            QCOMPARE(served, content);
            return;
        }
        // A refused document is replaced by an XHTML page; the message is looked for HTML-escaped
        // because the page holds it so, quotes included.
        QVERIFY2(served.startsWith("<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
                 served.left(200).constData());
        const QString text = QString::fromUtf8(served);
        const QString said = "The document \"OEBPS/" + name + "\" is refused: " + refusal;
        QVERIFY2(text.contains(said.toHtmlEscaped()), qPrintable(text));
    }

    // Documents of an opened book: what is served for each, and the type it is served with.
    // A document of the reading order that only its scripts fill becomes a page saying so.
    void servedDocuments_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("served");
        QTest::addColumn<QByteArray>("type");
        const QByteArray x = "application/xhtml+xml";
        // content_001.foo gets the type its manifest item lists; html.xhtml gets
        // application/xhtml+xml despite being listed as text/html; data.bin, unlisted and with an
        // unknown extension, gets application/octet-stream.
        QTest::newRow("chapter") << "text.xhtml"
                                 << "as stored" << x;
        // app.xhtml and app.page hold only an empty div and a script and are in the reading order,
        // so the scripts page replaces them. extra.xhtml has the same body but is outside the
        // reading order and is served as stored, as is blank.xhtml, whose empty body has no
        // script.
        QTest::newRow("made by scripts") << "app.xhtml"
                                         << "scripts" << x;
        QTest::newRow("made by scripts, odd name") << "app.page"
                                                   << "scripts" << x;
        QTest::newRow("made by scripts, outside the reading order") << "extra.xhtml"
                                                                    << "as stored" << x;
        QTest::newRow("empty body without scripts") << "blank.xhtml"
                                                    << "as stored" << x;
        QTest::newRow("odd name, listed type") << "content_001.foo"
                                               << "as stored" << x;
        QTest::newRow("listed as HTML, named XHTML") << "html.xhtml"
                                                     << "as stored" << x;
        QTest::newRow("not listed, unknown name")
            << "data.bin"
            << "as stored" << QByteArray("application/octet-stream");
        // Added with addEncrypted, locked.xhtml is served as the protected page in place of its
        // content.
        QTest::newRow("encrypted with a password") << "locked.xhtml"
                                                   << "protected" << x;
    }
    void servedDocuments() {
        QFETCH(QString, request);
        QFETCH(QString, served);
        QFETCH(QByteArray, type);
        // Builds a manifest item; each file's name serves as both its id and its href, which the
        // spine's idrefs rely on.
        auto item = [](const QByteArray& id, const QByteArray& href, const QByteArray& mediaType) {
            return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + mediaType +
                   "\"/>";
        };
        const QByteArray x = "application/xhtml+xml";
        const QByteArray scripted = xhtml("<div id=\"app\"/><script src=\"app.js\"/>");
        const QMap<QString, QByteArray> files = {
            {"text.xhtml", xhtml("<p>Text</p>")},
            {"app.xhtml", scripted},
            {"app.page", scripted},
            {"extra.xhtml", scripted},
            {"blank.xhtml", xhtml("")},
            {"content_001.foo", xhtml("<p>foo</p>")},
            {"html.xhtml", xhtml("<p>html</p>")},
            {"data.bin", "data"},
        };
        EpubWriter w;
        QByteArray spine;
        // QMap iterates in key order, so the spine follows the file names alphabetically;
        // extra.xhtml and data.bin are left out of it.
        for (auto f = files.begin(); f != files.end(); ++f) {
            w.add("OEBPS/" + f.key(), f.value());
            if (f.key() != "extra.xhtml" && f.key() != "data.bin")
                spine += "<itemref idref=\"" + f.key().toUtf8() + "\"/>";
        }
        // The encrypted entry is added apart from files, so it has no plain content in the map to
        // compare against.
        w.addEncrypted("OEBPS/locked.xhtml", xhtml("<p>locked</p>"));
        spine += "<itemref idref=\"locked.xhtml\"/>";
        QByteArray manifest;
        for (const QString& name : files.keys() + QStringList({"locked.xhtml"})) {
            // data.bin is left out of the manifest so that its type can only come from its name.
            if (name == "data.bin")
                continue;
            const QByteArray type = name == "html.xhtml" ? "text/html" : x;
            manifest += item(name.toUtf8(), name.toUtf8(), type);
        }
        w.container("OEBPS/content.opf").add("OEBPS/content.opf", opfXml("", manifest, spine));
        BookFolder folder;
        Book book;
        // This test opens the whole book through its package, since the reading order and the
        // manifest types are needed.
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        const std::optional<ServedContent> got =
            ContentResolver(book).content("epub://local/" + request);
        QVERIFY(got);
        const QByteArray& content = got->data;
        // Stored content is expected with any declaration blanked to 38 spaces, as the requests
        // rows check; QMap::value returns a copy, so replace leaves files unchanged.
        if (served == "scripts")
            QCOMPARE(content, ContentResolver::madeByScriptsPage());
        else if (served == "protected")
            QCOMPARE(content, ContentResolver::protectedPage());
        else
            QCOMPARE(content, files.value(request).replace(Declaration, QByteArray(38, ' ')));
        QCOMPARE(got->mimeType, type);
    }

    void madeByScriptsPageSaysSo() {
        QVERIFY(ContentResolver::madeByScriptsPage().contains(
            "This page is made by scripts, which Pagolin does not run."));
    }

    void mimeTypes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("xhtml") << "OEBPS/Text/ch1.xhtml" << QByteArray("application/xhtml+xml");
        QTest::newRow("capitals") << "CH1.HTM" << QByteArray("text/html");
        QTest::newRow("css") << "s.css" << QByteArray("text/css");
        QTest::newRow("svg") << "a.svg" << QByteArray("image/svg+xml");
        QTest::newRow("jpeg") << "a.jpeg" << QByteArray("image/jpeg");
        QTest::newRow("woff2") << "f.woff2" << QByteArray("font/woff2");
        // Only the text after the last dot of the last path segment counts, in any case:
        // a.css/file has no extension, and a trailing dot leaves an empty one that maps to
        // application/octet-stream.
        QTest::newRow("last extension counts") << "a.css.png" << QByteArray("image/png");
        QTest::newRow("no extension") << "mimetype" << QByteArray("application/octet-stream");
        QTest::newRow("dot in a folder only")
            << "a.css/file" << QByteArray("application/octet-stream");
        QTest::newRow("trailing dot") << "a." << QByteArray("application/octet-stream");
        QTest::newRow("unknown") << "a.doc" << QByteArray("application/octet-stream");
    }
    void mimeTypes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QCOMPARE(ContentResolver::mimeTypeFor(name), type);
    }
};

QTEST_GUILESS_MAIN(ContentResolverTest)
#include "test_content_resolver.moc"
