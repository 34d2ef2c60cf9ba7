#pragma once

#include "viewer/DocumentMeasure.h"

#include <QStringList>
#include <functional>

class Book;
class HtmlView;
class DocumentPresenter;

/// The documents of the open book to page, each once, in the order they are paged.
QStringList PagingDocuments(const Book& book);

/// Appends the rows of the document `url` measured as `m` to the book's page table; a document
/// the view could not show has no pages.
void AppendMeasuredDocument(Book& book, const QString& url, const DocumentMeasure& m);

/// Divides the open book into pages one view high the one-by-one way: loads each document of
/// the book into a view in reading order, measures it and appends its rows to the book's page
/// table. It is the reference every faster way of measuring must agree with.
class Paginator {
public:
    /// Told after each document: how many documents are measured, of how many.
    using Progress = std::function<void(int measured, int total)>;

    Paginator(Book& book, HtmlView& view, DocumentPresenter& presenter);

    /// Rebuilds the book's page table. Events are processed while documents load; the run ends
    /// early, keeping the rows it made, when the book is replaced meanwhile. Errors of the
    /// view end the run and reach the caller.
    void PaginateBook(const Progress& progress = {});

    /// Loads `url` into the view, waits until it is presented and measures it. Events are
    /// processed meanwhile.
    DocumentMeasure measureDocument(const QString& url);

    /// Sets the text size and character set the documents are measured with.
    void SetBrowserTextSize(int level);

private:
    Book& FBook;
    HtmlView& FView;
    DocumentPresenter& FPresenter;
};
