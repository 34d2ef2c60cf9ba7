// Compares the two ways the program pages a book it opens: the reference way, where every
// document is measured one after another before page 1 is shown (--sequential), and the
// background way, where page 1 is shown first and the rest of the book is counted many documents
// at a time. Each book is paged by the program itself, started as a child process, once with an
// empty page-table cache and once more with the table that run left; the memory of the child's
// whole process tree (the web engine's processes included) is sampled while it runs.
//
//   bench_open [--quick] [--runs N] [--program PATH]
//
//   --quick     only the books of 10 and 100 chapters
//   --runs N    runs of each case (median times, largest memory); 1 by default
//   --program   the program to run instead of the one built next to this benchmark

#include "bench/BenchBooks.h"
#include "bench/ProcessMemory.h"
#include "bench/Spread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

const QString ViewSize = QStringLiteral("800x600");
// How often the memory of the running program is read.
constexpr int SampleMs = 20;
// A run that takes longer than this is taken for hung.
constexpr int RunTimeoutMs = 30 * 60 * 1000;

struct Options {
    QString program;
    bool quick = false;
    int runs = 1;
};

// --- One run of the program.

enum Method { Reference, Background };
enum CacheState { Cold, Cached };

struct Run {
    QString error; ///< empty when the run succeeded
    qint64 firstPageMs = 0;
    qint64 tableMs = 0;
    qint64 paginateMs = 0;
    qint64 peakBytes = 0;
    int pageCount = 0;
    QJsonArray pages;
    bool cached = false;
};

QProcessEnvironment childEnvironment(const QString& cacheHome, const QString& configHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    // The user's own settings and recent files stay out of the runs, and untouched.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The engine's sandbox cannot start as root; only then is it turned off.
    if (geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

/// Waits for the process to end, sampling the memory of its tree; returns the largest sample.
qint64 waitSampling(QProcess& process, qint64 pid) {
    const QDeadlineTimer deadline(RunTimeoutMs);
    qint64 peak = 0;
    while (process.state() != QProcess::NotRunning) {
        peak = std::max(peak, treeMemoryBytes(pid));
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            throw std::runtime_error("timed out");
        }
        process.waitForFinished(SampleMs);
    }
    return peak;
}

/// The last line the program wrote to its error output, to say why a run failed.
QString lastErrorLine(QProcess& process) {
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last());
}

void readResult(const QByteArray& output, Run& run) {
    QJsonParseError parseError;
    const QJsonObject json = QJsonDocument::fromJson(output, &parseError).object();
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error("unreadable output: " + parseError.errorString().toStdString());
    if (json.value(QStringLiteral("status")).toString() != QStringLiteral("ok"))
        throw std::runtime_error(json.value(QStringLiteral("message")).toString().toStdString());
    const QJsonObject elapsed = json.value(QStringLiteral("elapsedMs")).toObject();
    run.firstPageMs = elapsed.value(QStringLiteral("firstPage")).toInteger();
    run.tableMs = elapsed.value(QStringLiteral("table")).toInteger();
    run.paginateMs = elapsed.value(QStringLiteral("paginate")).toInteger();
    run.pageCount = json.value(QStringLiteral("pageCount")).toInt();
    run.pages = json.value(QStringLiteral("pages")).toArray();
    run.cached = json.value(QStringLiteral("cached")).toBool();
}

Run runProgram(const Options& options, const QString& book, Method method,
               const QProcessEnvironment& env) {
    QStringList arguments = {QStringLiteral("--paginate"), book, QStringLiteral("--size"),
                             ViewSize};
    if (method == Reference)
        arguments << QStringLiteral("--sequential");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(options.program, arguments);
    Run run;
    try {
        if (!process.waitForStarted())
            throw std::runtime_error(process.errorString().toStdString());
        run.peakBytes = waitSampling(process, process.processId());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            throw std::runtime_error("exit status " + std::to_string(process.exitCode()) + ": " +
                                     lastErrorLine(process).toStdString());
        readResult(process.readAllStandardOutput(), run);
    } catch (const std::exception& e) {
        run.error = QString::fromStdString(e.what());
    }
    return run;
}

// --- The cases of one book.

const char* methodName(Method method) {
    return method == Reference ? "reference" : "background";
}

/// The runs of one method with one state of the cache.
struct Case {
    Method method = Reference;
    CacheState cache = Cold;
    std::vector<Run> runs;
};

/// Every case of one book; their runs alternate, so that a slower stretch of the machine does
/// not fall on one case alone.
std::array<Case, 4> runCases(const Options& options, const QString& book, QTemporaryDir& folder) {
    std::array<Case, 4> cases = {Case{Reference, Cold, {}}, Case{Reference, Cached, {}},
                                 Case{Background, Cold, {}}, Case{Background, Cached, {}}};
    const QString configHome = folder.filePath(QStringLiteral("config"));
    for (int i = 0; i < options.runs; ++i) {
        for (Method method : {Reference, Background}) {
            // A cold run starts from an empty cache; the cached run reads what it left there.
            const QString cacheHome = QStringLiteral("%1-cache-%2-%3")
                                          .arg(book, QLatin1String(methodName(method)))
                                          .arg(i + 1);
            QDir().mkpath(cacheHome);
            const QProcessEnvironment env = childEnvironment(cacheHome, configHome);
            for (CacheState cache : {Cold, Cached})
                cases[size_t(method * 2 + cache)].runs.push_back(
                    runProgram(options, book, method, env));
        }
    }
    return cases;
}

double medianOf(const std::vector<Run>& runs, qint64 Run::*field) {
    std::vector<qint64> values;
    for (const Run& run : runs)
        values.push_back(run.*field);
    return spreadOf(values).median;
}

