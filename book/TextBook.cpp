/*
 * Turns a plain text file into a converted book. readFile loads the bytes and refuses files past
 * MaxTextBytes, and decodeText picks their encoding. paragraphsOf splits the text into paragraphs
 * and marks one-line headings. documentsOf groups the paragraphs into documents that start at a
 * heading or after DocumentChars of text. textBook writes each document as XHTML named in text
 * order and adds a contents entry for each heading.
 */
#include "book/TextBook.h"

#include "book/XhtmlWriter.h"
#include "util/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

/// A document ends at the first paragraph break after this much text.
constexpr qsizetype DocumentChars = 100 * 1024;
/// Headings past this many documents no longer start one: a file of nothing but headings
/// would otherwise make a document of every line.
constexpr int MaxHeadingDocuments = 5000;
/// A heading is one short line.
constexpr qsizetype MaxHeadingChars = 100;

// A paragraph's text and whether paragraphsOf took it for a heading; only a paragraph of one line
// is ever tested.
struct Paragraph {
    QString text;
    bool heading = false;
};

/// A heading is a line of its own: a word for a numbered part followed by its number ("Chapter
/// 12", "Part Two: The Return", "Глава первая"), a word for a part that comes once, alone or
/// with a title ("Prologue", "Epilogue. Years later"), or a Roman number alone ("IV.").
bool isHeading(const QString& line) {
    // Compiled once and shared by every call. The whole line must match: a part word and its
    // number, a part word that comes once followed by anything, or a Roman number alone with an
    // optional dot.
    static const QRegularExpression pattern(
        QStringLiteral(
            "^(?:(?:chapter|part|book|volume|chapitre|partie|livre|kapitel|teil|buch|"
            "cap[ií]tulo|capitolo|parte|libro|hoofdstuk|rozdzia[lł]|kapitola|глава|часть|"
            "книга|том)\\s+(?:\\d+|[IVXLCDM]+|one|two|three|four|five|six|seven|eight|nine|ten|"
            "eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|"
            "twenty|thirty|forty|fifty|first|second|third|fourth|fifth|sixth|seventh|eighth|"
            "ninth|tenth|last|premier|premi[eè]re|un|deux|trois|eins|zwei|drei|uno|dos|tres|"
            "primero|primera|первая|первый|вторая|второй|третья|третий|четв[её]ртая|пятая|"
            "шестая|седьмая|восьмая|девятая|десятая|последняя)\\b.*|"
            "(?:prologue|epilogue|preface|foreword|introduction|afterword|appendix|prolog|"
            "epilog|vorwort|nachwort|pr[oó]logo|ep[ií]logo|пролог|эпилог|предисловие|"
            "послесловие)\\b.*|[IVXLCDM]+\\.?)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The length test runs first, so the pattern is never tried on a long line, and a line of more
    // than 100 characters that opens with "Chapter 1" stays body text.
    return line.size() <= MaxHeadingChars && pattern.match(line).hasMatch();
}

/// The paragraphs of `text`: lines between blank lines joined, or each line alone in a text
/// that has no blank line.
std::vector<Paragraph> paragraphsOf(QString text) {
    // Replacing "\r\n" before lone "\r" keeps each such pair one line end; done the other way
    // round it would become two and make a blank line that splits a paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Blank lines at the ends separate nothing.
    const QStringList lines = text.trimmed().split(u'\n');
    // Decides the mode for the whole text: one blank line anywhere makes blank lines the only
    // paragraph breaks.
    const bool blankLines = std::any_of(
        lines.begin(), lines.end(), [](const QString& line) { return line.trimmed().isEmpty(); });
    std::vector<Paragraph> paragraphs;
    QStringList current;
    // Closes the paragraph gathered so far. Its trimmed lines are joined with one blank, and only
    // a single-line paragraph can be a heading.
    const auto flush = [&] {
        if (current.isEmpty())
            return;
        const QString joined = current.join(u' ');
        paragraphs.push_back({joined, current.size() == 1 && isHeading(joined)});
        current.clear();
    };
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            flush();
        else
            current << trimmed;
        // Without blank lines, every nonblank line is flushed at once and becomes its own
        // paragraph.
        if (!blankLines)
            flush();
    }
    // The last paragraph has no blank line after it to close it.
    flush();
    return paragraphs;
}

// One output document: an optional heading, its paragraphs, and their total length in characters,
// which documentsOf compares with DocumentChars.
struct TextDocument {
    QString heading;
    std::vector<QString> paragraphs;
    qsizetype chars = 0;
};

/// `text` in pieces of about DocumentChars, cut at blanks where there are some.
QStringList piecesOf(const QString& text) {
    QStringList pieces;
    qsizetype start = 0;
    // Each piece ends at the last blank at or before start + DocumentChars, and that blank opens
    // the next piece. blank > start stops a piece that opens with the blank of the last cut from
    // ending there again, which would never advance. Without a blank the cut is exact: 250 000
    // characters with no blanks give 102 400, 102 400 and 45 200.
    while (text.size() - start > DocumentChars) {
        const qsizetype blank = text.lastIndexOf(u' ', start + DocumentChars);
        const qsizetype end = blank > start ? blank : start + DocumentChars;
        pieces << text.mid(start, end - start);
        start = end;
    }
    pieces << text.mid(start);
    return pieces;
}

std::vector<TextDocument> documentsOf(const std::vector<Paragraph>& paragraphs) {
    // Starts with one empty document to hold text before the first heading; a heading that opens
    // the text takes this document instead of leaving it empty.
    std::vector<TextDocument> documents(1);
    for (const Paragraph& paragraph : paragraphs) {
        TextDocument& last = documents.back();
        const bool started = !last.heading.isEmpty() || !last.paragraphs.empty();
        // Once MaxHeadingDocuments documents exist, a heading falls through and is kept as an
        // ordinary paragraph.
        if (paragraph.heading && int(documents.size()) < MaxHeadingDocuments) {
            // Only a document with neither heading nor text is reused. Two headings in a row
            // therefore make two documents, the first with no paragraphs.
            if (started)
                documents.emplace_back();
            documents.back().heading = paragraph.text;
            continue;
        }
        // A paragraph of more than a document's text (a file without line ends) is cut.
        const QStringList pieces = piecesOf(paragraph.text);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // A new document begins for every piece after the first, and before a paragraph once
            // the current one holds DocumentChars or more. A document can therefore overrun that
            // size by one paragraph.
            if (i > 0 || documents.back().chars >= DocumentChars)
                documents.emplace_back();
            documents.back().paragraphs.push_back(pieces[i]);
            documents.back().chars += pieces[i].size();
        }
    }
    return documents;
}

