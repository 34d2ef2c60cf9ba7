#pragma once

#include "book/PageInfo.h"
#include "book/THRef.h"

#include <QString>
#include <QStringList>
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

/// The page URLs of the book's reading order (see ReadingOrder): the documents paged, each
/// once, in the order they are paged.
QStringList ReadingOrderUrls(const Book& book);

/// True when the URL `url` names a document of the book's reading order, whatever its fragment,
/// escapes and the case of its ASCII letters. A document outside it (a note, a navigation
/// document) can be shown but has no pages.
bool IsInReadingOrder(const Book& book, const QString& url);

/// What names the document of `url` whatever its escapes and the case of its ASCII letters:
/// the URL without its fragment, escapes decoded, ASCII letters in lower case.
QString DocumentKey(const QString& url);

/// True when a row of the table has `url` as its document, ASCII letters compared ignoring case.
bool IsPaged(const std::vector<TPageInfo>& pages, const QString& url);

/// Appends `count` rows for the document `url` measured with view height `viewHeight`.
void AppendPages(std::vector<TPageInfo>& pages, const QString& url, int32_t count,
                 int32_t viewHeight);
