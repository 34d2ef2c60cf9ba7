/*
 * Renders one page of a book without showing it on screen, for the command line. `renderPage`
 * applies the options to the window's viewer and opens the book, then hands over to `show`. `show`
 * waits for the viewer, checks the page number, goes to the page, waits again and lets
 * `takePicture` grab the pixels. Each step continues in a callback, and `runRenderCommand` runs
 * the event loop until `writeRenderedPage` has saved the PNG, printed the JSON and produced the
 * exit status.
 */
#include "app/RenderCommand.h"

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/ViewerSteps.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/PagePicture.h"
#include "viewer/ReadMode.h"

#include <QCoreApplication>

namespace {

/// Takes the picture of the page shown once it is painted and calls `done` with it, or with the
/// complaint when it never was.
void takePicture(HtmlView& view, int page, std::function<void(const QImage&, QString)> done) {
    // The picture taker is parented to the view and removed with deleteLater after either signal,
    // so it still exists while the signal that reports it is being emitted.
    auto* taking = new PagePicture(view, PagePicture::LimitMs, &view);
    QObject::connect(taking, &PagePicture::taken, taking, [taking, done](const QImage& picture) {
        taking->deleteLater();
        done(picture, QString());
    });
    QObject::connect(taking, &PagePicture::failed, taking, [taking, page, done] {
        taking->deleteLater();
        // With a LimitMs of 5000 the message says 5 s; the integer division drops any fraction of
        // a second.
        done(QImage(),
             QStringLiteral("Page %1 could not be drawn: the view did not paint it within %2 s.")
                 .arg(page)
                 .arg(PagePicture::LimitMs / 1000));
    });
    taking->take();
}

/// Shows page `page`, takes the view's pixels and calls `done` with them, or with the complaint
/// when it could not.
void show(BookViewer& viewer, int page, bool countWholeBook,
          std::function<void(const QImage&, QString)> done) {
    const auto ask = [&viewer, page, countWholeBook, done] {
        // Asking for page 5 of a one-page book gives "There is no page 5: the book has 1 page."
        if (page > viewer.pageCount()) {
            const int count = viewer.pageCount();
            done(QImage(), QStringLiteral("There is no page %1: the book has %2 %3.")
                               .arg(page)
                               .arg(count)
                               .arg(count == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
            return;
        }
        viewer.goToPage(page);
        // After goToPage the viewer is waited on again, by the same rule as before, so the picture
        // is only taken once the new page is shown.
        const auto shown = [&viewer, page, done] { takePicture(*viewer.view(), page, done); };
        if (countWholeBook)
            whenSettled(viewer, shown);
        else
            whenShown(viewer, shown);
    };
    // With countWholeBook the wait lasts until the book is counted, so the page number is checked
    // against the whole book; otherwise it only lasts until the view shows something.
    if (countWholeBook)
        whenSettled(viewer, ask);
    else
        whenShown(viewer, ask);
}

} // namespace

void renderPage(const CommandLine& cl, MainWindow& window, bool countWholeBook,
                std::function<void(const RenderedPage&)> done) {
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageLayout::displayFromName(cl.pageDisplay));
    viewer.setReadTheme(ReadModes::themeFromName(cl.theme));
    // The reader's own settings play no part: the page is shown as the options ask.
    viewer.setTextSettings(cl.text);
    viewer.setZoom(cl.zoom);
    viewer.setUseCache(cl.useCache);
    const HeadlessOpen opened = openHeadless(window, cl.file, cl.viewSize);
    // page and pageCount are read when finish runs, so they report where the viewer ended up, also
    // on failure.
    const auto finish = [&viewer, done](RenderedPage rendered) {
        rendered.page = viewer.currentPage();
        rendered.pageCount = viewer.pageCount();
        done(rendered);
    };
    // A book that did not open is reported at once, without a picture.
    if (opened.exitCode != 0) {
        RenderedPage rendered;
        rendered.opened = opened;
        finish(rendered);
        return;
    }
    show(viewer, cl.page, countWholeBook,
         [opened, finish](const QImage& picture, const QString& problem) {
             RenderedPage rendered;
             rendered.opened = opened;
             rendered.picture = picture;
             if (!problem.isEmpty())
                 rendered.opened = {QStringLiteral("error"), problem, 1};
             finish(rendered);
         });
}

int runRenderCommand(const CommandLine& cl) {
    // The window lives in this frame until exec returns, so the callbacks that refer to its viewer
    // stay valid.
    MainWindow window;
    renderPage(cl, window, true, [&cl](const RenderedPage& page) {
        // Ends the event loop with the status from writeRenderedPage, which exec then returns.
        QCoreApplication::exit(writeRenderedPage(cl, page));
    });
    return QCoreApplication::exec();
}

int writeRenderedPage(const CommandLine& cl, RenderedPage rendered) {
    HeadlessOpen& opened = rendered.opened;
    // The PNG is only written when every step before succeeded; a failed write becomes an error
    // with status 1.
    if (opened.exitCode == 0 && !rendered.picture.save(cl.out, "PNG"))
        opened = {QStringLiteral("error"),
                  QStringLiteral("The picture %1 cannot be written.").arg(cl.out), 1};
    OrderedJson json = OrderedJson::object();
    // The keys are printed in this order, and "out" is empty unless the status is 0.
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("page"), rendered.page)
        .add(QStringLiteral("pageCount"), rendered.pageCount)
        .add(QStringLiteral("out"), opened.exitCode == 0 ? cl.out : QString());
    printJson(json);
    return opened.exitCode;
}
