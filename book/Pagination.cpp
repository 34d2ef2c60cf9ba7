#include "book/Pagination.h"

#include "book/Book.h"
#include "book/BookUrls.h"
#include "util/Ascii.h"
#include "util/Error.h"

#include <QUrl>
#include <cmath>

int32_t pageCountForHeight(int contentHeight, int viewHeight) {
    if (viewHeight <= 0)
        throw Error(QStringLiteral("The view has no height, so the book cannot be paged"));
    // Ten-thousandths of a view, rounded half to even, then up to the next whole page.
    const double tenThousandths = std::nearbyint(double(contentHeight) * 10000.0 / viewHeight);
    const auto n = static_cast<int64_t>(tenThousandths);
    if (n <= 0)
        return 0;
    return static_cast<int32_t>((n + 9999) / 10000);
}

QString documentKey(const QString& url) {
    const QString document = url.left(url.indexOf(u'#'));
    return Ascii::lower(QUrl::fromPercentEncoding(document.toUtf8()));
}

QString pageUrl(const BookEntry& entry) {
    return BookUrlPrefix + entry.href;
}

QString documentUrlOf(const BookEntry& entry) {
    const QString url = pageUrl(entry);
    return url.left(url.indexOf(u'#'));
}

QStringList readingOrderUrls(const Book& book) {
    QStringList urls;
    for (const BookEntry* entry : book.readingOrder().documents())
        urls << documentUrlOf(*entry);
    return urls;
}

bool isInReadingOrder(const Book& book, const QString& url) {
    return book.readingOrder().containsUrl(url);
}
