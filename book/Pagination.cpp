#include "book/Pagination.h"

#include "book/Book.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QUrl>
#include <cmath>

int32_t PageCountOf(int contentHeight, int viewHeight) {
    if (viewHeight <= 0)
        throw EError(QStringLiteral("The view has no height, so the book cannot be paged"));
    // Ten-thousandths of a view, rounded half to even, then up to the next whole page.
    const double tenThousandths = std::nearbyint(double(contentHeight) * 10000.0 / viewHeight);
    const auto n = static_cast<int64_t>(tenThousandths);
    if (n <= 0)
        return 0;
    return static_cast<int32_t>((n + 9999) / 10000);
}

QString DocumentKey(const QString& url) {
    const QString document = url.left(url.indexOf(u'#'));
    return Ascii::lower(QUrl::fromPercentEncoding(document.toUtf8()));
}

QString PageUrl(const THRef& entry) {
    return QStringLiteral("epub://local/") + entry.href;
}

QString DocumentUrl(const THRef& entry) {
    const QString url = PageUrl(entry);
    return url.left(url.indexOf(u'#'));
}

QStringList ReadingOrderUrls(const Book& book) {
    QStringList urls;
    for (const THRef* entry : book.FReadingOrder.documents())
        urls << DocumentUrl(*entry);
    return urls;
}

bool IsInReadingOrder(const Book& book, const QString& url) {
    return book.FReadingOrder.containsUrl(url);
}

bool IsPaged(const std::vector<TPageInfo>& pages, const QString& url) {
    for (const TPageInfo& row : pages) {
        if (Ascii::equalsIgnoreCase(row.href, url))
            return true;
    }
    return false;
}

void AppendPages(std::vector<TPageInfo>& pages, const QString& url, int32_t count,
                 int32_t viewHeight) {
    const auto first = static_cast<int32_t>(pages.size());
    for (int32_t i = first; i < first + count; ++i) {
        const int32_t relPage = i + 1 - first;
        pages.push_back({i + 1, relPage, (relPage - 1) * viewHeight, url});
    }
}
