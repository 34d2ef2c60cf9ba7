#include "book/Pagination.h"

#include "book/Book.h"
#include "util/Ascii.h"
#include "util/Error.h"
#include "util/Utils.h"

#include <QUrl>
#include <cmath>

namespace {

bool hasDocumentExtension(const QString& href) {
    const qsizetype dot = href.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? href.mid(dot) : QString();
    return TextInList(ext,
                      {QStringLiteral(".html"), QStringLiteral(".xhtml"), QStringLiteral(".htm")});
}

/// The index in FItems of the first manifest entry with the id `idref`, the one the spine
/// names; -1 when there is none.
int spineItemIndex(const Book& book, const QString& idref) {
    const int end = qMin(book.FCoverCount + book.FManifestCount, int(book.FItems.size()));
    for (int i = book.FCoverCount; i < end; ++i) {
        if (Ascii::equalsIgnoreCase(book.FItems[size_t(i)]->id, idref))
            return i;
    }
    return -1;
}

bool isInSpine(const Book& book, const THRef& entry, int index) {
    for (const QString& idref : book.FSpine) {
        if (Ascii::equalsIgnoreCase(entry.id, idref))
            return spineItemIndex(book, idref) == index;
    }
    return false;
}

bool isPagePicture(const Book& book, const THRef& entry) {
    const int index = book.indexOf(&entry);
    const int manifestIndex = index - book.FCoverCount;
    if (manifestIndex < 0 || manifestIndex >= book.FManifestCount ||
        size_t(manifestIndex) >= book.FMediaTypes.size())
        return false;
    const bool picture = TextInList(book.FMediaTypes[size_t(manifestIndex)],
                                    {QStringLiteral("image/svg+xml"), QStringLiteral("image/jpeg"),
                                     QStringLiteral("image/png"), QStringLiteral("image/gif")});
    return picture && isInSpine(book, entry, index);
}

} // namespace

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

bool IsPageableEntry(const Book& book, const THRef& entry) {
    return hasDocumentExtension(entry.href) || isPagePicture(book, entry);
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
    for (size_t i = 0; i < size_t(book.FCoverCount) && i < book.FItems.size(); ++i)
        take(i);
    for (const QString& idref : book.FSpine) {
        const int i = spineItemIndex(book, idref);
        if (i >= 0)
            take(size_t(i));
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
