/*
 * Runs the paginate command without showing a window. It builds a main window, sets its viewer to
 * automatic page display with the command line's cache and sequential settings, and opens the
 * file. Once the viewer settles, it prints one JSON object with the page table, sizes and timings.
 * It then leaves the event loop with the exit code of the open. Each helper below turns one part
 * of the viewer's state into OrderedJson.
 */
#include "app/PaginateCommand.h"

#include "app/CommandLine.h"
#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "app/ViewerSteps.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>

namespace {

OrderedJson pagesJson(const PageTable& table) {
    OrderedJson pages = OrderedJson::array();
    // One object for each row of the page table, in the table's order; a row's docTop is written
    // under the key pageDocStart.
    for (const PageInfo& row : table.rows()) {
        OrderedJson json = OrderedJson::object();
        json.add(QStringLiteral("page"), int(row.page))
            .add(QStringLiteral("relPage"), int(row.relPage))
            .add(QStringLiteral("pageDocStart"), int(row.docTop))
            .add(QStringLiteral("href"), row.href);
        pages.append(std::move(json));
    }
    return pages;
}

OrderedJson stringsJson(const QStringList& strings) {
    OrderedJson array = OrderedJson::array();
    for (const QString& s : strings)
        array.append(s);
    return array;
}

OrderedJson pageSizeJson(const PageGeometry& geometry) {
    OrderedJson size = OrderedJson::object();
    // The size reported is the text area of the page geometry, not the whole view.
    size.add(QStringLiteral("width"), geometry.textArea().width())
        .add(QStringLiteral("height"), geometry.textArea().height());
    return size;
}

/// Milliseconds from the start of the program until `at` (a monotonic clock reading); 0 when
/// `at` is.
qint64 sinceStartMs(qint64 at, const QElapsedTimer& sinceStart) {
    // The timer's reference is the program start on the same monotonic clock, so a reading of 5200
    // against a reference of 4000 gives 1200.
    return at > 0 ? at - sinceStart.msecsSinceReference() : 0;
}

/// Milliseconds from the end of the open until the page table was complete.
qint64 paginateMs(const MainWindow& window, const BookViewer& viewer) {
    const qint64 completedAt = viewer.tableCompletedAt();
    const qint64 openedAt = window.lastOpenEndedAt();
    // Both moments must be known; otherwise the window's own measured pagination time is used. For
    // example, a table completed at 9000 after an open ended at 8250 gives 750.
    return completedAt > 0 && openedAt > 0 ? completedAt - openedAt : window.lastPaginateMs();
}

void printPages(const MainWindow& window, const BookViewer& viewer, const HeadlessOpen& opened,
                const QElapsedTimer& sinceStart) {
    OrderedJson elapsed = OrderedJson::object();
    elapsed.add(QStringLiteral("open"), window.lastOpenMs())
        .add(QStringLiteral("firstPage"), sinceStartMs(viewer.firstPageShownAt(), sinceStart))
        .add(QStringLiteral("paginate"), paginateMs(window, viewer))
        .add(QStringLiteral("table"), sinceStartMs(viewer.tableCompletedAt(), sinceStart));
    // The height of a page in the document's own pixels.
    const HtmlView& view = *viewer.view();
    // A view 900 pixels high at zoom 1.5 is 600 document pixels high.
    const int viewHeight = qRound(view.height() / view.page()->zoomFactor());
    OrderedJson json = OrderedJson::object();
    // A failed open reports a view height of 0 and cached as false, whatever the viewer holds.
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("viewHeight"), opened.exitCode == 0 ? viewHeight : 0)
        .add(QStringLiteral("pageSize"), pageSizeJson(viewer.geometry()))
        .add(QStringLiteral("pageCount"), viewer.pageCount())
        .add(QStringLiteral("pages"), pagesJson(viewer.pageTable()))
        .add(QStringLiteral("elapsedMs"), std::move(elapsed))
        .add(QStringLiteral("cached"), opened.exitCode == 0 && viewer.lastTableCached())
        .add(QStringLiteral("unfinished"), stringsJson(viewer.unfinishedDocuments()))
        .add(QStringLiteral("viewMismatches"), int(viewer.viewMismatches().size()))
        .add(QStringLiteral("viewMismatchDocuments"), stringsJson(viewer.viewMismatches()));
    printJson(json);
}

} // namespace

int runPaginateCommand(const CommandLine& cl, const QElapsedTimer& sinceStart) {
    // window, viewer and opened are locals captured by reference in the lambda below; they exist
    // until exec returns, and exec returns only after that lambda calls exit.
    MainWindow window;
    useBookText(window);
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageDisplay::Automatic);
    viewer.setUseCache(cl.useCache);
    viewer.setSequential(cl.sequential);
    // The open happens before the event loop starts; its result carries the status, message and
    // exit code that are printed later.
    const HeadlessOpen opened = openHeadless(window, cl.file, cl.viewSize);
    // The table printed is the whole one: the count in the background is followed to its end.
    whenSettled(viewer, [&] {
        printPages(window, viewer, opened, sinceStart);
        // This makes runPaginateCommand return the open's exit code: 0 when it succeeded, 2 for an
        // unknown format, 1 for an error.
        QCoreApplication::exit(opened.exitCode);
    });
    // The printing and the exit happen only inside this loop, once the viewer has settled.
    return QCoreApplication::exec();
}
