// Time to open and page generated books in a window with an 800 x 600 viewer, and to turn their
// pages, within a document and across documents. The window is never put on a screen.
//
//   bench_paging [--quick]        --quick: only the books of 10 and 100 chapters

#include "app/MainWindow.h"
#include "bench/BenchBooks.h"
#include "bench/BenchWindowMain.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ViewWidth = 800;
constexpr int ViewHeight = 600;
// Page turns timed per kind and book, spread over the book.
constexpr int Turns = 20;

/// The first and the last page of one document.
struct DocumentPages {
    int first = 0;
    int last = 0;
};

std::vector<DocumentPages> documentPages(const PageTable& table) {
    std::vector<DocumentPages> docs;
    for (const PageInfo& row : table.rows()) {
        if (row.relPage == 1)
            docs.push_back({row.page, row.page});
        else
            docs.back().last = row.page;
    }
    return docs;
}

using Turn = std::pair<int, int>; // from page, to page

/// At most `count` of `turns`, evenly spread.
std::vector<Turn> spread(const std::vector<Turn>& turns, int count) {
    if (int(turns.size()) <= count)
        return turns;
    std::vector<Turn> picked;
    for (int i = 0; i < count; ++i)
        picked.push_back(turns[size_t(qint64(i) * qint64(turns.size()) / count)]);
    return picked;
}

std::vector<Turn> turnsWithinDocuments(const std::vector<DocumentPages>& docs) {
    std::vector<Turn> turns;
    for (const DocumentPages& d : docs) {
        for (int page = d.first; page < d.last; ++page)
            turns.push_back({page, page + 1});
    }
    return spread(turns, Turns);
}

std::vector<Turn> turnsAcrossDocuments(const std::vector<DocumentPages>& docs) {
    std::vector<Turn> turns;
    for (size_t i = 0; i + 1 < docs.size(); ++i)
        turns.push_back({docs[i].last, docs[i + 1].first});
    return spread(turns, Turns);
}

/// Mean time of the second page turn of each pair, in milliseconds; -1 without turns.
double meanTurnMs(MainWindow& window, const std::vector<Turn>& turns) {
    if (turns.empty())
        return -1;
    double total = 0;
    for (const auto& [from, to] : turns) {
        window.bookViewer()->goToPage(from);
        QElapsedTimer clock;
        clock.start();
        window.bookViewer()->goToPage(to);
        total += double(clock.nsecsElapsed()) / 1e6;
        if (window.bookViewer()->currentPage() != to)
            throw std::runtime_error("page " + std::to_string(to) + " was not shown");
    }
    return total / double(turns.size());
}

/// Splits the time of each document load into its phases: from the request to the engine's start
/// of the load, the load itself, from its end until the viewer has presented the document, and
/// from there to the next request (measuring the document and moving on).
class LoadPhases {
public:
    enum Phase { Starting, Loading, Presenting, Measuring, PhaseCount };

    explicit LoadPhases(HtmlView& view) {
        m_clock.start();
        // Directly connected: the request is stamped before the view starts loading.
        QObject::connect(
            &view, &HtmlView::beforeNavigate, &m_context, [this](QString&) { asked(); },
            Qt::DirectConnection);
        QObject::connect(view.page(), &QWebEnginePage::loadStarted, &m_context,
                         [this] { mark(Starting, Started); });
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, &m_context,
                         [this] { mark(Loading, Finished); });
        // Connected after the viewer's own handler, so this runs once the document is presented.
        QObject::connect(&view, &HtmlView::documentComplete, &m_context,
                         [this] { mark(Presenting, Presented); });
    }

    void start() {
        m_on = true;
        m_last = None;
    }
    void stop() {
        if (m_last == Presented)
            add(Measuring);
        m_on = false;
    }
    int loads() const { return m_loads; }
    /// Mean time from one request to the next over the first (or last) tenth of the loads: a
    /// load that grows slower with the number of documents already paged shows here.
    double tenthMs(bool last) const {
        const size_t n = std::max<size_t>(1, m_loadMs.size() / 10);
        if (m_loadMs.empty())
            return 0;
        const auto from = last ? m_loadMs.end() - qsizetype(n) : m_loadMs.begin();
        return std::accumulate(from, from + qsizetype(n), 0.0) / double(n);
    }
    /// Mean time of `phase` per load, in milliseconds.
    double meanMs(Phase phase) const { return m_loads ? m_totalMs[phase] / m_loads : 0; }

