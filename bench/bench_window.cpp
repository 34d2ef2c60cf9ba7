// What a user sees of the reader in its window: from the program's start to the first page
// painted and to exact page numbers, the memory of its process tree while it counts the book's
// pages and after, and the time from a page turn to its paint. Every screen size gets a virtual
// screen of its own (Xvfb) with a window manager (openbox) that maximizes the window as a
// desktop does. The program reports what it does and when its view paints on its error output
// (PAGOLIN_TRACE); the times are taken from its marks on the clock every process shares.
//
//   bench_window BOOK... [--runs N] [--sizes WxH,...] [--turns N] [--program PATH]
//
//   --runs N      cold and warm runs of each book and size; 5 by default
//   --sizes       screen sizes; 1280x1024,800x600 by default
//   --turns N     page turns (wheel notches over the page) of each run; 10 by default
//   --program     the program to run instead of the one built next to this benchmark

#include "bench/ProcessMemory.h"
#include "bench/Spread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// The virtual screens take the first free display from this one on.
constexpr int FirstDisplay = 91;
// How often the program's marks are read.
constexpr int PollMs = 20;
// How often the memory of the running program is read: each reading costs the processor several
// milliseconds and holds up the processes read.
constexpr int SampleMs = 100;
// A run whose book is not counted by then is taken for hung.
constexpr int RunTimeoutMs = 10 * 60 * 1000;
// After the table is complete: time for the pages that counted to be let go.
constexpr int SettleMs = 2000;
// Between two page turns.
constexpr int TurnGapMs = 700;
// A page shown by a scroll is painted within this long after the scroll.
constexpr int PaintAfterMs = 100;

struct Options {
    QString program;
    QStringList books;
    QList<QSize> sizes;
    int runs = 5;
    int turns = 10;
};

qint64 now() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

void pause(int ms) {
    QThread::msleep(ulong(ms));
}

/// Runs a helper program (xdotool, wmctrl) to its end; its output.
QString runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& env) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000))
        tool.kill();
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// --- A virtual screen with a window manager.

class Screen {
public:
    explicit Screen(QSize size) {
        // The first display number no X server uses.
        int display = FirstDisplay;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            ++display;
        m_display = QStringLiteral(":%1").arg(display);
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        m_server.start(QStringLiteral("Xvfb"),
                       {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired())
            pause(50);
        if (!QFileInfo::exists(socket))
            throw std::runtime_error("Xvfb did not start (is it installed?)");
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display);
        m_windowManager.setProcessEnvironment(m_env);
        m_windowManager.start(QStringLiteral("openbox"), {});
        if (!m_windowManager.waitForStarted())
            throw std::runtime_error("openbox did not start (is it installed?)");
        pause(1000);
    }
    ~Screen() {
        for (QProcess* p : {&m_windowManager, &m_server}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
        }
    }
    const QProcessEnvironment& environment() const { return m_env; }

private:
    QString m_display;
    QProcess m_server;
    QProcess m_windowManager;
    QProcessEnvironment m_env;
};

// --- The program in its window.

struct Mark {
    qint64 at = 0;
    QString event;
    QString detail;
};

struct Run {
    QString error;
    qint64 firstPaintMs = -1;
    qint64 tableMs = -1;
    qint64 countingPeakBytes = 0;
    qint64 afterCountingBytes = 0;
    int pages = 0;
    bool cached = false;
    std::vector<qint64> turnToPaintMs;
    std::vector<qint64> paintsPerTurn;
};

