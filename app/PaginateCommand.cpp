#include "app/PaginateCommand.h"

#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "util/OrderedJson.h"
#include "viewer/HtmlView.h"

#include <cstdio>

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
    // Nobody is there to answer a box: what it would say goes into the output instead.
    QString boxText;
    setMessageBoxResponder([&boxText](const MessageBoxRequest& request) {
        boxText = request.text;
        return QMessageBox::Ok;
    });
    MainWindow window;
    window.htmlView()->setFixedSize(viewSize);
    window.show();
    QString status = QStringLiteral("ok");
    QString message;
    int exitCode = 0;
    try {
        window.OpenBook(path);
        if (window.book().FCurrBook.isEmpty()) {
            status = QStringLiteral("unknown-format");
            message = boxText;
            exitCode = 2;
        }
    } catch (const std::exception& e) {
        status = QStringLiteral("error");
        message = QString::fromUtf8(e.what());
        exitCode = 1;
    }
    const Book& book = window.book();
    OrderedJson elapsed = OrderedJson::object();
    elapsed.add(QStringLiteral("open"), window.lastOpenMs())
        .add(QStringLiteral("paginate"), window.lastPaginateMs());
    OrderedJson json = OrderedJson::object();
    json.add(QStringLiteral("status"), status)
        .add(QStringLiteral("message"), message)
        .add(QStringLiteral("viewHeight"), exitCode == 0 ? window.htmlView()->viewHeight() : 0)
        .add(QStringLiteral("pageCount"), int(book.FPageCount))
        .add(QStringLiteral("pages"), pagesJson(book))
        .add(QStringLiteral("elapsedMs"), std::move(elapsed));
    const QByteArray out = json.toJson();
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    fflush(stdout);
    setMessageBoxResponder(nullptr);
    return exitCode;
}
