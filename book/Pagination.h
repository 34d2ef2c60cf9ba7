#pragma once

#include "book/PageInfo.h"
#include "book/THRef.h"

#include <QString>
#include <vector>

class Book;

/// Number of pages of a document `contentHeight` pixels tall in a view `viewHeight` pixels
/// high: the quotient, rounded to four decimals, taken up to the next whole page. Throws EError
/// when the view has no height.
int32_t PageCountOf(int contentHeight, int viewHeight);

/// The URL that shows `entry`: its document, and the place in it when it names one.
QString PageUrl(const THRef& entry);
/// The URL of the document of `entry`, without a fragment: what the page table, the cache and
/// the table of contents name a document by.
QString DocumentUrl(const THRef& entry);

/// True when the entry's document is paged: its href ends in ".html", ".xhtml" or ".htm", or
/// it is a manifest item of the spine whose media type is an SVG document or a JPEG, PNG or GIF
/// picture (books that give whole pages as pictures). Pictures elsewhere are resources.
bool IsPageableEntry(const Book& book, const THRef& entry);

/// The entries in the order their documents are paged: the guide's cover documents first, then
/// the spine in reading order, then every other entry in list order. The caller skips entries
/// that are not pageable or whose document is already paged.
std::vector<THRef*> PagingOrder(const Book& book);

/// What names the document of `url` whatever its escapes and the case of its ASCII letters:
/// the URL without its fragment, escapes decoded, ASCII letters in lower case.
QString DocumentKey(const QString& url);

/// True when a row of the table has `url` as its document, ASCII letters compared ignoring case.
bool IsPaged(const std::vector<TPageInfo>& pages, const QString& url);

/// Appends `count` rows for the document `url` measured with view height `viewHeight`.
void AppendPages(std::vector<TPageInfo>& pages, const QString& url, int32_t count,
                 int32_t viewHeight);
