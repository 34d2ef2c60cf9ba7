#pragma once

#include "viewer/DocumentMeasure.h"
#include "viewer/LoadLimits.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class Book;
class HtmlView;
struct PageGeometry;
class DocumentPresenter;
class PageNavigator;
class PageTable;

/// Documents are always measured and shown at the middle text size.
constexpr int PagingTextSize = 2;

/// The documents of the open book to page, each once, in the order they are paged.
QStringList pagingDocuments(const Book& book);

/// Appends the rows of the document `url` measured as `m` to `table`; a document the view
/// could not show has no pages.
void appendMeasuredDocument(PageTable& table, const QString& url, const DocumentMeasure& m,
                            int pitch);

/// The places a layout script gave for `pageCount` pages; empty when they are not such places.
std::vector<int> textPlacesFromScript(const QVariantList& list, int pageCount);

/// Divides the open book into pages the one-by-one way: loads each document of the book into a
/// view in reading order, lays it out in pages and appends its rows to the page table. It is the
/// reference every faster way of counting must agree with. The view's navigator loads the
/// documents; nothing waits, each step follows the answer of the one before.
class Paginator {
public:
    /// Told after each document: how many documents are measured, of how many.
    using Progress = std::function<void(int measured, int total)>;
    using Measured = std::function<void(const DocumentMeasure&)>;

    Paginator(Book& book, HtmlView& view, PageNavigator& navigator, DocumentPresenter& presenter);

    /// Rebuilds `table` and calls `done` with the documents that did not load in time. The run
    /// ends early, keeping the rows it made and calling `done` no more, when the book is replaced
    /// meanwhile or another request of the navigator replaces its own.
    void paginateBook(PageTable& table, const Progress& progress,
                      std::function<void(const QStringList&)> done);

    /// Loads `url` into the view, lays it out and calls `done` with its pages. A document that
    /// does not load within the time limit is one page. `done` may be called before this returns.
    /// `dropped` (when given) is called instead when a newer request of the view replaces it.
    void measureDocument(const QString& url, Measured done, std::function<void()> dropped = {});

    /// How long a document may take to load before it is given up: `ms`, and `perMiBMs` more
    /// for each MiB of it.
    void setLoadLimitMs(int ms, int perMiBMs) {
        m_loadLimitMs = ms;
        m_loadLimitPerMiBMs = perMiBMs;
    }

    /// Sets the text size and character set the documents are measured with.
    void setBrowserTextSize(int level);

private:
    struct BookRun;
    void measureNext(const std::shared_ptr<BookRun>& run);
    int loadLimitMs(const QString& url) const;
    Book& m_book;
    HtmlView& m_view;
    PageNavigator& m_navigator;
    DocumentPresenter& m_presenter;
    int m_loadLimitMs = DocumentLoadLimitMs;
    int m_loadLimitPerMiBMs = DocumentLoadLimitPerMiBMs;
};