QString firstError(const Case& c) {
    for (const Run& run : c.runs) {
        if (!run.error.isEmpty())
            return run.error;
    }
    return {};
}

/// "yes" or "no" as the runs reported whether their table came from the cache; "mixed" when
/// they disagree.
const char* cachedCell(const Case& c) {
    const auto isCached = [](const Run& run) { return run.cached; };
    if (std::all_of(c.runs.begin(), c.runs.end(), isCached))
        return "yes";
    return std::none_of(c.runs.begin(), c.runs.end(), isCached) ? "no" : "mixed";
}

bool sameRows(const Case& c, const Run& reference) {
    return std::all_of(c.runs.begin(), c.runs.end(), [&reference](const Run& run) {
        return run.pageCount == reference.pageCount && run.pages == reference.pages;
    });
}

void printHeader(const Options& options) {
    std::printf("%s --paginate, view %s, %d run(s) per case: median times in ms, largest memory\n"
                "of the program's process tree.\n\n",
                qPrintable(QDir::toNativeSeparators(options.program)), qPrintable(ViewSize),
                options.runs);
    std::printf("%-22s %5s %-10s %-6s %10s %8s %7s %9s %6s %6s %s\n", "book", "docs", "method",
                "cache", "first page", "table", "ms/doc", "peak MiB", "pages", "cached", "rows");
}

/// Prints the row of one case; returns false when a run failed or its rows differ.
bool printCase(const BookSpec& spec, const Case& c, const Run& reference) {
    std::printf("%-22s %5d %-10s %-6s ", qPrintable(spec.name), spec.chapters, methodName(c.method),
                c.cache == Cold ? "cold" : "cached");
    const QString error = firstError(c);
    if (!error.isEmpty()) {
        std::printf("failed: %s\n", qPrintable(error));
        return false;
    }
    qint64 peak = 0;
    for (const Run& run : c.runs)
        peak = std::max(peak, run.peakBytes);
    const QByteArray perDoc =
        c.cache == Cold
            ? QByteArray::number(medianOf(c.runs, &Run::paginateMs) / spec.chapters, 'f', 1)
            : QByteArray("-");
    const bool same = reference.error.isEmpty() && sameRows(c, reference);
    std::printf("%10.0f %8.0f %7s %9.1f %6d %6s %s\n", medianOf(c.runs, &Run::firstPageMs),
                medianOf(c.runs, &Run::tableMs), perDoc.constData(), double(peak) / (1024 * 1024),
                c.runs.front().pageCount, cachedCell(c), same ? "same" : "DIFFERENT");
    return same;
}

bool measureBook(const Options& options, const BookSpec& spec, QTemporaryDir& folder) {
    const QString book = folder.filePath(QStringLiteral("book%1.epub").arg(spec.chapters));
    try {
        writeBook(spec, book);
    } catch (const std::exception& e) {
        std::printf("%-22s failed: %s\n", qPrintable(spec.name), e.what());
        return false;
    }
    const std::array<Case, 4> cases = runCases(options, book, folder);
    // The rows of the reference way, measured from nothing, are what every other run must give.
    const Run& reference = cases[0].runs.front();
    bool ok = true;
    for (const Case& c : cases)
        ok = printCase(spec, c, reference) && ok;
    std::fflush(stdout);
    return ok;
}

std::vector<BookSpec> books(bool quick) {
    std::vector<BookSpec> specs = {{QStringLiteral("10 chapters x 4 KB"), 10, 4000},
                                   {QStringLiteral("100 chapters x 4 KB"), 100, 4000}};
    if (!quick) {
        specs.push_back({QStringLiteral("1000 chapters x 4 KB"), 1000, 4000});
        // About 10 MB of text in long chapters.
        specs.push_back({QStringLiteral("120 chapters x 85 KB"), 120, 85000});
    }
    return specs;
}

// The first run reads the program and the web engine from disk; that stays out of the table.
bool warmUp(const Options& options, QTemporaryDir& folder) {
    const QString book = folder.filePath(QStringLiteral("warmup.epub"));
    writeBook({QStringLiteral("warm-up"), 1, 2000}, book);
    const QString cacheHome = folder.filePath(QStringLiteral("warmup-cache"));
    QDir().mkpath(cacheHome);
    const QProcessEnvironment env =
        childEnvironment(cacheHome, folder.filePath(QStringLiteral("config")));
    const Run run = runProgram(options, book, Background, env);
    if (!run.error.isEmpty())
        std::fprintf(stderr, "bench_open: the warm-up run failed: %s\n", qPrintable(run.error));
    return run.error.isEmpty();
}

int run(const Options& options) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_open: cannot create a temporary folder\n");
        return 1;
    }
    if (!warmUp(options, folder))
        return 1;
    printHeader(options);
    bool ok = true;
    for (const BookSpec& spec : books(options.quick))
        ok = measureBook(options, spec, folder) && ok;
    return ok ? 0 : 1;
}

Options readOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Only the books of 10 and 100 chapters."));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs of each case (default 1)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("The program to measure."),
                                     QStringLiteral("PATH"), QStringLiteral(PAGOLIN_PROGRAM));
    parser.addHelpOption();
    parser.addOptions({quick, runs, program});
    parser.process(app);
    Options options;
    options.quick = parser.isSet(quick);
    options.runs = parser.value(runs).toInt();
    options.program = parser.value(program);
    if (options.runs < 1)
        throw std::runtime_error("--runs needs a number of 1 or more");
    if (!QFileInfo(options.program).isExecutable())
        throw std::runtime_error("no program at " + options.program.toStdString());
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        return run(readOptions(app));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_open: %s\n", e.what());
        return 1;
    }
}
