#pragma once

#include "book/BookEntry.h"

#include <QString>
#include <QStringList>
#include <vector>

class Book;

/// Number of pages of a document `contentHeight` pixels tall in a view `viewHeight` pixels
/// high: the quotient, rounded to four decimals, taken up to the next whole page. Throws EError
/// when the view has no height.
int32_t pageCountForHeight(int contentHeight, int viewHeight);

/// The URL that shows `entry`: its document, and the place in it when it names one.
QString pageUrl(const BookEntry& entry);
/// The URL of the document of `entry`, without a fragment: what the page table, the cache and
/// the table of contents name a document by.
QString documentUrlOf(const BookEntry& entry);

/// The page URLs of the book's reading order (see ReadingOrder): the documents paged, each
/// once, in the order they are paged.
QStringList readingOrderUrls(const Book& book);

/// True when the URL `url` names a document of the book's reading order, whatever its fragment,
/// escapes and the case of its ASCII letters. A document outside it (a note, a navigation
/// document) can be shown but has no pages.
bool isInReadingOrder(const Book& book, const QString& url);

/// What names the document of `url` whatever its escapes and the case of its ASCII letters:
/// the URL without its fragment, escapes decoded, ASCII letters in lower case.
QString documentKey(const QString& url);
