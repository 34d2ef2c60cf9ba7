#include "app/RenderCommand.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/PagePicture.h"
#include "viewer/ReadMode.h"

namespace {

/// Takes the picture of the page shown once it is painted; the complaint when it never was.
QString takePicture(HtmlView& view, int page, QImage& picture) {
    PagePicture taking(view);
    bool done = false;
    bool painted = false;
    QObject::connect(&taking, &PagePicture::taken, [&](const QImage& taken) {
        picture = taken;
        painted = done = true;
    });
    QObject::connect(&taking, &PagePicture::failed, [&done] { done = true; });
    taking.take();
    processEventsUntil([&done] { return done; });
    if (painted)
        return {};
    return QStringLiteral("Page %1 could not be drawn: the view did not paint it within %2 s.")
        .arg(page)
        .arg(PagePicture::LimitMs / 1000);
}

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
    return takePicture(*viewer.view(), page, picture);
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
