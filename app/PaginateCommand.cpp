#include "app/PaginateCommand.h"

#include "app/HeadlessOpen.h"
#include "app/MainWindow.h"
#include "util/OrderedJson.h"
#include "viewer/HtmlView.h"

namespace {

OrderedJson pagesJson(const Book& book) {
    OrderedJson pages = OrderedJson::array();
    for (const TPageInfo& row : book.FPages) {
        OrderedJson json = OrderedJson::object();
        json.add(QStringLiteral("page"), int(row.Page))
            .add(QStringLiteral("relPage"), int(row.RelPage))
            .add(QStringLiteral("pageDocStart"), int(row.PageDocStart))
            .add(QStringLiteral("href"), row.href);
        pages.append(std::move(json));
    }
    return pages;
}

} // namespace

int runPaginateCommand(const QString& path, QSize viewSize) {
    MainWindow window;
    const HeadlessOpen opened = openHeadless(window, path, viewSize);
    const Book& book = window.book();
    OrderedJson elapsed = OrderedJson::object();
    elapsed.add(QStringLiteral("open"), window.lastOpenMs())
        .add(QStringLiteral("paginate"), window.lastPaginateMs());
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), opened.status)
        .add(QStringLiteral("message"), opened.message)
        .add(QStringLiteral("viewHeight"),
             opened.exitCode == 0 ? window.htmlView()->viewHeight() : 0)
        .add(QStringLiteral("pageCount"), int(book.FPageCount))
        .add(QStringLiteral("pages"), pagesJson(book))
        .add(QStringLiteral("elapsedMs"), std::move(elapsed));
    printJson(json);
    return opened.exitCode;
}
