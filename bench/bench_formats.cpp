// Time to open a book of each format besides EPUB and show its page 1, beside an EPUB book of
// the same text. Each book is read into the book model in this process (`model`: what the format
// adds to an open), then paged by the program itself, started as a child process with an empty
// page-table cache (`open` and `firstPage` as --paginate reports them; `firstPage` counts from
// the program's start, the web engine's start included).
//
//   bench_formats [--runs N] [--program PATH]
//
// The Mobipocket book is an old Mobipocket book of uncompressed text: no KF8 (AZW3) book can be
// made here without a converter.

#include "bench/Spread.h"
#include "book/Book.h"
#include "tests/FormatBooks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

/// About 5 MB of prose in 200 chapters.
constexpr int Chapters = 200;
// Each book holds 200 chapters of 100 paragraphs, which makes 20,000 copies of the same paragraph.
constexpr int ParagraphsPerChapter = 100;
const QByteArray Paragraph =
    "The train ran on through the night, past sleeping towns and the dark water of the lakes, "
    "and nobody on board could have said how far it still had to go before the morning came. ";

/// One paragraph: the sentence twice over, about 250 bytes.
QByteArray paragraphText() {
    return Paragraph + Paragraph;
}

// Plain text: one "Chapter N" line per chapter, with paragraphs separated by blank lines.
QByteArray textBook() {
    QByteArray text;
    for (int c = 1; c <= Chapters; ++c) {
        text += "Chapter " + QByteArray::number(c) + "\n\n";
        for (int p = 0; p < ParagraphsPerChapter; ++p)
            text += paragraphText() + "\n\n";
    }
    return text;
}

// FictionBook markup: one section per chapter, with its number as the section title.
QByteArray fictionBook() {
    QByteArray body;
    for (int c = 1; c <= Chapters; ++c) {
        body += "<section><title><p>Chapter " + QByteArray::number(c) + "</p></title>";
        for (int p = 0; p < ParagraphsPerChapter; ++p)
            body += "<p>" + paragraphText() + "</p>";
        body += "</section>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
           "<book-title>Night Train</book-title></title-info></description><body>" +
           body + "</body></FictionBook>";
}

// HTML with a Mobipocket page break after each chapter, handed to mobiFile together with the
// book's title.
QByteArray mobiBook() {
    QByteArray html = "<html><head><title>Night Train</title></head><body>";
    for (int c = 1; c <= Chapters; ++c) {
        html += "<h1>Chapter " + QByteArray::number(c) + "</h1>";
        for (int p = 0; p < ParagraphsPerChapter; ++p)
            html += "<p>" + paragraphText() + "</p>";
        html += "<mbp:pagebreak/>";
    }
    return mobiFile(html + "</body></html>", "Night Train");
}

// The chapter files c1.xhtml to c200.xhtml sit beside content.opf. The writer is returned without
// being written, and the caller's folder writes it.
EpubWriter epubBook() {
    QByteArray manifest;
    QByteArray spine;
    EpubWriter w;
    for (int c = 1; c <= Chapters; ++c) {
        const QByteArray id = "c" + QByteArray::number(c);
        manifest += "<item id=\"" + id + "\" href=\"" + id +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        QByteArray body = "<h1>Chapter " + QByteArray::number(c) + "</h1>";
        for (int p = 0; p < ParagraphsPerChapter; ++p)
            body += "<p>" + paragraphText() + "</p>";
        w.add(id + ".xhtml", xhtml(body));
    }
    return w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>Night Train</dc:title>", manifest, spine));
}

/// A picture of one pixel.
const QByteArray Pixel = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5E"
    "rkJggg==");

// Milliseconds per run for each measure; a non-empty error stops the runs for that book.
struct Measured {
    std::vector<qint64> model;
    std::vector<qint64> open;
    std::vector<qint64> firstPage;
    QString error;
};

// The time covers building the Book and opening the file; whether the open succeeds is not
// checked.
void measureModel(const QString& path, Measured& measured) {
    QElapsedTimer timer;
    timer.start();
    Book book;
    book.openBook(path);
    measured.model.push_back(timer.elapsed());
}

void measureProgram(const QString& program, const QString& path, const QString& cache,
                    Measured& measured) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's cache goes to the temporary directory instead of the user's cache.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--paginate"), path, QStringLiteral("--size"),
                            QStringLiteral("800x600"), QStringLiteral("--no-cache")});
    // Waits up to ten minutes. On a timeout or a non-zero exit code, only the first 200 characters
    // of the standard error are kept, and no times are added.
    if (!process.waitForFinished(10 * 60 * 1000) || process.exitCode() != 0) {
        measured.error = QString::fromUtf8(process.readAllStandardError()).left(200);
        return;
    }
    // Reads the open and firstPage times from the elapsedMs object of the JSON on standard output;
    // a missing value reads as 0.
    const QJsonObject elapsed =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object()["elapsedMs"].toObject();
    measured.open.push_back(elapsed["open"].toInteger());
    measured.firstPage.push_back(elapsed["firstPage"].toInteger());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per book."),
                                        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("The program to run."),
                                           QStringLiteral("PATH"), QStringLiteral(PAGOLIN_PROGRAM));
    parser.addOptions({runsOption, programOption});
    parser.process(app);
    // A run count of 0, a negative count or text that is not a number still gives one run.
    const int runs = std::max(1, parser.value(runsOption).toInt());

    // Holds the child's cache for the whole benchmark; it is deleted with its contents when it
    // goes out of scope.
    QTemporaryDir dir;
    BookFolder folder;
    ArchiveFiles pages;
    // All 200 pages of the comic carry the same one-pixel picture.
    for (int i = 1; i <= 200; ++i)
        pages.emplace_back(QStringLiteral("page%1.png").arg(i), Pixel);
    const std::vector<std::pair<QString, QString>> books = {
        {QStringLiteral("EPUB, 200 chapters"), folder.write(epubBook(), "book.epub")},
        {QStringLiteral("text, 200 chapters"), folder.writeRaw(textBook(), "book.txt")},
        {QStringLiteral("FictionBook, 200 sections"), folder.writeRaw(fictionBook(), "book.fb2")},
        {QStringLiteral("Mobipocket, 200 chapters"), folder.writeRaw(mobiBook(), "book.mobi")},
        {QStringLiteral("comic (CBZ), 200 pages"), writeZip(folder, pages, "book.cbz")},
    };
    // The column widths match the row format below, so the table lines up.
    printf("%-28s %8s %14s %14s %16s\n", "book", "MB", "model ms", "open ms", "firstPage ms");
    for (const auto& [name, path] : books) {
        Measured measured;
        // Each run measures the model first, then the program.
        for (int run = 0; run < runs && measured.error.isEmpty(); ++run) {
            measureModel(path, measured);
            measureProgram(parser.value(programOption), path, dir.filePath("cache"), measured);
        }
        if (!measured.error.isEmpty()) {
            printf("%-28s failed: %s\n", qPrintable(name), qPrintable(measured.error));
            continue;
        }
        // The file size in MB is its bytes divided by 1024 x 1024; each other column shows the
        // median and the range of the runs.
        printf("%-28s %8.1f %14s %14s %16s\n", qPrintable(name),
               double(QFileInfo(path).size()) / (1024 * 1024),
               qPrintable(spreadText(spreadOf(measured.model))),
               qPrintable(spreadText(spreadOf(measured.open))),
               qPrintable(spreadText(spreadOf(measured.firstPage))));
        fflush(stdout);
    }
    return 0;
}
