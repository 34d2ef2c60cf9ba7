/*
 * Checks how a book handles its encryption list. Fonts masked by either of two known algorithms
 * are unmasked by the book's encryption and served by ContentResolver as the original bytes. Any
 * other algorithm marks the book protected, and its chapters are served as a notice page. A
 * damaged list is ignored. Each test writes an EPUB with EpubWriter into a BookFolder, opens it
 * with Book, and compares what is served for a URL.
 */
#include "book/Book.h"
#include "protocol/ContentResolver.h"
#include "tests/TestBooks.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The book's unique identifier, written with blanks around it in the package so that the key must
// be taken from the trimmed value.
const QString Uid = QStringLiteral("urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

// Builds a list with one encrypted entry: the algorithm's identifier and the entry's path as
// written in the list.
QByteArray encryptionXml(const QByteArray& algorithm, const QByteArray& uri) {
    return "<encryption xmlns='urn:oasis:names:tc:opendocument:xmlns:container' "
           "xmlns:enc='http://www.w3.org/2001/04/xmlenc#'><enc:EncryptedData>"
           "<enc:EncryptionMethod Algorithm='" +
           algorithm + "'/><enc:CipherData><enc:CipherReference URI='" + uri +
           "'/></enc:CipherData></enc:EncryptedData></encryption>";
}

/// Obfuscates the way a book producer does, written out here independently of the reader.
QByteArray obfuscate(QByteArray data, const QByteArray& key, int length) {
    // XORs the first `length` bytes with the key, repeating the key; with a 20-byte key and a
    // length of 1040, byte 25 is XORed with key byte 5. XOR undoes itself, so the same call masks
    // and unmasks, and bytes past `length` stay as they are.
    for (int i = 0; i < length && i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return data;
}

/// What the resolver serves for `url`.
QByteArray serve(const Book& book, const QString& url) {
    const std::optional<ServedContent> served = ContentResolver(book).content(url);
    // A marker that no served content equals, so a declined request is told apart from empty data.
    return served ? served->data : QByteArray("(declined)");
}

QByteArray someFont() {
    // 3000 random bytes, more than either masked length, so the unmasked tail is checked too.
    QByteArray font(3000, '\0');
    for (char& c : font)
        c = char(QRandomGenerator::global()->bounded(256));
    return font;
}

} // namespace

class EncryptionTest : public QObject {
    Q_OBJECT
private slots:
    void fontsAreServedAsTheOriginal_data() {
        QTest::addColumn<QByteArray>("algorithm");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("length");
        // The identifier is written with blanks around it; the key ignores them.
        QTest::newRow("idpf") << QByteArray("http://www.idpf.org/2008/embedding")
                              << QCryptographicHash::hash(Uid.toUtf8(), QCryptographicHash::Sha1)
                              << 1040;
        // A 16-byte key applied over the first 1024 bytes.
        QTest::newRow("adobe") << QByteArray("http://ns.adobe.com/pdf/enc#RC")
                               << QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0") << 1024;
    }
    void fontsAreServedAsTheOriginal() {
        QFETCH(QByteArray, algorithm);
        QFETCH(QByteArray, key);
        QFETCH(int, length);
        const QByteArray font = someFont();
        BookFolder folder;
        EpubWriter w;
        w.container("OEBPS/content.opf")
            .add("OEBPS/content.opf",
                 "<package xmlns='http://www.idpf.org/2007/opf' unique-identifier='uid'>"
                 "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                 "<dc:identifier id='isbn'>978-0</dc:identifier>"
                 "<dc:identifier id='uid'>\n  " +
                     Uid.toUtf8() +
                     " \n</dc:identifier></metadata><manifest>"
                     "<item id='f' href='Fonts/Serif%20Book.otf'/></manifest><spine/></package>")
            .add("META-INF/encryption.xml",
                 encryptionXml(algorithm, "OEBPS/Fonts/Serif%20Book.otf"))
            .add("OEBPS/Fonts/Serif Book.otf", obfuscate(font, key, length));
        Book book;
        book.openBook(folder.write(w));
        QCOMPARE(book.uniqueIdentifier(), Uid);
        QVERIFY(!book.isProtected());
        QByteArray served = obfuscate(font, key, length);
        // The lookup in lower case succeeds, so paths are matched unescaped and without regard to
        // case.
        QVERIFY(book.encryption().deobfuscate("oebps/fonts/serif book.otf", served));
        QVERIFY(served == font);
        QByteArray other = font;
        // An entry that is not in the list is refused and left unchanged.
        QVERIFY(!book.encryption().deobfuscate("OEBPS/content.opf", other));
        QVERIFY(other == font);
        // The engine asks for the font by its encoded name.
        QVERIFY(serve(book, "epub://local/Fonts/Serif%20Book.otf") == font);
        // A different case of name and extension, and a fragment, do not stop the font from being
        // served unmasked.
        QVERIFY(serve(book, "epub://local/fonts/serif%20book.OTF#x") == font);
    }

    void otherEncryptionMakesAProtectedBook() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf", opfXml("<dc:title>Locked</dc:title>",
                                       "<item id='c' href='c.html'/>", "<itemref idref='c'/>"))
            .add("META-INF/encryption.xml",
                 encryptionXml("http://www.w3.org/2001/04/xmlenc#aes128-cbc", "c.html"))
            .add("c.html", "\x01\x02garbage");
        Book book;
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        QVERIFY(book.isProtected());
        // An algorithm the book does not know is recorded as Other, and the lookup ignores case.
        QCOMPARE(book.encryption().of("C.HTML"), EntryEncryption::Other);
        // The chapter is served as a page that says so, never as the encrypted bytes.
        const QByteArray page = serve(book, "epub://local/c.html");
        QCOMPARE(page, ContentResolver::protectedPage());
        QVERIFY(page.contains(Book::ProtectedMessage.toUtf8()));
        QVERIFY(!page.contains("garbage"));
        // A file missing from the book is served as empty data rather than declined.
        QCOMPARE(serve(book, "epub://local/other.html"), QByteArray(""));
    }

    // The protected page is served as XHTML as well as HTML, so it must be well-formed.
    void protectedPageIsWellFormed() {
        QDomDocument doc;
        // Parsed with namespace processing on, so the root must be in the XHTML namespace.
        QVERIFY(doc.setContent(ContentResolver::protectedPage(), true));
        QCOMPARE(doc.documentElement().namespaceURI(), QString("http://www.w3.org/1999/xhtml"));
        QVERIFY(doc.documentElement().text().contains(Book::ProtectedMessage));
    }

    void damagedEncryptionListIsIgnored() {
        BookFolder folder;
        EpubWriter w;
        w.container("content.opf")
            .add("content.opf", opfXml("", "<item id='c' href='c.html'/>", "<itemref idref='c'/>"))
            .add("META-INF/encryption.xml", "<encryption><unclosed>");
        Book book;
        // The list cannot be parsed, yet the book still opens and is not protected.
        QCOMPARE(book.openBook(folder.write(w)), OpenResult::Opened);
        QVERIFY(!book.isProtected());
    }
};

QTEST_GUILESS_MAIN(EncryptionTest)
#include "test_encryption.moc"