private:
    enum Mark { None, Asked, Started, Finished, Presented };

    void asked() {
        if (!m_on)
            return;
        if (m_last == Presented)
            add(Measuring);
        const qint64 now = m_clock.nsecsElapsed();
        if (m_loads > 0)
            m_loadMs.push_back(double(now - m_loadStart) / 1e6);
        m_loadStart = now;
        ++m_loads;
        stamp(Asked);
    }
    void mark(Phase phase, Mark reached) {
        if (!m_on || m_last != Mark(reached - 1))
            return;
        add(phase);
        stamp(reached);
    }
    void add(Phase phase) { m_totalMs[phase] += double(m_clock.nsecsElapsed() - m_at) / 1e6; }
    void stamp(Mark reached) {
        m_last = reached;
        m_at = m_clock.nsecsElapsed();
    }

    QObject m_context;
    QElapsedTimer m_clock;
    bool m_on = false;
    Mark m_last = None;
    qint64 m_at = 0;
    qint64 m_loadStart = 0;
    int m_loads = 0;
    std::vector<double> m_loadMs;
    std::array<double, PhaseCount> m_totalMs{};
};

/// Mean time of a script that does nothing, run in the document shown and waited for.
double scriptRoundTripMs(HtmlView& view) {
    constexpr int Runs = 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Runs; ++i)
        evaluate(view, QStringLiteral("0"));
    return double(clock.nsecsElapsed()) / 1e6 / Runs;
}

struct Result {
    int documents = 0;
    int pages = 0;
    int viewHeight = 0;
    qint64 openMs = 0;
    qint64 paginateMs = 0;
    double withinMs = -1;
    int withinTurns = 0;
    double acrossMs = -1;
    int acrossTurns = 0;
    int loads = 0;
    std::array<double, LoadPhases::PhaseCount> phaseMs{};
    double firstTenthMs = 0;
    double lastTenthMs = 0;
    double scriptMs = 0;
};

void keepPhases(Result& r, const LoadPhases& phases) {
    r.loads = phases.loads();
    for (int p = 0; p < LoadPhases::PhaseCount; ++p)
        r.phaseMs[size_t(p)] = phases.meanMs(LoadPhases::Phase(p));
    r.firstTenthMs = phases.tenthMs(false);
    r.lastTenthMs = phases.tenthMs(true);
}

/// Milliseconds from the end of the last open until its page table was complete.
qint64 paginateMs(const MainWindow& window) {
    const qint64 completedAt = window.bookViewer()->tableCompletedAt();
    const qint64 openedAt = window.lastOpenEndedAt();
    return completedAt > 0 && openedAt > 0 ? completedAt - openedAt : window.lastPaginateMs();
}

// Opens the book in `window`, waits until its whole page table is known and keeps the open's
// figures in `r`.
void openBook(MainWindow& window, const QString& path, Result& r) {
    // The placeholder page the window starts with is not part of the open.
    waitUntil([&window] { return window.bookViewer()->isSettled(); }, 60000);
    LoadPhases phases(*window.htmlView());
    phases.start();
    window.openBook(path);
    // The open returns with page 1 shown, the rest of the book still being counted in frames of
    // its own: only the loads in the view until then are split into phases.
    phases.stop();
    BookViewer& viewer = *window.bookViewer();
    waitUntil([&viewer] { return viewer.isSettled(); }, 24 * 3600 * 1000);
    if (window.book().filePath().isEmpty())
        throw std::runtime_error("the book did not open");
    keepPhases(r, phases);
    r.openMs = window.lastOpenMs();
    r.paginateMs = paginateMs(window);
    r.pages = window.bookViewer()->pageCount();
    r.viewHeight = viewHeight(*window.htmlView());
}

void turnPages(MainWindow& window, Result& r) {
    const std::vector<DocumentPages> docs = documentPages(window.bookViewer()->pageTable());
    r.documents = int(docs.size());
    const std::vector<Turn> within = turnsWithinDocuments(docs);
    const std::vector<Turn> across = turnsAcrossDocuments(docs);
    r.withinTurns = int(within.size());
    r.withinMs = meanTurnMs(window, within);
    r.acrossTurns = int(across.size());
    r.acrossMs = meanTurnMs(window, across);
}

