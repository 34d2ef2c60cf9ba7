#include "app/RenderCommand.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/ReadMode.h"

#include <QPixmap>
#include <QWebEngineView>

namespace {

/// Shows page `page` and takes the view's pixels into `picture`; the complaint when it could not.
QString show(BookViewer& viewer, int page, bool countWholeBook, QImage& picture) {
    const auto shown = [&viewer] {
        return !viewer.guard().isBusy() && !viewer.guard().hasPending();
    };
    if (countWholeBook)
        processEventsUntil([&] { return viewer.isSettled(); });
    if (page > viewer.pageCount()) {
        const int count = viewer.pageCount();
        return QStringLiteral("There is no page %1: the book has %2 %3.")
            .arg(page)
            .arg(count)
            .arg(count == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    }
    viewer.goToPage(page);
    processEventsUntil([&] { return countWholeBook ? viewer.isSettled() : shown(); });
    viewer.view()->waitForPaint();
    picture = viewer.view()->webView()->grab().toImage();
    return {};
}

} // namespace

RenderedPage renderPage(const CommandLine& cl, bool countWholeBook) {
    MainWindow window;
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageLayout::displayFromName(cl.pageDisplay));
    viewer.setReadTheme(ReadModes::themeFromName(cl.theme));
    // The reader's own settings play no part: the page is shown as the options ask.
    viewer.setTextSettings(cl.text);
    viewer.setZoom(cl.zoom);
    viewer.setUseCache(cl.useCache);
    RenderedPage rendered;
    rendered.opened = openHeadless(window, cl.file, cl.viewSize);
    if (rendered.opened.exitCode == 0) {
        const QString problem = show(viewer, cl.page, countWholeBook, rendered.picture);
        if (!problem.isEmpty())
            rendered.opened = {QStringLiteral("error"), problem, 1};
    }
    rendered.page = viewer.currentPage();
    rendered.pageCount = viewer.pageCount();
    return rendered;
}

int runRenderCommand(const CommandLine& cl) {
    RenderedPage rendered = renderPage(cl, true);
    HeadlessOpen& opened = rendered.opened;
    if (opened.exitCode == 0 && !rendered.picture.save(cl.out, "PNG"))
        opened = {QStringLiteral("error"),
                  QStringLiteral("The picture %1 cannot be written.").arg(cl.out), 1};
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("page"), rendered.page)
        .add(QStringLiteral("pageCount"), rendered.pageCount)
        .add(QStringLiteral("out"), opened.exitCode == 0 ? cl.out : QString());
    printJson(json);
    return opened.exitCode;
}
