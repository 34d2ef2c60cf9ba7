/*
 * Builds synthetic EPUB books for the benchmarks from a spec: a package document, an optional NCX
 * or navigation document, and chapters of pseudo-random prose. The prose generator is seeded with
 * the chapter count, so two specs with the same count get identical text. One naming function
 * feeds the manifest, the spine, the table of contents and the file paths, so their references
 * agree.
 */
#include "bench/BenchBooks.h"

#include "tests/EpubWriter.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <stdexcept>

namespace {

const char* const Words[] = {
    "the",     "river",  "morning", "house",   "small",  "quietly", "letter",  "window", "road",
    "of",      "and",    "a",       "she",     "he",     "they",    "walked",  "found",  "said",
    "old",     "green",  "under",   "before",  "after",  "village", "evening", "light",  "door",
    "to",      "in",     "was",     "were",    "had",    "with",    "across",  "bridge", "cold",
    "winter",  "summer", "long",    "story",   "nobody", "always",  "careful", "friend", "garden",
    "through", "hill",   "voice",   "thought", "never",  "open",    "table",   "bread",  "rain",
};
// The number of entries in Words, so bounded(WordCount) always yields a valid index.
constexpr int WordCount = int(sizeof Words / sizeof Words[0]);

/// Sentences and paragraphs of ordinary prose, the same for the same seed.
class Prose {
public:
    explicit Prose(quint32 seed) : m_random(seed) {}

    QByteArray sentence() {
        QByteArray s;
        // Between 6 and 19 words, since bounded(14) yields 0 to 13.
        const int words = 6 + int(m_random.bounded(14));
        for (int i = 0; i < words; ++i) {
            QByteArray word = Words[m_random.bounded(WordCount)];
            if (i == 0)
                word[0] = char(word[0] - 'a' + 'A');
            s += (i ? " " : "") + word;
        }
        // About one sentence in five ends with a comma instead of a full stop, so sentences run on
        // within a paragraph.
        return s + (m_random.bounded(5) == 0 ? "," : ".");
    }

    QByteArray paragraph() {
        QByteArray p = "<p>";
        // Between 3 and 8 sentences.
        const int sentences = 3 + int(m_random.bounded(6));
        for (int i = 0; i < sentences; ++i)
            p += (i ? " " : "") + sentence();
        // The last sentence may have ended with a comma; it becomes a full stop, so each paragraph
        // ends a sentence.
        if (p.endsWith(','))
            p.back() = '.';
        return p + "</p>\n";
    }

    /// Paragraphs until about `bytes` of markup.
    QByteArray paragraphs(int bytes) {
        QByteArray text;
        // Stops at the first paragraph that reaches `bytes`, so the text can overshoot by up to
        // one paragraph; a request of 0 or less gives an empty body.
        while (text.size() < bytes)
            text += paragraph();
        return text;
    }

private:
    QRandomGenerator m_random;
};

QByteArray chapterName(int index) {
    // Index 0 gives "ch0001" and index 41 gives "ch0042"; the padding keeps names in chapter order
    // up to 9999 chapters.
    return "ch" + QByteArray::number(index + 1).rightJustified(4, '0');
}

QByteArray chapterXhtml(int index, const QByteArray& body) {
    const QByteArray title = "Chapter " + QByteArray::number(index + 1);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
           title + "</title></head>\n<body>\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

QByteArray packageXml(const BookSpec& spec) {
    QByteArray manifest;
    // With TocSource::None, neither a table-of-contents item nor a toc attribute on the spine is
    // written.
    if (spec.toc == TocSource::Ncx)
        manifest += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    else if (spec.toc == TocSource::NavDocument)
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                    "properties=\"nav\"/>\n";
    QByteArray spine;
    // Every chapter goes into the manifest and the spine, missing ones included.
    for (int i = 0; i < spec.chapters; ++i) {
        const QByteArray name = chapterName(i);
        manifest += "<item id=\"" + name + "\" href=\"text/" + name +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + name + "\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
           "unique-identifier=\"uid\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>" +
           spec.name.toUtf8() +
           "</dc:title><dc:language>en</dc:language>"
           "<dc:identifier id=\"uid\">bench</dc:identifier></metadata>\n<manifest>\n" +
           manifest + "</manifest>\n<spine" + (spec.toc == TocSource::Ncx ? " toc=\"ncx\"" : "") +
           ">\n" + spine + "</spine>\n</package>\n";
}

QByteArray ncxXml(const BookSpec& spec) {
    QByteArray points;
    for (int i = 0; i < spec.chapters; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        points += "<navPoint id=\"p" + n + "\" playOrder=\"" + n + "\"><navLabel><text>Chapter " +
                  n + "</text></navLabel><content src=\"text/" + chapterName(i) +
                  ".xhtml\"/></navPoint>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
           "<head/><docTitle><text>" +
           spec.name.toUtf8() + "</text></docTitle>\n<navMap>\n" + points + "</navMap>\n</ncx>\n";
}

QByteArray navXhtml(const BookSpec& spec) {
    QByteArray items;
    for (int i = 0; i < spec.chapters; ++i) {
        items += "<li><a href=\"text/" + chapterName(i) + ".xhtml\">Chapter " +
                 QByteArray::number(i + 1) + "</a></li>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\">"
           "<head><title>Contents</title></head>\n<body><nav epub:type=\"toc\"><ol>\n" +
           items + "</ol></nav></body></html>\n";
}

} // namespace

qint64 writeBook(const BookSpec& spec, const QString& path) {
    EpubWriter w;
    w.container(QStringLiteral("OEBPS/content.opf"))
        .add(QStringLiteral("OEBPS/content.opf"), packageXml(spec));
    if (spec.toc == TocSource::Ncx)
        w.add(QStringLiteral("OEBPS/toc.ncx"), ncxXml(spec));
    else if (spec.toc == TocSource::NavDocument)
        w.add(QStringLiteral("OEBPS/nav.xhtml"), navXhtml(spec));
    // One generator runs through all the chapters, so the text of chapter i depends on the
    // chapters before it.
    Prose prose(quint32(spec.chapters));
    qint64 bytes = 0;
    // The last missingChapters chapters are skipped only here, so their manifest entries point to
    // files that are absent.
    for (int i = 0; i < spec.chapters - spec.missingChapters; ++i) {
        const QByteArray chapter = chapterXhtml(i, prose.paragraphs(spec.chapterBytes));
        // Counts the whole chapter document, its XML header and heading included, not only the
        // prose.
        bytes += chapter.size();
        w.add(QStringLiteral("OEBPS/text/%1.xhtml").arg(QString::fromLatin1(chapterName(i))),
              chapter);
    }
    QString error;
    // The writer reports failure through `error`, which is turned into an exception that carries
    // the path.
    if (!w.write(path, &error))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error.toStdString());
    return bytes;
}