Result measureBook(const QString& path) {
    MainWindow window;
    // A table remembered from an earlier run would leave nothing to measure.
    window.bookViewer()->setUseCache(false);
    window.htmlView()->setFixedSize(ViewWidth, ViewHeight);
    window.show();
    Result r;
    openBook(window, path, r);
    turnPages(window, r);
    r.scriptMs = scriptRoundTripMs(*window.htmlView());
    return r;
}

QByteArray turnCell(double ms, int turns) {
    if (turns == 0)
        return "-";
    return QByteArray::number(ms, 'f', 2) + " (" + QByteArray::number(turns) + ")";
}

void printHeader() {
    std::printf("Viewer %d x %d, offscreen. Times in ms; turns: mean of (n) page turns.\n\n",
                ViewWidth, ViewHeight);
    std::printf("%-22s %5s %8s %6s %7s %9s %7s %6s %14s %14s\n", "book", "docs", "text KB", "pages",
                "open", "paginate", "ms/doc", "view h", "turn in doc", "turn next doc");
}

void printPhasesHeader() {
    std::printf("\nWhere a document load in the view goes until page 1 is shown (mean ms per "
                "load; the rest of the book is counted outside the view):\n\n");
    std::printf("%-22s %6s %9s %8s %11s %10s %10s %10s %12s\n", "book", "loads", "starting",
                "loading", "presenting", "measuring", "1st tenth", "last tenth", "script trip");
}

void printPhasesRow(const BookSpec& spec, const Result& r) {
    std::printf("%-22s %6d %9.2f %8.2f %11.2f %10.2f %10.2f %10.2f %12.2f\n", qPrintable(spec.name),
                r.loads, r.phaseMs[LoadPhases::Starting], r.phaseMs[LoadPhases::Loading],
                r.phaseMs[LoadPhases::Presenting], r.phaseMs[LoadPhases::Measuring], r.firstTenthMs,
                r.lastTenthMs, r.scriptMs);
}

void printRow(const BookSpec& spec, qint64 textBytes, const Result& r) {
    const double perDoc = r.documents ? double(r.paginateMs) / r.documents : 0;
    std::printf("%-22s %5d %8lld %6d %7lld %9lld %7.1f %6d %14s %14s\n", qPrintable(spec.name),
                r.documents, textBytes / 1024, r.pages, r.openMs, r.paginateMs, perDoc,
                r.viewHeight, turnCell(r.withinMs, r.withinTurns).constData(),
                turnCell(r.acrossMs, r.acrossTurns).constData());
    std::fflush(stdout);
}

std::vector<BookSpec> books(bool quick) {
    std::vector<BookSpec> specs = {{QStringLiteral("10 chapters x 4 KB"), 10, 4000},
                                   {QStringLiteral("100 chapters x 4 KB"), 100, 4000}};
    if (!quick) {
        specs.push_back({QStringLiteral("1000 chapters x 4 KB"), 1000, 4000});
        specs.push_back({QStringLiteral("5 chapters x 200 KB"), 5, 200000});
        // Next to nothing to lay out: what a load of a document costs in itself.
        specs.push_back({QStringLiteral("100 chapters x 0.2 KB"), 100, 200});
    }
    return specs;
}

void settle() {
    // The closed window's parts are deleted later; not during the next book's timings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first window starts the web engine itself; that one-time cost stays out of the table.
void warmUp(const QTemporaryDir& folder) {
    const BookSpec spec{QStringLiteral("warm-up"), 1, 2000};
    const QString path = folder.filePath(QStringLiteral("warmup.epub"));
    writeBook(spec, path);
    measureBook(path);
    settle();
}

int run(bool quick) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_paging: cannot create a temporary folder\n");
        return 1;
    }
    warmUp(folder);
    printHeader();
    std::vector<std::pair<BookSpec, Result>> done;
    int status = 0;
    for (const BookSpec& spec : books(quick)) {
        const QString path = folder.filePath(QStringLiteral("book%1.epub").arg(done.size() + 1));
        try {
            const qint64 textBytes = writeBook(spec, path);
            done.push_back({spec, measureBook(path)});
            printRow(spec, textBytes, done.back().second);
        } catch (const std::exception& e) {
            std::printf("%-22s failed: %s\n", qPrintable(spec.name), e.what());
            status = 1;
        }
        settle();
    }
    printPhasesHeader();
    for (const auto& [spec, result] : done)
        printPhasesRow(spec, result);
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    return runWindowBenchmark(argc, argv, "bench_paging", [](const QStringList& arguments) {
        return run(arguments.contains(QStringLiteral("--quick")));
    });
}
