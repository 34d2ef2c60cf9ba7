// Time to open generated books as `pagolin --info` does: the book model read from the file, its
// reading order and table of contents built and written as JSON. Each book is opened in this
// process, where only the open is timed, and by the program itself as a child process, where
// the time also holds the program's start; `pagolin --help` gives that start alone.
//
//   bench_info [--runs N] [--paginate] [--program PATH]
//
//   --runs N     runs of each case (median, minimum, maximum); 9 by default
//   --paginate   also page each book once with `pagolin --paginate --no-cache`
//   --program    the program to run instead of the one built next to this benchmark

#include "bench/BenchBooks.h"
#include "bench/Spread.h"
#include "book/Book.h"
#include "book/BookJson.h"
#include "util/Error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// A run that takes longer than this is taken for hung.
constexpr int RunTimeoutMs = 30 * 60 * 1000;

// The value of runs is set again by parseOptions, which never lets it fall below 1.
struct Options {
    QString program;
    int runs = 9;
    bool paginate = false;
};

/// What one open of a book gave.
struct Opened {
    // A single Opened is reused for every run, so the row printed for a book shows the figures of
    // its last run. Only jsonBytes comes from the in-process open; the other fields come from the
    // child's output.
    QString status;
    QString message;
    int tocEntries = 0;
    int readingOrder = 0;
    int missing = 0;
    qint64 jsonBytes = 0;
};

// Counts nested nodes through their "children" arrays: two top-level entries, one of them with
// three children, give 5.
int countNodes(const QJsonArray& nodes) {
    int n = 0;
    for (const QJsonValue& node : nodes)
        n += 1 + countNodes(node.toObject().value(QStringLiteral("children")).toArray());
    return n;
}

/// Opens `path` in this process as --info does; returns the milliseconds it took.
qint64 openHere(const QString& path, Opened& opened) {
    QElapsedTimer clock;
    clock.start();
    Book book;
    try {
        // Both an unknown format and an EError raised while opening become std::runtime_error,
        // which reaches main's catch and ends the benchmark with status 1.
        if (book.openBook(path) == OpenResult::UnknownFormat)
            throw EError(book.unknownFormatMessage());
        requireReadablePages(book);
    } catch (const EError& e) {
        throw std::runtime_error(e.message().toStdString());
    }
    // The JSON is built and serialized inside the timed span, so the time covers the whole --info
    // output and not just the open.
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("entries"), entriesJson(book))
        .add(QStringLiteral("toc"), tocJson(book))
        .add(QStringLiteral("readingOrder"), readingOrderJson(book))
        .add(QStringLiteral("missing"), missingJson(book));
    const QByteArray out = json.toJson();
    // The clock is read before the size is stored; the output itself is only measured, never
    // printed.
    const qint64 ms = clock.elapsed();
    opened.jsonBytes = out.size();
    return ms;
}

// The child's cache and config go under the temporary folder, so runs neither read nor change the
// user's own. The offscreen platform needs no display, and the sandbox is turned off only when
// running as root.
QProcessEnvironment childEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

/// Runs the program with `arguments`; returns the milliseconds from its start to its end and
/// its output.
qint64 runProgram(const Options& options, const QStringList& arguments,
                  const QProcessEnvironment& env, QByteArray& output) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    // The clock starts before the process does, so each time includes the program's own start-up.
    clock.start();
    process.start(options.program, arguments);
    // A program that cannot start or that runs past 30 minutes throws. Its exit code is not read;
    // how the open went shows only in the status read from its output.
    if (!process.waitForStarted() || !process.waitForFinished(RunTimeoutMs))
        throw std::runtime_error("the program did not run to its end");
    const qint64 ms = clock.elapsed();
    output = process.readAllStandardOutput();
    return ms;
}

void readInfo(const QByteArray& output, Opened& opened) {
    // Output that is not JSON gives an empty object: status and message then read as empty, and
    // every count reads 0.
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    opened.status = json.value(QStringLiteral("status")).toString();
    opened.message = json.value(QStringLiteral("message")).toString();
    opened.tocEntries = countNodes(json.value(QStringLiteral("toc")).toArray());
    // The reading order and the missing list are counted by their top-level length only, unlike
    // the table of contents, which counts nested nodes.
    opened.readingOrder = int(json.value(QStringLiteral("readingOrder")).toArray().size());
    opened.missing = int(json.value(QStringLiteral("missing")).toArray().size());
}

