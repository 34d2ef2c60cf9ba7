#pragma once

#include <functional>

class Book;
class HtmlView;
class DocumentPresenter;

/// Divides the open book into pages one view high: loads each document of the book into the
/// view in reading order, measures it and appends its rows to the book's page table.
class Paginator {
public:
    /// Told after each document: how many documents are measured, of how many.
    using Progress = std::function<void(int measured, int total)>;

    Paginator(Book& book, HtmlView& view, DocumentPresenter& presenter);

    /// Rebuilds the book's page table. Events are processed while documents load; the run ends
    /// early, keeping the rows it made, when the book is replaced meanwhile. Errors of the
    /// view end the run and reach the caller.
    void PaginateBook(const Progress& progress = {});

    /// Sets the text size and character set the documents are measured with.
    void SetBrowserTextSize(int level);

private:
    Book& FBook;
    HtmlView& FView;
    DocumentPresenter& FPresenter;
};
