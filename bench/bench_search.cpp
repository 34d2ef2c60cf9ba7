// Time to search a book in the reader's window (never put on a screen): the answer to Find for
// a text the book does not hold, and, for common words, the first hit shown, the list of every
// hit complete and every hit with its page. Each is timed once while the book is still being
// counted just after it opened, then RUNS times with the book counted.
//
//   bench_search [BOOK] [--runs N] [--words W1,W2,...] [--missing TEXT] [--size WxH]
//
//   BOOK       the book to search; without one, a generated book of 1000 chapters of 10 KB
//   --runs     runs of each search once the book is counted (median, minimum, maximum); 5
//   --words    the common words; "the,wife" by default
//   --missing  the text the book does not hold; "zyzzyvas" by default
//   --size     the viewer's size; 1280x1024 by default

#include "app/MainWindow.h"
#include "bench/BenchBooks.h"
#include "bench/BenchWindowMain.h"
#include "book/BookSearch.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/TextSearch.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// A search that takes longer than this is taken for hung.
constexpr qint64 TimeoutMs = 10 * 60 * 1000;

struct Options {
    QString book;
    int runs = 5;
    QStringList words = {QStringLiteral("the"), QStringLiteral("wife")};
    QString missing = QStringLiteral("zyzzyvas");
    QSize size = QSize(1280, 1024);
};

/// One Find: when its answer came (the first hit shown, or the word that nothing was found)
/// and when the list of every hit was complete, in milliseconds from the command.
struct Timing {
    qint64 answerMs = 0;
    qint64 listMs = 0;
    /// When every hit had its page (its document counted and placed).
    qint64 pagesMs = 0;
    int hits = 0;
};

void waitFor(const std::function<bool()>& done, const char* what) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return done() || clock.elapsed() > TimeoutMs; }, int(TimeoutMs) + 1000);
    if (!done())
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

/// Runs Find for `text` from the page shown, as the Find box does.
Timing find(MainWindow& window, const QString& text) {
    BookViewer& viewer = *window.bookViewer();
    TextSearch& search = viewer.textSearch();
    BookSearch& hits = viewer.bookSearch();
    hits.clear(); // a search for the same text would be answered from its list
    bool answered = false;
    const QMetaObject::Connection shown =
        QObject::connect(&search, &TextSearch::hitShown, [&] { answered = true; });
    const QMetaObject::Connection said = QObject::connect(
        &search, &TextSearch::message, [&](const QString& note) { answered |= !note.isEmpty(); });
    QElapsedTimer clock;
    clock.start();
    Timing t;
    window.setFindText(text);
    search.find(text, {});
    waitFor([&] { return answered; }, "the answer");
    t.answerMs = clock.elapsed();
    waitFor([&] { return !hits.isRunning(); }, "the list");
    t.listMs = clock.elapsed();
    t.hits = int(hits.hits().size());
    waitFor([&] { return viewer.isSettled() && !viewer.isPlacingText(); }, "the pages");
    t.pagesMs = clock.elapsed();
    QObject::disconnect(shown);
    QObject::disconnect(said);
    // The hit shown is waited for, so that the next search starts from a quiet view.
    waitFor([&] { return viewer.isSettled(); }, "the view");
    viewer.goToPage(1);
    waitFor([&] { return viewer.isSettled(); }, "page 1");
    return t;
}

struct Summary {
    qint64 median = 0;
    qint64 min = 0;
    qint64 max = 0;
};

Summary summarize(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

QByteArray cell(const Summary& s) {
    return QByteArray::number(s.median) + " (" + QByteArray::number(s.min) + "-" +
           QByteArray::number(s.max) + ")";
}

void printRow(const QString& text, int hits, const QByteArray& answer, const QByteArray& list,
              const QByteArray& pages) {
    std::printf("%-16s %8d %20s %20s %20s\n", qPrintable(text), hits, answer.constData(),
                list.constData(), pages.constData());
}

int run(const Options& options) {
    QTemporaryDir dir;
    QString path = options.book;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("chapters.epub"));
        writeBook({QStringLiteral("1000 chapters x 10 KB"), 1000, 10 * 1024}, path);
    }
    MainWindow window;
    BookViewer& viewer = *window.bookViewer();
    viewer.setUseCache(false);
    window.htmlView()->setFixedSize(options.size);
    window.show();

    std::printf("Book %s, viewer %d x %d, offscreen. Times in ms from the command.\n\n",
                qPrintable(path), options.size.width(), options.size.height());
    std::printf("%-16s %8s %20s %20s %20s\n", "text", "hits", "answer", "list complete",
                "pages complete");
    std::printf("While the book is counted, just after it opened:\n");
    QStringList texts = options.words;
    texts.prepend(options.missing);
    for (const QString& text : texts) {
        window.openBook(path);
        const Timing t = find(window, text);
        printRow(text, t.hits, QByteArray::number(t.answerMs), QByteArray::number(t.listMs),
                 QByteArray::number(t.pagesMs));
    }
    waitFor([&] { return viewer.isSettled(); }, "the count");
    std::printf("With the book counted (median, min-max of %d runs):\n", options.runs);
    for (const QString& text : texts) {
        std::vector<qint64> answers;
        std::vector<qint64> lists;
        std::vector<qint64> pages;
        int hits = 0;
        for (int i = 0; i < options.runs; ++i) {
            const Timing t = find(window, text);
            answers.push_back(t.answerMs);
            lists.push_back(t.listMs);
            pages.push_back(t.pagesMs);
            hits = t.hits;
        }
        printRow(text, hits, cell(summarize(answers)), cell(summarize(lists)),
                 cell(summarize(pages)));
    }
    return 0;
}

Options parseOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("runs"),
                                  QStringLiteral("N"));
    const QCommandLineOption words(QStringLiteral("words"), QStringLiteral("common words"),
                                   QStringLiteral("LIST"));
    const QCommandLineOption missing(QStringLiteral("missing"), QStringLiteral("missing text"),
                                     QStringLiteral("TEXT"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("viewer size"),
                                  QStringLiteral("WxH"));
    parser.addOptions({runs, words, missing, size});
    parser.addPositionalArgument(QStringLiteral("book"), QStringLiteral("the book"));
    parser.process(arguments);
    Options options;
    if (!parser.positionalArguments().isEmpty())
        options.book = parser.positionalArguments().first();
    if (parser.isSet(runs))
        options.runs = std::max(1, parser.value(runs).toInt());
    if (parser.isSet(words))
        options.words = parser.value(words).split(u',', Qt::SkipEmptyParts);
    if (parser.isSet(missing))
        options.missing = parser.value(missing);
    if (parser.isSet(size)) {
        const QStringList wh = parser.value(size).split(u'x');
        if (wh.size() == 2)
            options.size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    return runWindowBenchmark(argc, argv, "bench_search", [](const QStringList& arguments) {
        try {
            return run(parseOptions(arguments));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_search: %s\n", e.what());
            return 1;
        }
    });
}