class Program {
public:
    Program(const Options& options, const QProcessEnvironment& env, const QStringList& arguments)
        : m_env(env) {
        m_started = now();
        m_process.setProcessEnvironment(env);
        // The marks come on the error output.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(options.program, arguments);
        if (!m_process.waitForStarted())
            throw std::runtime_error(m_process.errorString().toStdString());
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 started() const { return m_started; }
    const std::vector<Mark>& marks() const { return m_marks; }

    /// Reads the marks written so far and samples the memory; false once the program ended.
    bool poll(int waitMs, qint64* peakBytes = nullptr) {
        if (peakBytes && now() >= m_lastSample + SampleMs) {
            m_lastSample = now();
            *peakBytes = std::max(*peakBytes, memory());
        }
        m_process.waitForReadyRead(waitMs);
        while (m_process.canReadLine()) {
            const QList<QByteArray> fields = m_process.readLine().trimmed().split(' ');
            if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
                std::fprintf(stderr, "line: %s\n", fields.join(" ").constData());
            if (fields.size() >= 3 && fields[0] == "pagolin-trace")
                m_marks.push_back({fields[1].toLongLong(), QString::fromLatin1(fields[2]),
                                   fields.size() > 3 ? QString::fromUtf8(fields[3]) : QString()});
        }
        return m_process.state() != QProcess::NotRunning;
    }

    /// The first mark of `event` at or after `from`.
    std::optional<Mark> find(const QString& event, qint64 from = 0) const {
        for (const Mark& m : m_marks)
            if (m.event == event && m.at >= from)
                return m;
        return std::nullopt;
    }

    qint64 memory() const { return treeMemoryBytes(m_process.processId()); }

    /// The program's window, by the process that made it.
    QString window() {
        const QString ids =
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(m_process.processId())},
                    m_env);
        return ids.split(QLatin1Char('\n')).last();
    }

    /// One notch of the wheel down, over the page.
    void turnPage(QSize screen) {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(screen.width() * 7 / 10),
                 QString::number(screen.height() / 2), QStringLiteral("click"),
                 QStringLiteral("5")},
                m_env);
    }

    /// Closes the window as a user does, so the program keeps its place and settings.
    void close() {
        const QString id = window();
        if (!id.isEmpty())
            runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), id},
                    m_env);
        if (!m_process.waitForFinished(15000))
            throw std::runtime_error("the window did not close");
    }

    void maximize() {
        const QString id = window();
        runTool(QStringLiteral("wmctrl"),
                {QStringLiteral("-i"), QStringLiteral("-r"), id, QStringLiteral("-b"),
                 QStringLiteral("add,maximized_vert,maximized_horz")},
                m_env);
    }

private:
    QProcessEnvironment m_env;
    QProcess m_process;
    qint64 m_started = 0;
    qint64 m_lastSample = 0;
    std::vector<Mark> m_marks;
};