// The title is the heading, or the book's title when the document has none; the heading is also
// written as an h2 above the paragraphs.
QByteArray documentXhtml(const TextDocument& document, const QString& title) {
    XhtmlWriter out(document.heading.isEmpty() ? title : document.heading);
    if (!document.heading.isEmpty())
        out.textElement(QStringLiteral("h2"), document.heading);
    for (const QString& paragraph : document.paragraphs)
        out.textElement(QStringLiteral("p"), paragraph);
    return out.finish();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open \"%1\": the file cannot be read").arg(path));
    // The size is checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > MaxTextBytes)
        throw Error(QStringLiteral("The text file \"%1\" is too large: it has %2 bytes, and at "
                                   "most %3 are read")
                        .arg(path)
                        .arg(file.size())
                        .arg(MaxTextBytes));
    return file.readAll();
}

} // namespace

// Maps the locale's language to a code page name. Every language not listed, Western European ones
// among them, falls back to windows-1252.
QByteArray legacyEncoding(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
    case QLocale::Macedonian:
        return "windows-1251";
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Bosnian:
    case QLocale::Albanian:
        return "windows-1250";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "windows-1254";
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "windows-1256";
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return "windows-1257";
    case QLocale::Vietnamese:
        return "windows-1258";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Japanese:
        return "Shift_JIS";
    case QLocale::Korean:
        return "EUC-KR";
    case QLocale::Chinese:
        // Big5 is chosen only for the Traditional Chinese script; any other script of Chinese gets
        // GB18030.
        return locale.script() == QLocale::TraditionalChineseScript ? "Big5" : "GB18030";
    default:
        return "windows-1252";
    }
}

QString decodeText(const QByteArray& data, const QLocale& locale) {
    // UTF-16 is taken only when the data opens with a byte order mark: FF FE for little-endian, FE
    // FF for big-endian.
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(data);
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(data);
    // UTF-8 is tried on the whole data; any invalid sequence sets hasError and passes the data to
    // the locale's legacy encoding.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder legacy(legacyEncoding(locale).constData());
    // When Qt cannot provide the named encoding, Latin-1 is used, which maps every byte to a
    // character.
    if (!legacy.isValid())
        return QString::fromLatin1(data);
    return legacy(data);
}

ConvertedBook readTextBook(const QString& path, const QLocale& locale) {
    // The title is the file name without its last suffix: "war.and.peace.txt" gives
    // "war.and.peace".
    return textBook(decodeText(readFile(path), locale), QFileInfo(path).completeBaseName());
}

ConvertedBook textBook(const QString& text, const QString& title) {
    ConvertedBook book;
    book.title = title;
    const std::vector<TextDocument> documents = documentsOf(paragraphsOf(text));
    for (size_t i = 0; i < documents.size(); ++i) {
        const TextDocument& document = documents[i];
        // Numbers start at 1 and are padded to four digits, so the third document is
        // text/part0003.xhtml; past 9999 the number grows wider.
        const QString name = QStringLiteral("text/part%1.xhtml").arg(i + 1, 4, 10, QChar(u'0'));
        book.documents.emplace_back(name, documentXhtml(document, book.title));
        // Each heading gets a contents entry. A first document without a heading gets one under
        // the book's title, so the first document always has an entry.
        if (!document.heading.isEmpty())
            book.toc.push_back({document.heading, name, {}});
        else if (i == 0)
            book.toc.push_back({book.title, name, {}});
    }
    return book;
}
