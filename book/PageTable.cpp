#include "book/PageTable.h"

#include "book/Pagination.h"

#include <algorithm>

void PageTable::appendDocument(const QString& url, int pages, int pitch,
                               const std::vector<int>& places) {
    if (pages <= 0 || m_firstPage.contains(documentKey(url)))
        return;
    const auto first = int32_t(m_rows.size());
    const bool placed = places.size() == size_t(pages);
    for (int32_t relPage = 1; relPage <= pages; ++relPage)
        m_rows.push_back({first + relPage, relPage, (relPage - 1) * pitch, url,
                          placed ? places[size_t(relPage - 1)] : -1});
    index(first);
    emit changed();
}

void PageTable::assign(std::vector<PageInfo> rows) {
    ++m_revision;
    m_rows = std::move(rows);
    m_firstPage.clear();
    index(0);
    emit changed();
}

void PageTable::clear() {
    if (m_rows.empty())
        return;
    ++m_revision;
    m_rows.clear();
    m_firstPage.clear();
    emit changed();
}

void PageTable::index(int from) {
    for (size_t i = size_t(from); i < m_rows.size(); ++i) {
        if (m_rows[i].relPage == 1)
            m_firstPage.insert(documentKey(m_rows[i].href), m_rows[i].page);
    }
}

int PageTable::firstPageOf(const QString& url) const {
    return m_firstPage.value(documentKey(url), 0);
}

int PageTable::pageCountOf(const QString& url) const {
    const int first = firstPageOf(url);
    if (first == 0)
        return 0;
    int last = first;
    while (last < count() && row(last + 1).relPage > 1)
        ++last;
    return last - first + 1;
}

int PageTable::pageOf(const QString& url, int relPage) const {
    const int first = firstPageOf(url);
    if (first == 0)
        return 0;
    return first + std::clamp(relPage, 1, pageCountOf(url)) - 1;
}

bool PageTable::hasTextPlaces(const QString& url) const {
    const int first = firstPageOf(url);
    return first > 0 && row(first).textPlace >= 0;
}

bool PageTable::setTextPlaces(const QString& url, const std::vector<int>& places) {
    const int first = firstPageOf(url);
    if (first == 0 || places.size() != size_t(pageCountOf(url)) ||
        !std::is_sorted(places.begin(), places.end()) || places.front() < 0)
        return false;
    for (size_t i = 0; i < places.size(); ++i)
        m_rows[size_t(first - 1) + i].textPlace = places[i];
    emit placesChanged();
    return true;
}

int PageTable::pageOfPlace(const QString& url, int place) const {
    const int first = firstPageOf(url);
    if (first == 0)
        return 0;
    const auto begin = m_rows.begin() + (first - 1);
    const auto end = begin + pageCountOf(url);
    if (begin->textPlace < 0)
        return 0;
    // Places grow from page to page: the pages that start at or before `place` come first.
    const auto after = std::partition_point(
        begin + 1, end, [place](const PageInfo& row) { return row.textPlace <= place; });
    return (after - 1)->page;
}