QProcessEnvironment programEnvironment(const QProcessEnvironment& screen, const QString& config,
                                       const QString& cache) {
    QProcessEnvironment env = screen;
    env.insert(QStringLiteral("PAGOLIN_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

/// Settings in `config` of a window that the user maximized and closed, as a reader's are.
void prepareMaximizedWindow(const Options& options, const QProcessEnvironment& screen,
                            const QString& config, const QString& cache) {
    Program program(options, programEnvironment(screen, config, cache), {});
    const QDeadlineTimer deadline(30000);
    while (program.window().isEmpty() && !deadline.hasExpired())
        program.poll(100);
    program.maximize();
    pause(1000);
    program.close();
}

/// When the view had painted what it showed at `shown` whole: the last paint within a moment
/// after it (a page is painted a frame or two after it is shown, and a page painted blank or
/// half made first is painted again), else the last one before it (the page was drawn while it
/// was laid out, and showing it changed nothing).
qint64 paintOf(const Program& program, qint64 shown) {
    qint64 painted = -1;
    for (const Mark& m : program.marks()) {
        if (m.event == QStringLiteral("paint") && m.at <= shown + PaintAfterMs)
            painted = m.at;
    }
    return painted;
}

/// When the first page (page 1, or the place the reader had left) was shown; -1 before.
qint64 firstShown(const Program& program) {
    for (const Mark& m : program.marks())
        if (m.event == QStringLiteral("page") || m.event == QStringLiteral("place"))
            return m.at;
    return -1;
}

/// When the first page shown was painted whole; -1 until a moment after it was shown.
qint64 firstPaint(const Program& program) {
    const qint64 shown = firstShown(program);
    return shown < 0 || now() < shown + PaintAfterMs ? -1 : paintOf(program, shown);
}

void measureTurns(Program& program, const Options& options, QSize screen, Run& run) {
    // The pointer comes to rest over the page first: its arrival may repaint what it is over.
    program.turnPage(screen);
    pause(TurnGapMs);
    for (int i = 0; i < options.turns; ++i) {
        const qint64 before = now();
        program.turnPage(screen);
        const QDeadlineTimer gap(TurnGapMs);
        while (!gap.hasExpired())
            program.poll(PollMs);
        const auto turn = program.find(QStringLiteral("turn"), before);
        const auto page = turn ? program.find(QStringLiteral("page"), turn->at) : std::nullopt;
        if (!page)
            continue;
        // The paints from the turn until a moment after the page turned to is shown: a page
        // painted blank or half made first and whole a frame later is two paints, and on the
        // screen when the last of them is.
        int paints = 0;
        for (const Mark& m : program.marks()) {
            if (m.event == QStringLiteral("paint") && m.at >= turn->at &&
                m.at <= page->at + PaintAfterMs)
                ++paints;
        }
        const qint64 painted = paintOf(program, page->at);
        if (painted >= turn->at)
            run.turnToPaintMs.push_back(painted - turn->at);
        run.paintsPerTurn.push_back(paints);
    }
}

Run runOnce(const Options& options, const QProcessEnvironment& screen, QSize size,
            const QString& book, const QString& config, const QString& cache) {
    Run run;
    try {
        Program program(options, programEnvironment(screen, config, cache), {book});
        const QDeadlineTimer deadline(RunTimeoutMs);
        while (!program.find(QStringLiteral("table")) || firstPaint(program) < 0) {
            // The start is timed without reading the memory, which would slow it down; what
            // the program holds until its first paint is far below the count's peak.
            qint64* peak = firstPaint(program) < 0 ? nullptr : &run.countingPeakBytes;
            if (!program.poll(PollMs, peak))
                throw std::runtime_error("the program ended before its book was counted");
            if (deadline.hasExpired())
                throw std::runtime_error("timed out");
        }
        // A table from the cache is complete before the first paint: read once, here.
        run.countingPeakBytes = std::max(run.countingPeakBytes, program.memory());
        const Mark table = *program.find(QStringLiteral("table"));
        run.tableMs = table.at - program.started();
        run.firstPaintMs = firstPaint(program) - program.started();
        run.pages = table.detail.toInt();
        run.cached = program.find(QStringLiteral("cached")).has_value() &&
                     !program.find(QStringLiteral("uncached")).has_value();
        const QDeadlineTimer settle(SettleMs);
        while (!settle.hasExpired())
            program.poll(PollMs);
        run.afterCountingBytes = program.memory();
        measureTurns(program, options, size, run);
        program.close();
    } catch (const std::exception& e) {
        run.error = QString::fromStdString(e.what());
    }
    return run;
}

// --- Report.

template <typename Field> Spread spreadOfRuns(const std::vector<Run>& runs, Field field) {
    std::vector<qint64> values;
    for (const Run& run : runs)
        if (run.error.isEmpty())
            values.push_back(field(run));
    return spreadOf(values);
}

QString mebibytes(const Spread& s) {
    const auto mib = [](double bytes) { return QString::number(bytes / (1024 * 1024), 'f', 0); };
    return QStringLiteral("%1 (%2-%3)").arg(mib(s.median), mib(double(s.min)), mib(double(s.max)));
}

void printRuns(const QString& book, QSize size, const QString& state,
               const std::vector<Run>& runs) {
    for (const Run& run : runs)
        if (!run.error.isEmpty())
            std::printf("  %s %s: a run failed: %s\n", qPrintable(state), qPrintable(book),
                        qPrintable(run.error));
    std::vector<qint64> turns, paints;
    QStringList cached;
    for (const Run& run : runs) {
        turns.insert(turns.end(), run.turnToPaintMs.begin(), run.turnToPaintMs.end());
        paints.insert(paints.end(), run.paintsPerTurn.begin(), run.paintsPerTurn.end());
        if (run.error.isEmpty())
            cached << (run.cached ? QStringLiteral("y") : QStringLiteral("n"));
    }
    std::printf(
        "%-28s %9s %-5s %-20s %-20s %-16s %-16s %-18s %-12s %5d %s\n",
        qPrintable(QFileInfo(book).fileName().left(28)),
        qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())), qPrintable(state),
        qPrintable(spreadText(spreadOfRuns(runs, [](const Run& r) { return r.firstPaintMs; }))),
        qPrintable(spreadText(spreadOfRuns(runs, [](const Run& r) { return r.tableMs; }))),
        qPrintable(mebibytes(spreadOfRuns(runs, [](const Run& r) { return r.countingPeakBytes; }))),
        qPrintable(
            mebibytes(spreadOfRuns(runs, [](const Run& r) { return r.afterCountingBytes; }))),
        qPrintable(spreadText(spreadOf(turns))), qPrintable(spreadText(spreadOf(paints))),
        runs.empty() ? 0 : runs.front().pages, qPrintable(cached.join(QString())));
    std::fflush(stdout);
}

void benchmarkSize(const Options& options, QSize size) {
    const Screen screen(size);
    QTemporaryDir work;
    const QString prepared = work.filePath(QStringLiteral("prepared"));
    prepareMaximizedWindow(options, screen.environment(), prepared,
                           work.filePath(QStringLiteral("cache-prepared")));
    for (const QString& book : options.books) {
        std::vector<Run> cold, warm;
        for (int i = 0; i < options.runs; ++i) {
            // Each pair of runs starts from the maximized window's settings and no cache.
            const QString config = work.filePath(QStringLiteral("config-%1").arg(i));
            const QString cache = work.filePath(QStringLiteral("cache-%1").arg(i));
            QDir(config).removeRecursively();
            QDir(cache).removeRecursively();
            runTool(QStringLiteral("cp"), {QStringLiteral("-r"), prepared, config}, {});
            cold.push_back(runOnce(options, screen.environment(), size, book, config, cache));
            warm.push_back(runOnce(options, screen.environment(), size, book, config, cache));
        }
        printRuns(book, size, QStringLiteral("cold"), cold);
        printRuns(book, size, QStringLiteral("warm"), warm);
    }
}

Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("books"), QStringLiteral("The books to open."));
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each case."),
                      QStringLiteral("N"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("turns"), QStringLiteral("Page turns of each run."),
                      QStringLiteral("N"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("sizes"), QStringLiteral("Screen sizes."),
                      QStringLiteral("WxH,..."), QStringLiteral("1280x1024,800x600")});
    parser.addOption({QStringLiteral("program"), QStringLiteral("The program to run."),
                      QStringLiteral("PATH"), QStringLiteral(PAGOLIN_PROGRAM)});
    parser.process(app);
    Options options;
    options.program = parser.value(QStringLiteral("program"));
    options.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    options.turns = std::max(0, parser.value(QStringLiteral("turns")).toInt());
    for (const QString& book : parser.positionalArguments())
        options.books << QFileInfo(book).absoluteFilePath();
    for (const QString& text : parser.value(QStringLiteral("sizes")).split(QLatin1Char(','))) {
        const QStringList wh = text.split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            options.sizes << QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (options.books.isEmpty() || options.sizes.isEmpty())
        parser.showHelp(1);
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    std::printf("%s in a maximized window, %d cold and warm run(s): median (min-max); ms from "
                "the program's start, MiB of its process tree\n",
                qPrintable(QFileInfo(options.program).fileName()), options.runs);
    std::printf("%-28s %9s %-5s %-20s %-20s %-16s %-16s %-18s %-12s %5s %s\n", "book", "screen",
                "cache", "first page painted", "exact numbers", "peak counting", "after counting",
                "turn to paint ms", "paints/turn", "pages", "cached");
    try {
        for (const QSize& size : options.sizes)
            benchmarkSize(options, size);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