void printRow(const QStringList& cells, const std::vector<int>& widths) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i)
        line += cells[i].leftJustified(widths[size_t(i)]) + QStringLiteral("  ");
    std::printf("%s\n", qPrintable(line.trimmed()));
}

void benchBook(const Options& options, const BookSpec& spec, QTemporaryDir& folder) {
    const QString path = folder.filePath(spec.name + QStringLiteral(".epub"));
    // The book is written once, and every run of both kinds opens that same file.
    writeBook(spec, path);
    const QProcessEnvironment env = childEnvironment(folder.path());
    std::vector<qint64> here;
    std::vector<qint64> child;
    Opened opened;
    for (int i = 0; i < options.runs; ++i) {
        here.push_back(openHere(path, opened));
        QByteArray output;
        // Each run does one in-process open followed by one child run, giving two time series of
        // equal length.
        child.push_back(runProgram(options, {QStringLiteral("--info"), path}, env, output));
        readInfo(output, opened);
    }
    // These widths must match the header row printed in main, or the columns drift.
    static const std::vector<int> widths = {36, 18, 18, 8, 7, 7, 9, 6};
    printRow({spec.name, spreadText(spreadOf(here)), spreadText(spreadOf(child)),
              QString::number(opened.jsonBytes / 1024), QString::number(opened.tocEntries),
              QString::number(opened.readingOrder), QString::number(opened.missing), opened.status},
             widths);
    if (!opened.message.isEmpty())
        std::printf("    message: %s\n", qPrintable(opened.message));
    if (!options.paginate)
        return;
    QByteArray output;
    // The pagination run is done once, not runs times, and with --no-cache.
    const qint64 ms = runProgram(
        options, {QStringLiteral("--paginate"), path, QStringLiteral("--no-cache")}, env, output);
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    // A missing "elapsedMs.table" or "pageCount" prints as 0.
    std::printf("    --paginate: %lld ms, status %s, %d pages, table complete at %lld ms\n",
                static_cast<long long>(ms),
                qPrintable(json.value(QStringLiteral("status")).toString()),
                json.value(QStringLiteral("pageCount")).toInt(),
                static_cast<long long>(json.value(QStringLiteral("elapsedMs"))
                                           .toObject()
                                           .value(QStringLiteral("table"))
                                           .toInteger()));
}

Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each case."),
                                  QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption paginate(QStringLiteral("paginate"),
                                      QStringLiteral("Also page each book once."));
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("The program to run."), QStringLiteral("PATH"),
                                     QStringLiteral(PAGOLIN_PROGRAM));
    parser.addOptions({runs, paginate, program});
    parser.process(app);
    Options options;
    // A --runs value that is not a number reads as 0 and is raised to 1.
    options.runs = std::max(1, parser.value(runs).toInt());
    options.paginate = parser.isSet(paginate);
    options.program = parser.value(program);
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    // The temporary folder holds the books and the children's cache and config, and it is removed
    // when main returns.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    try {
        std::vector<qint64> start;
        const QProcessEnvironment env = childEnvironment(folder.path());
        // Timing --help alone, with the same environment as the book runs, gives the start-up cost
        // to compare with the --info column.
        for (int i = 0; i < options.runs; ++i) {
            QByteArray output;
            start.push_back(runProgram(options, {QStringLiteral("--help")}, env, output));
        }
        std::printf("program start alone (--help): %s ms\n\n",
                    qPrintable(spreadText(spreadOf(start))));
        printRow(
            {"book", "open here ms", "--info ms", "JSON KiB", "tree", "order", "missing", "status"},
            {36, 18, 18, 8, 7, 7, 9, 6});
        const std::vector<BookSpec> books = {
            {QStringLiteral("2000 documents, 2000 NCX links"), 2000, 2000, TocSource::Ncx, 0},
            {QStringLiteral("2000 documents, 2000 nav links"), 2000, 2000, TocSource::NavDocument,
             0},
            {QStringLiteral("20000 documents, no table of contents"), 20000, 200, TocSource::None,
             0},
            {QStringLiteral("10000 documents, 9999 missing"), 10000, 200, TocSource::Ncx, 9999},
        };
        // An exception from any book leaves the loop, so the books after it are skipped and the
        // exit status is 1.
        for (const BookSpec& spec : books)
            benchBook(options, spec, folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
