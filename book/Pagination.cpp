#include "book/Pagination.h"

#include "book/Book.h"
#include "util/Ascii.h"
#include "util/Error.h"
#include "util/Utils.h"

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

QString PageUrl(const THRef& entry) {
    return QStringLiteral("epub://local/") + entry.href;
}

bool IsPageableEntry(const THRef& entry) {
    const qsizetype dot = entry.href.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? entry.href.mid(dot) : QString();
    return TextInList(ext,
                      {QStringLiteral(".html"), QStringLiteral(".xhtml"), QStringLiteral(".htm")});
}

std::vector<THRef*> PagingOrder(const Book& book) {
    std::vector<THRef*> order;
    std::vector<bool> taken(book.FItems.size(), false);
    auto take = [&](size_t i) {
        if (!taken[i]) {
            taken[i] = true;
            order.push_back(book.FItems[i].get());
        }
    };
    const size_t covers = size_t(book.FCoverCount);
    const size_t manifestEnd = covers + size_t(book.FManifestCount);
    for (size_t i = 0; i < covers && i < book.FItems.size(); ++i)
        take(i);
    for (const QString& idref : book.FSpine) {
        for (size_t i = covers; i < manifestEnd && i < book.FItems.size(); ++i) {
            if (Ascii::equalsIgnoreCase(book.FItems[i]->id, idref)) {
                take(i);
                break;
            }
        }
    }
    for (size_t i = 0; i < book.FItems.size(); ++i)
        take(i);
    return order;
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
