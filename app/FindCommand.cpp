#include "app/FindCommand.h"

#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "util/OrderedJson.h"
#include "viewer/BookViewer.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/TocEntry.h"

#include <QTreeWidget>

namespace {

OrderedJson hitJson(MainWindow& window) {
    const QTreeWidgetItem* node = window.tree()->currentItem();
    const int entry = window.book().indexOf(TocEntryOf(node));
    OrderedJson hit = OrderedJson::object();
    hit.add(QStringLiteral("entry"), entry >= 0 ? OrderedJson(entry) : OrderedJson())
        .add(QStringLiteral("caption"), node ? node->text(0) : QString())
        .add(QStringLiteral("page"), window.bookViewer()->currentPage())
        .add(QStringLiteral("found"), window.htmlView()->selectionText());
    return hit;
}

} // namespace

int runFindCommand(const QString& text, const QString& path, QSize viewSize) {
    MainWindow window;
    BookViewer& viewer = *window.bookViewer();
    viewer.setPageDisplay(PageDisplay::Automatic);
    const HeadlessOpen opened = openHeadless(window, path, viewSize);
    // Every hit is given with its page: the whole book is counted first.
    ProcessEventsUntil([&viewer] { return viewer.isSettled(); });
    OrderedJson hits = OrderedJson::array();
    if (opened.exitCode == 0 && window.tree()->topLevelItemCount() > 0) {
        window.tree()->setCurrentItem(window.tree()->topLevelItem(0));
        window.setFindText(text);
        // Each run goes on after the hit before, so the hits come in reading order; a run that
        // finds nothing ends the walk.
        while (viewer.findNext(*window.tree()))
            hits.append(hitJson(window));
    }
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("text"), text)
        .add(QStringLiteral("hits"), std::move(hits));
    printJson(json);
    return opened.exitCode;
}
