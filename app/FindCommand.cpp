/*
 * Runs the find mode without a user. A main window opens the book with default text settings and
 * waits until its pages are settled, then runs the search. It prints one JSON object holding the
 * open's status, its message, the text searched for and every hit with its document, entry,
 * caption, page, found text and context, and it ends the event loop with the open's exit code.
 */
#include "app/FindCommand.h"

#include "app/CommandLine.h"
#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "app/ViewerSteps.h"
#include "book/BookSearch.h"
#include "book/BookUrls.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"

#include <QCoreApplication>

namespace {

OrderedJson hitJson(const BookSearch& search, const PageTable& pages, const BookHit& hit) {
    const SearchDocument& document = search.documents()[size_t(hit.document)];
    // A hit outside any chapter gets entry -1, written as null, as is a page of 0 or less.
    const int entry = hit.chapter >= 0 ? search.chapters()[size_t(hit.chapter)].entry : -1;
    const int page = search.pageOf(hit, pages);
    int foundAt = 0;
    OrderedJson json = OrderedJson::object();
    // The first BookUrlPrefix.size() characters of the document's address are dropped.
    json.add(QStringLiteral("document"), document.url.mid(BookUrlPrefix.size()))
        .add(QStringLiteral("entry"), entry >= 0 ? OrderedJson(entry) : OrderedJson())
        .add(QStringLiteral("caption"), search.chapterCaption(hit))
        .add(QStringLiteral("page"), page > 0 ? OrderedJson(page) : OrderedJson())
        .add(QStringLiteral("found"), search.foundTextOf(hit))
        .add(QStringLiteral("context"), search.contextOf(hit, foundAt));
    return json;
}

void printHits(const CommandLine& cl, const HeadlessOpen& opened, const OrderedJson& hits) {
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("text"), cl.findText)
        .add(QStringLiteral("hits"), hits);
    printJson(json);
}

} // namespace

int runFindCommand(const CommandLine& cl) {
    MainWindow window;
    useBookText(window);
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageDisplay::Automatic);
    const HeadlessOpen opened = openHeadless(window, cl.file, cl.viewSize);
    BookSearch& search = viewer.bookSearch();
    // The lambdas take locals by reference; these stay alive because exec below keeps this frame
    // running until exit is called.
    const auto finish = [&] {
        OrderedJson hits = OrderedJson::array();
        for (const BookHit& hit : search.hits())
            hits.append(hitJson(search, viewer.pageTable(), hit));
        printHits(cl, opened, hits);
        QCoreApplication::exit(opened.exitCode);
    };
    // Every hit is given with its page: the whole book is counted first, and the pages of each
    // document with hits are placed.
    whenSettled(viewer, [&] {
        // A failed open still prints status, message and an empty hit list.
        if (opened.exitCode != 0) {
            printHits(cl, opened, OrderedJson::array());
            QCoreApplication::exit(opened.exitCode);
            return;
        }
        search.start(TextQuery(cl.findText, {cl.matchCase, cl.wholeWords}));
        whenSearched(viewer, search, finish);
    });
    return QCoreApplication::exec();
}
