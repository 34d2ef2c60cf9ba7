#include "app/RenderCommand.h"

#include "app/CommandLine.h"
#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/ReadMode.h"

#include <QPixmap>
#include <QWebEngineView>

namespace {

/// Shows page `page` and writes the view to `out`; the complaint when it could not.
QString render(MainWindow& window, int page, const QString& out) {
    BookViewer& viewer = *window.bookViewer();
    // The page count printed is the book's: the whole book is counted first.
    ProcessEventsUntil([&] { return viewer.isSettled(); });
    if (page > viewer.pageCount()) {
        const int count = viewer.pageCount();
        return QStringLiteral("There is no page %1: the book has %2 %3.")
            .arg(page)
            .arg(count)
            .arg(count == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    }
    viewer.goToPage(page);
    ProcessEventsUntil([&] { return viewer.isSettled(); });
    viewer.view()->waitForPaint();
    if (!viewer.view()->webView()->grab().save(out, "PNG"))
        return QStringLiteral("The picture %1 cannot be written.").arg(out);
    return {};
}

} // namespace

int runRenderCommand(const CommandLine& cl) {
    MainWindow window;
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageLayout::displayFromName(cl.pageDisplay));
    viewer.setReadTheme(ReadModes::themeFromName(cl.theme));
    HeadlessOpen opened = openHeadless(window, cl.file, cl.viewSize);
    if (opened.exitCode == 0) {
        const QString problem = render(window, cl.page, cl.out);
        if (!problem.isEmpty())
            opened = {QStringLiteral("error"), problem, 1};
    }
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("page"), viewer.currentPage())
        .add(QStringLiteral("pageCount"), viewer.pageCount())
        .add(QStringLiteral("out"), opened.exitCode == 0 ? cl.out : QString());
    printJson(json);
    return opened.exitCode;
}
