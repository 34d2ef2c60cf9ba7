/*
 * Checks the formats besides EPUB that Book::openBook accepts: detectBookFormat telling a file's
 * format from its bytes, decodeText choosing an encoding, and the conversion of plain text, comic
 * archives, FictionBook and Mobipocket or Palm files into a reading order of XHTML documents with
 * contents, metadata and a cover. Books are made with BookFolder and the builders writeZip,
 * writeArchive, palmHeader, mobiFile and palmTextFile. The helpers in the anonymous namespace read
 * the generated documents back through the open book's archive, so the checks see what the viewer
 * would be served. The failure cases expect openBook to throw Error with a message that names the
 * cause.
 */
#include "book/Book.h"
#include "book/BookCover.h"
#include "book/BookFormat.h"
#include "book/ComicBook.h"
#include "book/Pagination.h"
#include "book/TextBook.h"
#include "tests/FormatBooks.h"
#include "util/Error.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>

// Books of the formats besides EPUB: how a file's format is told, and plain text and comic
// archives read into the book model.

namespace {

/// The bytes of archive entry `name` of the open book.
QByteArray entryOf(const Book& book, const QString& name) {
    // Streams the entry into a fresh in-memory buffer; a name the archive lacks gives an empty
    // array.
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    book.archive()->extractToStream(name, out);
    return data;
}

/// The text of the document `index` of the reading order, without its markup.
QString documentText(const Book& book, int index) {
    const QByteArray xhtml =
        entryOf(book, book.readingOrder().documents().at(size_t(index))->filename);
    QString text = QString::fromUtf8(xhtml);
    // The head is removed first so the title stays out of the text; each remaining tag then
    // becomes a space and simplified() collapses the runs, so "<p>It was <em>late</em>.</p>" reads
    // "It was late .".
    text.remove(QRegularExpression(QStringLiteral("<head>.*</head>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    return text.simplified();
}

/// The picture the page document `index` of the reading order shows.
QByteArray pictureOfPage(const Book& book, int index) {
    const QString document = book.readingOrder().documents().at(size_t(index))->filename;
    const QString src = firstPictureLink(entryOf(book, document));
    // The folder part keeps its trailing slash, and cleanPath resolves ".." against it:
    // "x/p.xhtml" linking "../a.png" reads entry "a.png".
    const QString folder = document.left(document.lastIndexOf(u'/') + 1);
    return entryOf(book, QDir::cleanPath(folder + src));
}

// Only the top level of the contents; nested entries are checked through children.
QStringList tocCaptions(const Book& book) {
    QStringList captions;
    for (const auto& root : book.toc().roots())
        captions << root->text;
    return captions;
}

/// Pictures "page1.png" ... "page12.png" in an order that is neither natural nor by name,
/// each holding its own name, with things a comic archive holds besides its pages.
ArchiveFiles comicPages() {
    ArchiveFiles files;
    // The listing order differs from both natural order (1, 2, 3, ...) and plain name order (1,
    // 10, 11, 12, 2, ...), so only a natural sort puts the pages right.
    for (const int page : {10, 2, 1, 12, 11, 3, 4, 5, 6, 7, 8, 9})
        files.emplace_back(QStringLiteral("page%1.png").arg(page),
                           QStringLiteral("page%1").arg(page).toUtf8());
    // A resource-fork copy, a hidden picture and a text file, none of which may become a page, so
    // exactly 12 pages must remain.
    files.emplace_back("__MACOSX/._page1.png", "resource fork");
    files.emplace_back(".hidden.jpg", "hidden");
    files.emplace_back("notes.txt", "not a page");
    return files;
}

// Wraps `inner` in a ComicInfo root element after an XML declaration.
QByteArray comicInfoXml(const QByteArray& inner) {
    return "<?xml version=\"1.0\"?>\n<ComicInfo "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           inner + "</ComicInfo>";
}

/// A FictionBook with `description` and `bodies` (inner XML) and a picture "pic.png" and a
/// cover "cover.jpg" as binaries.
QByteArray fb2Xml(const QByteArray& description, const QByteArray& bodies,
                  const QByteArray& encoding = "UTF-8") {
    // The encoding is only written into the XML declaration; the caller's bytes must already be in
    // it.
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description>" +
           description + "</description>" + bodies +
           "<binary id=\"pic.png\" content-type=\"image/png\">" +
           QByteArray("picture bytes").toBase64() +
           "</binary><binary id=\"cover.jpg\" content-type=\"image/jpeg\">" +
           QByteArray("cover bytes").toBase64() + "</binary></FictionBook>";
}

// Two authors, one with first and last name and one with only a nickname, a two-paragraph
// annotation, a coverpage pointing at the cover.jpg binary, and both a document id and an ISBN.
const QByteArray Fb2Description =
    "<title-info><genre>prose</genre><author><first-name>Ann</first-name><last-name>Lee</last-name>"
    "</author><author><nickname>bob</nickname></author><book-title>Night Train</book-title>"
    "<annotation><p>A trip.</p><p>By night.</p></annotation><lang>en</lang>"
    "<coverpage><image l:href=\"#cover.jpg\"/></coverpage></title-info>"
    "<document-info><id>doc-1</id></document-info>"
    "<publish-info><publisher>Small Press</publisher><isbn>978-3</isbn></publish-info>";

// The main body has a title, an epigraph, an empty section, part one with two chapters and part
// two with id "two"; a second body named notes holds note n1, which chapter 1 links as a note.
const QByteArray Fb2Bodies =
    "<body><title><p>Night Train</p><p>A novel</p></title>"
    "<epigraph><p>Go west.</p><text-author>Someone</text-author></epigraph>"
    "<section><p/><empty-line/></section>"
    "<section id=\"one\"><title><p>Part One</p></title>"
    "<section><title><p>Chapter 1</p></title><p>It was <emphasis>late</emphasis>."
    "<a l:href=\"#n1\" type=\"note\">[1]</a></p>"
    "<image l:href=\"#pic.png\"/><p>See <a l:href=\"#two\">the second part</a>.</p></section>"
    "<section><title><p>Chapter 2</p></title><poem><stanza><v>Line one</v><v>Line two</v>"
    "</stanza></poem></section></section>"
    "<section id=\"two\"><title><p>Part Two</p></title><p>The end.</p></section></body>"
    "<body name=\"notes\"><title><p>Notes</p></title>"
    "<section id=\"n1\"><title><p>1</p></title><p>A note on lateness.</p></section></body>";

} // namespace

class BookFormatsTest : public QObject {
    Q_OBJECT
private slots:
    // The format is told by the content, whatever the name says; the name decides only for
    // text and for a file that is nothing else.
    void formatIsToldByContent_data() {
        // kind selects how the bytes are made, name is the file name written, and format is the
        // expected bookFormatName, empty when nothing is recognised.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("EPUB with another name") << "epub"
                                                << "book.zip"
                                                << "epub";
        // A ZIP with a package document but no container still counts as EPUB.
        QTest::newRow("EPUB without its container") << "epub-no-container"
                                                    << "book.epub"
                                                    << "epub";
        // A ZIP holding only pictures is a comic, whatever its .epub name says.
        QTest::newRow("pictures in a ZIP named .epub") << "pictures-zip"
                                                       << "comic.epub"
                                                       << "cbz";
        QTest::newRow("FictionBook in a ZIP") << "fb2-zip"
                                              << "book.zip"
                                              << "fb2";
        QTest::newRow("tar of pictures") << "pictures-tar"
                                         << "comic.bin"
                                         << "cbt";
        QTest::newRow("compressed tar named .cbt") << "gzip"
                                                   << "comic.cbt"
                                                   << "cbt";
        // The same compressed bytes count as a comic tar under .cbt and as nothing under .gz.
        QTest::newRow("compressed file of another name") << "gzip"
                                                         << "comic.gz"
                                                         << "";
        QTest::newRow("7z of pictures") << "pictures-7z"
                                        << "comic"
                                        << "cb7";
        // The RAR signature wins over the .cbz name.
        QTest::newRow("RAR signature") << "rar"
                                       << "comic.cbz"
                                       << "cbr";
        QTest::newRow("Mobipocket header") << "mobi"
                                           << "book.azw3"
                                           << "mobi";
        // The Palm text type is reported under the same format as Mobipocket.
        QTest::newRow("old Palm text book") << "palmdoc"
                                            << "book.pdb"
                                            << "mobi";
        QTest::newRow("FictionBook named .xml") << "fb2"
                                                << "book.xml"
                                                << "fb2";
        QTest::newRow("FictionBook with a byte order mark") << "fb2-bom"
                                                            << "book"
                                                            << "fb2";
        QTest::newRow("text named .txt") << "text"
                                         << "notes.TXT"
                                         << "txt";
        QTest::newRow("UTF-16 text of any name") << "utf16"
                                                 << "notes.dat"
                                                 << "txt";
        // Plain text has no signature, so its name decides: named .epub it is taken for EPUB,
        // named .doc for nothing.
        QTest::newRow("text named .epub") << "text"
                                          << "book.epub"
                                          << "epub";
        QTest::newRow("nothing known") << "text"
                                       << "notes.doc"
                                       << "";
    }
    void formatIsToldByContent() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, format);
        BookFolder folder;
        // The picture bytes are not real JPEG data; the rows rely on the .jpg entry name.
        const ArchiveFiles pictures = {{"a.jpg", "jpeg"}};
        const QByteArray fb2 = "<?xml version=\"1.0\"?>\n<FictionBook "
                               "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"/>";
        QString path;
        // Each kind writes only what carries its signature: gzip or RAR magic bytes followed by
        // filler, a Palm database header with either type, a UTF-8 byte order mark before the
        // FictionBook, and a UTF-16 little-endian mark before "hi".
        if (kind == "epub")
            path = folder.write(EpubWriter().container("c.opf"), name);
        else if (kind == "epub-no-container")
            path = writeZip(folder, {{"c.opf", "<package/>"}, {"a.jpg", "jpeg"}}, name);
        else if (kind == "pictures-zip")
            path = writeZip(folder, pictures, name);
        else if (kind == "fb2-zip")
            path = writeZip(folder, {{"book.fb2", fb2}}, name);
        else if (kind == "pictures-tar")
            path = writeArchive(folder, pictures, "tar", name);
        else if (kind == "gzip")
            path = folder.writeBook(QByteArray("\x1F\x8B\x08\x00", 4) + "rest", name);
        else if (kind == "pictures-7z")
            path = writeArchive(folder, pictures, "7z", name);
        else if (kind == "rar")
            path = folder.writeBook(QByteArray("Rar!\x1A\x07\x01\x00", 8) + "rest", name);
        else if (kind == "mobi")
            path = folder.writeBook(palmHeader("BOOKMOBI"), name);
        else if (kind == "palmdoc")
            path = folder.writeBook(palmHeader("TEXtREAd"), name);
        else if (kind == "fb2")
            path = folder.writeBook(fb2, name);
        else if (kind == "fb2-bom")
            path = folder.writeBook("\xEF\xBB\xBF" + fb2, name);
        else if (kind == "text")
            path = folder.writeBook("Just some words.\n", name);
        else if (kind == "utf16")
            path = folder.writeBook(QByteArray("\xFF\xFEh\0i\0", 6), name);
        // An unknown format has the empty name the last rows expect.
        QCOMPARE(bookFormatName(detectBookFormat(path)), format);
    }

    // A file of no known format is reported as such, and nothing of it is kept.
    void unknownFormat() {
        BookFolder folder;
        Book book;
        // The bytes start with control characters and the name ends in .doc, so neither content
        // nor name gives a format.
        QCOMPARE(book.openBook(folder.writeBook("\x01\x02\x03 binary", "data.doc")),
                 OpenResult::UnknownFormat);
        QCOMPARE(book.unknownFormatMessage(), QStringLiteral("Unknown ebook format."));
        // The failed open leaves no format and no documents in the Book.
        QCOMPARE(book.format(), QString());
        QVERIFY(book.readingOrder().documents().empty());
    }

    // The names that the file dialog and a drop offer.
    void bookFileNames() {
        // Extensions match without regard to case (b.MOBI, h.CBR), and the two-part .fb2.zip
        // counts as one.
        for (const char* name : {"a.epub", "b.MOBI", "c.azw3", "d.fb2", "e.fb2.zip", "f.fbz",
                                 "g.cbz", "h.CBR", "i.cb7", "j.cbt", "k.txt"})
            QVERIFY2(hasBookFileExtension(name), name);
        // Refused: .zip and .pdf are no book extensions, a bare "epub" has no extension at all,
        // and "c.txt.gz" ends in .gz.
        for (const char* name : {"a.pdf", "b.zip", "epub", "c.txt.gz"})
            QVERIFY2(!hasBookFileExtension(name), name);
        // One pattern per extension, listed in the same order, starting with epub, mobi and azw3.
        QCOMPARE(bookFileNamePatterns().split(' ').size(), bookFileExtensions().size());
        QVERIFY(bookFileNamePatterns().startsWith("*.epub *.mobi *.azw3 "));
    }

    // Text that is not UTF-8 is read in the legacy encoding of the reader's language.
    void textDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        // For the English locale the legacy encoding is Windows-1252, where 0x93, 0x94 and 0x80
        // are curly quotes and the euro sign rather than control codes.
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x80\x94") << english
                               << QString::fromUtf8("café —");
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF\xC3\xA9") << english << QString::fromUtf8("é");
        // The byte order mark decides the UTF-16 byte order and is not part of the text.
        QTest::newRow("UTF-16 little-endian")
            << QByteArray("\xFF\xFE\xE9\0t\0\xE9\0", 8) << english << QString::fromUtf8("été");
        QTest::newRow("UTF-16 big-endian")
            << QByteArray("\xFE\xFF\0\xE9\0t\0\xE9", 8) << english << QString::fromUtf8("été");
        // 0xE9 and 0xEF do not form valid UTF-8 here, so decoding falls back to the legacy
        // encoding.
        QTest::newRow("Latin-1") << QByteArray("caf\xE9 na\xEFve") << english
                                 << QString::fromUtf8("café naïve");
        QTest::newRow("Windows-1252 quotes")
            << QByteArray("\x93quoted\x94 \x80") << english << QString::fromUtf8("“quoted” €");
        // Bytes of the same range decode as Cyrillic through Windows-1251 when the reader's locale
        // is Russian.
        QTest::newRow("Windows-1251 for a Russian reader")
            << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QLocale(QLocale::Russian)
            << QString::fromUtf8("Привет");
    }
    void textDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes, locale), text);
    }

    // A Latin-1 text file: its name is the title, chapter headings start documents and the
    // contents, and paragraphs end at blank lines, their lines joined.
    void textBook() {
        BookFolder folder;
        // The two headings split the text into three documents: the foreword, Chapter 1 with its
        // two paragraphs, and CHAPTER II with the rest; the three blank lines before CHAPTER II
        // count as one paragraph break.
        const QByteArray text = "A foreword of the\nfirst page.\n\n"
                                "Chapter 1\n\nIt was a caf\xE9 by the sea.\nThe end of a line.\n\n"
                                "Second paragraph.\n\n\n"
                                "CHAPTER II. The Return\n\nNa\xEFve words.\n";
        const QString path = folder.writeBook(text, "My Story.txt");
        Book book;
        QCOMPARE(book.openBook(path), OpenResult::Opened);
        QCOMPARE(book.format(), QStringLiteral("txt"));
        QCOMPARE(book.title(), QStringLiteral("My Story"));
        QCOMPARE(book.readingOrder().documents().size(), size_t(3));
        // The first entry, for the text before any heading, is captioned with the book's title.
        QCOMPARE(tocCaptions(book),
                 QStringList({"My Story", "Chapter 1", "CHAPTER II. The Return"}));
        QCOMPARE(documentText(book, 0), QStringLiteral("A foreword of the first page."));
        QCOMPARE(documentText(book, 1),
                 QString::fromUtf8("Chapter 1 It was a café by the sea. The end of a line. "
                                   "Second paragraph."));
        const QString second =
            QString::fromUtf8(entryOf(book, book.readingOrder().documents()[1]->filename));
        // The heading becomes an h2, and the two lines of the first paragraph are joined by a
        // space into a single p.
        QVERIFY2(second.contains(QString::fromUtf8("<h2>Chapter 1</h2>")), qPrintable(second));
        QVERIFY2(second.contains(
                     QString::fromUtf8("<p>It was a café by the sea. The end of a line.</p>")),
                 qPrintable(second));
        QCOMPARE(documentText(book, 2), QString::fromUtf8("CHAPTER II. The Return Naïve words."));
    }

    // Which lines are headings: a part's word with its number, a word for a part that comes
    // once, a Roman number alone; not a sentence that begins with such a word.
    void textHeadings_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("heading");
        QTest::newRow("chapter and number") << "Chapter 12" << true;
        QTest::newRow("part, number word and title") << "PART TWO: The Return" << true;
        QTest::newRow("Roman number") << "Chapter XIV" << true;
        // A Roman number followed by a dot is a heading even without a word before it.
        QTest::newRow("Roman number alone") << "IV." << true;
        QTest::newRow("prologue") << "Prologue" << true;
        QTest::newRow("epilogue with a title") << "Epilogue. Years later" << true;
        QTest::newRow("Russian chapter") << QString::fromUtf8("Глава первая") << true;
        QTest::newRow("sentence with part") << "Part of me wanted to stay." << false;
        QTest::newRow("sentence with book") << "Book lovers read." << false;
        QTest::newRow("chapter in a sentence") << "The chapter 2 ends here" << false;
        // A line of more than 100 characters is no heading, even though it begins like one.
        QTest::newRow("too long") << "Chapter 1 " + QString(100, u'x') << false;
    }
    void textHeadings() {
        QFETCH(QString, line);
        QFETCH(bool, heading);
        BookFolder folder;
        Book book;
        // The line stands between two paragraphs, so it starts a second document only if it is
        // taken for a heading.
        QCOMPARE(
            book.openBook(folder.writeBook("Start.\n\n" + line.toUtf8() + "\n\nEnd.\n", "h.txt")),
            OpenResult::Opened);
        QCOMPARE(book.readingOrder().documents().size(), size_t(heading ? 2 : 1));
    }

    // A long text without headings is split into documents of about 100 KB at paragraph
    // breaks; a text without blank lines has a paragraph per line.
    void longTextIsSplit() {
        BookFolder folder;
        QByteArray text;
        // 5000 lines of about 55 bytes, some 275 KB with no blank line: each line becomes its own
        // paragraph, and the 100 KB cuts give three documents.
        for (int i = 0; i < 5000; ++i)
            text += "Paragraph " + QByteArray::number(i) + " " + QByteArray(40, 'x') + "\n";
        Book book;
        QCOMPARE(book.openBook(folder.writeBook(text, "long.txt")), OpenResult::Opened);
        const auto& documents = book.readingOrder().documents();
        QCOMPARE(documents.size(), size_t(3));
        QString all;
        for (size_t i = 0; i < documents.size(); ++i) {
            const QByteArray xhtml = entryOf(book, documents[i]->filename);
            // Each document must lie between 40 and 160 KB, around the cut size.
            QVERIFY(xhtml.size() > 40 * 1024 && xhtml.size() < 160 * 1024);
            all += QString::fromUtf8(xhtml);
        }
        // Every line appears exactly once as a paragraph across the documents, so the cuts neither
        // lose nor double one.
        QCOMPARE(all.count(QStringLiteral("<p>")), 5000);
        QVERIFY(all.contains(QStringLiteral("<p>Paragraph 4999 ")));

        // A text of one line is cut at blanks.
        Book line;
        // 60000 copies of "word " make 300000 bytes without a newline, so the cuts must fall at
        // spaces, again giving three documents.
        QCOMPARE(line.openBook(folder.writeBook(QByteArray("word ").repeated(60000), "line.txt")),
                 OpenResult::Opened);
        QCOMPARE(line.readingOrder().documents().size(), size_t(3));
        // The second document begins with whole words, so the cut fell at a blank and not inside a
        // word.
        QVERIFY(documentText(line, 1).startsWith("word word"));
    }

    // Text files are read within bounds: a file past MaxTextBytes is refused before it is read,
    // and the headings of a file of nothing but headings start at most 5,000 documents (past
    // them, the text is cut every 100 KB only).
    void textLimits() {
        BookFolder folder;
        {
            const QString path = folder.path("huge.txt");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A file of MaxTextBytes + 1 zero bytes; openBook must throw on its size alone.
            QVERIFY(file.resize(MaxTextBytes + 1));
            file.close();
            Book book;
            try {
                book.openBook(path);
                QFAIL("the open did not fail");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains("is too large"), qPrintable(e.message()));
            }
        }
        QByteArray headings;
        // 20000 headings: the first 5000 start documents 0 to 4999, after which headings start
        // none, so "Chapter 5000" goes on in document 4999 and the rest runs into one more
        // document ending with "Chapter 19999".
        for (int i = 0; i < 20000; ++i)
            headings += "Chapter " + QByteArray::number(i) + "\n\n";
        Book book;
        QCOMPARE(book.openBook(folder.writeBook(headings, "headings.txt")), OpenResult::Opened);
        QCOMPARE(book.readingOrder().documents().size(), size_t(5001));
        QVERIFY(documentText(book, 4999).startsWith("Chapter 4999 Chapter 5000"));
        QVERIFY(documentText(book, 5000).endsWith("Chapter 19999"));
    }

    // Every kind of comic archive: the pages in natural order, one fixed-layout document each,
    // the first standing alone; pictures served from the archive; what is not a page left out.
    void comicPagesInNaturalOrder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::newRow("ZIP") << "zip"
                             << "cbz";
        QTest::newRow("tar") << "tar"
                             << "cbt";
        QTest::newRow("7z") << "7z"
                            << "cb7";
    }
    void comicPagesInNaturalOrder() {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        BookFolder folder;
        // The tar and 7z books are named comic.cb, which is no book extension, so their format
        // must come from the content.
        const QString path = kind == "zip" ? writeZip(folder, comicPages(), "My Comic.cbz")
                                           : writeArchive(folder, comicPages(), kind, "comic.cb");
        Book book;
        QCOMPARE(book.openBook(path), OpenResult::Opened);
        QCOMPARE(book.format(), format);
        const auto& documents = book.readingOrder().documents();
        QCOMPARE(documents.size(), size_t(12));
        for (int page = 1; page <= 12; ++page)
            QCOMPARE(pictureOfPage(book, page - 1), QStringLiteral("page%1").arg(page).toUtf8());
        // Reading back to an earlier page reads the archive again from its start.
        QCOMPARE(pictureOfPage(book, 2), QByteArray("page3"));
        QVERIFY(book.rendition().hasFixedLayout());
        // The first page stands alone, centred; the later pages take the automatic spread.
        QCOMPARE(book.rendition().of(pageUrl(*documents[0])).spread, PageSpread::Center);
        QCOMPARE(book.rendition().of(pageUrl(*documents[1])).spread, PageSpread::Auto);
        QCOMPARE(book.rendition().progression(), PageProgression::Default);
        // Pictures in no folder give one contents entry per page.
        QCOMPARE(book.toc().roots().size(), size_t(12));
        // With no ComicInfo.xml the first page in natural order is the cover.
        QCOMPARE(entryOf(book, coverPictureName(book)), QByteArray("page1"));
    }

    // ComicInfo.xml gives the metadata, the cover and the direction of a manga.
    void comicInfo() {
        BookFolder folder;
        ArchiveFiles files = comicPages();
        // Series and Number make the title "Night Train #3", YesAndRightToLeft makes the pages run
        // right to left, and the page with Image 1 and type FrontCover, the second in natural
        // order, becomes the cover.
        files.emplace_back(
            "ComicInfo.xml",
            comicInfoXml("<Series>Night Train</Series><Number>3</Number><Writer>Ann Lee</Writer>"
                         "<Publisher>Small Press</Publisher><Summary>A trip.</Summary>"
                         "<LanguageISO>ja</LanguageISO><Manga>YesAndRightToLeft</Manga>"
                         "<Pages><Page Image=\"0\"/><Page Image=\"1\" Type=\"FrontCover\"/>"
                         "</Pages>"));
        Book book;
        QCOMPARE(book.openBook(writeZip(folder, files, "c.cbz")), OpenResult::Opened);
        QCOMPARE(book.title(), QStringLiteral("Night Train #3"));
        QCOMPARE(book.creator(), QStringLiteral("Ann Lee"));
        QCOMPARE(book.publisher(), QStringLiteral("Small Press"));
        QCOMPARE(book.description(), QStringLiteral("A trip."));
        QCOMPARE(book.language(), QStringLiteral("ja"));
        QCOMPARE(book.rendition().progression(), PageProgression::RightToLeft);
        QCOMPARE(entryOf(book, coverPictureName(book)), QByteArray("page2"));
    }

    // A ComicInfo.xml that cannot be read, or says otherwise, leaves the pictures as they are.
    void comicInfoThatDoesNotApply_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::newRow("not well-formed") << QByteArray("<ComicInfo><Title>x</ComicInfo>");
        // Manga without right to left keeps the default progression.
        QTest::newRow("manga read left to right") << comicInfoXml("<Manga>Yes</Manga>");
        // Image 99 names no page, so the first page stays the cover.
        QTest::newRow("cover out of range")
            << comicInfoXml("<Pages><Page Image=\"99\" Type=\"FrontCover\"/></Pages>");
        // Replacing each "xxx" gives 300 nested a elements that are never closed.
        QTest::newRow("nested without end")
            << comicInfoXml(QByteArray(300 * 3, 'x').replace("xxx", "<a>") + "x");
    }
    void comicInfoThatDoesNotApply() {
        QFETCH(QByteArray, info);
        BookFolder folder;
        ArchiveFiles files = comicPages();
        files.emplace_back("ComicInfo.xml", info);
        Book book;
        QCOMPARE(book.openBook(writeZip(folder, files, "Plain.cbz")), OpenResult::Opened);
        // With no usable ComicInfo the title is the file name without its extension.
        QCOMPARE(book.title(), QStringLiteral("Plain"));
        QCOMPARE(book.rendition().progression(), PageProgression::Default);
        QCOMPARE(entryOf(book, coverPictureName(book)), QByteArray("page1"));
    }

    // Pictures in folders: the contents lead to the first page of each folder.
    void comicChapters() {
        BookFolder folder;
        const ArchiveFiles files = {
            {"Vol 1/Ch 10/01.jpg", "c"}, {"Vol 1/Ch 2/02.jpg", "b"}, {"Vol 1/Ch 2/01.jpg", "a"}};
        Book book;
        QCOMPARE(book.openBook(writeZip(folder, files, "v.cbz")), OpenResult::Opened);
        // Each folder of pictures gives one entry captioned with the folder's own name, not its
        // full path.
        QCOMPARE(tocCaptions(book), QStringList({"Ch 2", "Ch 10"}));
        QCOMPARE(pictureOfPage(book, 0), QByteArray("a"));
        // Page index 2 is the first picture of Ch 10, after the two pages of Ch 2.
        QCOMPARE(pictureOfPage(book, 2), QByteArray("c"));
    }

    // Natural order: numbers by value, letters in any case, leading zeros ignored.
    void naturalOrder() {
        // Each name must sort strictly before the next: "A2" before "a02b" because 2 and 02 tie
        // and the shorter rest comes first, "v2/p1" before "v10/p1" because numbers in folder
        // names count by value too.
        const QStringList names = {"a1",     "A2",      "a02b",     "a10",   "b",
                                   "page 9", "page 10", "page 10a", "v2/p1", "v10/p1"};
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            QVERIFY2(naturalLess(names[i], names[i + 1]),
                     qPrintable(names[i] + " < " + names[i + 1]));
            // The reverse check shows naturalLess is strict: false for each pair turned round.
            QVERIFY2(!naturalLess(names[i + 1], names[i]),
                     qPrintable(names[i + 1] + " !< " + names[i]));
        }
    }

    // A FictionBook: metadata from its description, sections as documents and contents, notes
    // linked as notes, pictures served from its binaries; zipped the same.
    void fictionBook_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "book.fb2";
        QTest::newRow("zipped, .fb2.zip") << "book.fb2.zip";
        QTest::newRow("zipped, .fbz") << "book.fbz";
    }
    void fictionBook() {
        QFETCH(QString, name);
        BookFolder folder;
        const QByteArray fb2 = fb2Xml(Fb2Description, Fb2Bodies);
        // A name ending in .fb2 is written as plain XML; the other rows put the same XML as
        // book.fb2 into a ZIP with the row's name.
        const QString path = name.endsWith(".fb2") ? folder.writeBook(fb2, name)
                                                   : writeZip(folder, {{"book.fb2", fb2}}, name);
        Book book;
        QCOMPARE(book.openBook(path), OpenResult::Opened);
        QCOMPARE(book.format(), QStringLiteral("fb2"));
        QCOMPARE(book.title(), QStringLiteral("Night Train"));
        // Authors are joined with a comma: first and last name, or only the nickname when there is
        // no name.
        QCOMPARE(book.creator(), QStringLiteral("Ann Lee, bob"));
        QCOMPARE(book.language(), QStringLiteral("en"));
        // The annotation's paragraphs are joined with a newline.
        QCOMPARE(book.description(), QStringLiteral("A trip.\nBy night."));
        QCOMPARE(book.publisher(), QStringLiteral("Small Press"));
        // The ISBN from publish-info is the identifier, not the document-info id.
        QCOMPARE(book.identifier(), QStringLiteral("978-3"));
        QCOMPARE(entryOf(book, coverPictureName(book)), QByteArray("cover bytes"));

        // The title page, the parts and chapters, the notes; no page for an empty section.
        QCOMPARE(book.readingOrder().documents().size(), size_t(6));
        // The body's title gives the first entry, its two paragraphs joined by a space; the two
        // chapters are children of Part One.
        QCOMPARE(tocCaptions(book),
                 QStringList({"Night Train A novel", "Part One", "Part Two", "Notes"}));
        QCOMPARE(book.toc().roots()[1]->children.size(), size_t(2));
        QCOMPARE(book.toc().roots()[1]->children[1]->text, QStringLiteral("Chapter 2"));
        QCOMPARE(documentText(book, 0), QStringLiteral("Night Train A novel Go west. Someone"));
        QCOMPARE(documentText(book, 2), QStringLiteral("Chapter 1 It was late . [1] See the "
                                                       "second part ."));
        QCOMPARE(documentText(book, 3), QStringLiteral("Chapter 2 Line one Line two"));

        const QString chapter =
            QString::fromUtf8(entryOf(book, book.readingOrder().documents()[2]->filename));
        // The note reference points into the notes document and is marked noteref, and the link to
        // #two becomes a file and a fragment.
        QVERIFY2(chapter.contains("<a href=\"notes.xhtml#n1\" epub:type=\"noteref\">[1]</a>"),
                 qPrintable(chapter));
        QVERIFY2(chapter.contains("<a href=\"part0005.xhtml#two\">"), qPrintable(chapter));
        QVERIFY2(chapter.contains("<em>late</em>"), qPrintable(chapter));
        QCOMPARE(pictureOfPage(book, 2), QByteArray("picture bytes"));
        const QString notes =
            QString::fromUtf8(entryOf(book, book.readingOrder().documents()[5]->filename));
        // The note becomes an aside marked footnote, keeping id n1 as the link's target.
        QVERIFY2(notes.contains("<aside id=\"n1\" epub:type=\"footnote\">"), qPrintable(notes));
        QVERIFY(notes.contains("A note on lateness."));
    }

    // A FictionBook in a legacy encoding it declares is read in it.
    void fictionBookInItsEncoding() {
        BookFolder folder;
        const QByteArray title = QString::fromUtf8("Ночь").toUtf8();
        // The title and the paragraph are written as Windows-1251 bytes, the encoding fb2Xml
        // declares from its last argument.
        QByteArray fb2 = fb2Xml("<title-info><book-title>\xcd\xee\xf7\xfc</book-title>"
                                "</title-info>",
                                "<body><section><p>\xd2\xe5\xea\xf1\xf2</p></section>"
                                "</body>",
                                "windows-1251");
        Book book;
        QCOMPARE(book.openBook(folder.writeBook(fb2, "b.fb2")), OpenResult::Opened);
        QCOMPARE(book.title(), QString::fromUtf8("Ночь"));
        QCOMPARE(documentText(book, 0), QString::fromUtf8("Текст"));
    }

    // A FictionBook past the limits of its XML, or that is none, ends the open with a message.
    void brokenFictionBooks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 300 unclosed section elements nest deeper than the 256 levels the expected message
        // names.
        QTest::newRow("nested without end")
            << fb2Xml({}, "<body>" + QByteArray(300 * 9, 'x').replace("xxxxxxxxx", "<section>") +
                              "</body>")
            << "nested more than 256 deep";
        // The body is never closed.
        QTest::newRow("not well-formed")
            << QByteArray("<FictionBook><body></FictionBook>") << "is not well-formed XML";
        // A description with no body leaves nothing to read.
        QTest::newRow("no text") << fb2Xml(Fb2Description, {}) << "has no text.";
    }
    void brokenFictionBooks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        BookFolder folder;
        Book book;
        try {
            book.openBook(folder.writeBook(bytes, "broken.fb2"));
            QFAIL("the open did not fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // An old Mobipocket book: its HTML as XHTML documents cut at page breaks, links to places
    // in it kept, headings as the contents.
    void mobipocketBook() {
        BookFolder folder;
        QByteArray html = "<html><head><title>Sea</title></head><body>"
                          "<h1>Chapter One</h1><p>It was <b>late</b>.<br>See "
                          "<a filepos=TARGET____>the end</a>.</p>"
                          "<mbp:pagebreak/><h2>Part A</h2><p>More words &amp; more.</p>"
                          "<img recindex=\"00001\">"
                          "<mbp:pagebreak/><h1>Chapter Two</h1><p>The end.</p></body></html>";
        // The filepos target is the byte offset of the last h1, written as ten zero-padded digits;
        // the placeholder is also ten characters and comes before that h1, so the offset still
        // holds after the replace.
        const QByteArray target =
            QByteArray::number(html.lastIndexOf("<h1>")).rightJustified(10, '0');
        html.replace("TARGET____", target);
        Book book;
        // The eight-byte PNG signature followed by filler, given as the book's one picture; the
        // img with recindex 00001 in the second document must resolve to these bytes.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture";
        QCOMPARE(book.openBook(folder.writeBook(mobiFile(html, "The Sea", 0, {png}), "sea.mobi")),
                 OpenResult::Opened);
        QCOMPARE(book.format(), QStringLiteral("mobi"));
        QCOMPARE(book.title(), QStringLiteral("The Sea"));
        QCOMPARE(book.readingOrder().documents().size(), size_t(3));
        // The h1 headings are top-level entries, and the h2 between them nests under Chapter One.
        QCOMPARE(tocCaptions(book), QStringList({"Chapter One", "Chapter Two"}));
        QCOMPARE(book.toc().roots()[0]->children.size(), size_t(1));
        QCOMPARE(book.toc().roots()[0]->children[0]->text, QStringLiteral("Part A"));
        QCOMPARE(documentText(book, 0), QStringLiteral("Chapter One It was late . See the end ."));
        // The escaped ampersand stays escaped in the generated XHTML, and documentText does not
        // decode entities.
        QCOMPARE(documentText(book, 1), QStringLiteral("Part A More words &amp; more."));
        const QString first =
            QString::fromUtf8(entryOf(book, book.readingOrder().documents()[0]->filename));
        const QRegularExpressionMatch link =
            QRegularExpression("<a href=\"([^\"]*)\">the end</a>").match(first);
        QVERIFY2(link.hasMatch(), qPrintable(first));
        // The filepos link becomes an href into part00000-2.xhtml with a fragment.
        QVERIFY2(link.captured(1).startsWith("part00000-2.xhtml#"), qPrintable(link.captured(1)));
        QCOMPARE(pictureOfPage(book, 1), png);
    }

    // A Palm document of plain text is read as a text file is.
    void palmTextDocument() {
        BookFolder folder;
        // The 0xE9 byte is decoded as in a plain text file.
        const QByteArray text = "Opening words.\n\nChapter 1\n\nCaf\xE9 by the sea.\n";
        Book book;
        QCOMPARE(book.openBook(folder.writeBook(palmTextFile(text, "Sea"), "sea.pdb")),
                 OpenResult::Opened);
        QCOMPARE(book.format(), QStringLiteral("mobi"));
        // The text before the heading is captioned with the title given to palmTextFile.
        QCOMPARE(tocCaptions(book), QStringList({"Sea", "Chapter 1"}));
        QCOMPARE(documentText(book, 1), QString::fromUtf8("Chapter 1 Café by the sea."));
    }

    // An old Mobipocket book without page breaks is cut after about 100 KB of text.
    void longMobipocketBook() {
        BookFolder folder;
        QByteArray html = "<html><body>";
        // 3000 paragraphs of about 100 bytes, some 300 KB of HTML with no page break, give three
        // documents at cuts of about 100 KB.
        for (int i = 0; i < 3000; ++i)
            html += "<p>Paragraph " + QByteArray::number(i) + " " + QByteArray(80, 'x') + "</p>";
        Book book;
        QCOMPARE(
            book.openBook(folder.writeBook(mobiFile(html + "</body></html>", "Long"), "long.mobi")),
            OpenResult::Opened);
        const auto& documents = book.readingOrder().documents();
        QCOMPARE(documents.size(), size_t(3));
        QVERIFY(documentText(book, 0).startsWith("Paragraph 0 "));
        // The last document ends with the last paragraph's run of x, so nothing is lost at the
        // end.
        QVERIFY(documentText(book, 2).endsWith(QByteArray(80, 'x')));
    }

    // A book sold with DRM is refused with the one message, whatever else it holds.
    void mobipocketWithDrm() {
        BookFolder folder;
        Book book;
        try {
            // The book holds plain text, yet only the DRM message may come back.
            book.openBook(folder.writeBook(mobiFile("<p>secret</p>", "Locked", 2), "l.azw3"));
            QFAIL("the open did not fail");
        } catch (const Error& e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("This book is protected by DRM (Kindle) and cannot be opened."));
        }
        // The refused book leaves the reading order empty.
        QVERIFY(book.readingOrder().documents().empty());
    }

    // A file with a Mobipocket signature that cannot be read says so, before libmobi reads
    // records that the table of records makes gigabytes long.
    void damagedMobipocket_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A Palm header followed by only two bytes must fail with the general open message.
        QTest::newRow("header alone") << palmHeader("BOOKMOBI") + "xx"
                                      << "Cannot open";
        QByteArray table = palmHeader("BOOKMOBI");
        table[77] = 3;
        table += QByteArray::fromHex("00000100 00000000 00000050 00000002 00000200 00000004");
        // This table and the one below must be reported as a damaged book before any record is
        // read.
        QTest::newRow("records out of order")
            << table + QByteArray(0x300, 'x') << "the book is damaged";
        QByteArray past = palmHeader("BOOKMOBI");
        past[77] = 1;
        past += QByteArray::fromHex("7FFFFFF0 00000000");
        QTest::newRow("record past the end") << past + "xx"
                                             << "the book is damaged";
    }
    void damagedMobipocket() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        BookFolder folder;
        Book book;
        try {
            book.openBook(folder.writeBook(bytes, "d.mobi"));
            QFAIL("the open did not fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // Archives that are no comic end the open with a message that says why.
    void brokenComics_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // A tar that holds only a text file has no pages.
        QTest::newRow("no pictures") << "empty"
                                     << "holds no pictures.";
        // A RAR signature followed by filler has no entry that can be read.
        QTest::newRow("damaged RAR") << "rar"
                                     << "the archive is empty or damaged";
        QTest::newRow("cut tar") << "cut-tar"
                                 << "Cannot open";
    }
    void brokenComics() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        BookFolder folder;
        QString path;
        if (kind == "empty")
            path = writeArchive(folder, {{"readme.txt", "words"}}, "tar", "e.cbt");
        else if (kind == "rar")
            path = folder.writeBook(QByteArray("Rar!\x1A\x07\x01\x00", 8) + QByteArray(50, 'z'),
                                    "r.cbr");
        else {
            // The 4000-byte picture makes the tar much longer than 1024 bytes, so keeping only its
            // first 1024 cuts it inside the picture's data.
            const QString whole =
                writeArchive(folder, {{"a.png", QByteArray(4000, 'a')}}, "tar", "w.cbt");
            QFile file(whole);
            QVERIFY(file.open(QIODevice::ReadOnly));
            path = folder.writeBook(file.read(1024), "cut.cbt");
        }
        Book book;
        try {
            book.openBook(path);
            QFAIL("the open did not fail");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
};

// Builds main() with a non-GUI application object; these tests read and convert books without
// showing them.
QTEST_GUILESS_MAIN(BookFormatsTest)
#include "test_book_formats.moc"
