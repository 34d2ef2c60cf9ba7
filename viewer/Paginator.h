#pragma once

#include "viewer/DocumentMeasure.h"
#include "viewer/DocumentWait.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class Book;
class HtmlView;
struct PageGeometry;
class DocumentPresenter;
class PageTable;

/// Documents are always measured and shown at the middle text size.
constexpr int PagingTextSize = 2;

/// The documents of the open book to page, each once, in the order they are paged.
QStringList pagingDocuments(const Book& book);

/// Appends the rows of the document `url` measured as `m` to `table`; a document the view
/// could not show has no pages.
void appendMeasuredDocument(PageTable& table, const QString& url, const DocumentMeasure& m,
                            int pitch);

/// The place (see ReaderText) of the text at the top of each of the `pageCount` pages of the
/// document `view` shows, laid out in pages of `geometry`; empty when they cannot be told.
std::vector<int> TextPlacesOfPages(HtmlView& view, const PageGeometry& geometry, int pageCount);
/// The places a layout script gave for `pageCount` pages; empty when they are not such places.
std::vector<int> TextPlacesFromScript(const QVariantList& list, int pageCount);

/// Divides the open book into pages the one-by-one way: loads each document of the book into a
/// view in reading order, lays it out in pages and appends its rows to the page table. It is the
/// reference every faster way of counting must agree with.
class Paginator {
public:
    /// Told after each document: how many documents are measured, of how many.
    using Progress = std::function<void(int measured, int total)>;

    Paginator(Book& book, HtmlView& view, DocumentPresenter& presenter);

    /// Rebuilds `table`. Events are processed while documents load; the run ends early,
    /// keeping the rows it made, when the book is replaced meanwhile. Returns the documents
    /// that did not load in time.
    QStringList paginateBook(PageTable& table, const Progress& progress = {});

    /// Loads `url` into the view, waits until it is presented and counts its pages. Events are
    /// processed meanwhile. A document that does not load within the time limit is one page.
    DocumentMeasure measureDocument(const QString& url);

    /// How long a document may take to load before it is given up: `ms`, and `perMiBMs` more
    /// for each MiB of it.
    void setLoadLimitMs(int ms, int perMiBMs) {
        m_loadLimitMs = ms;
        m_loadLimitPerMiBMs = perMiBMs;
    }

    /// Sets the text size and character set the documents are measured with.
    void setBrowserTextSize(int level);

private:
    int loadLimitMs(const QString& url) const;
    Book& m_book;
    HtmlView& m_view;
    DocumentPresenter& m_presenter;
    int m_loadLimitMs = DocumentLoadLimitMs;
    int m_loadLimitPerMiBMs = DocumentLoadLimitPerMiBMs;
};
