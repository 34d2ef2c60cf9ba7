#pragma once

#include "book/BookSearch.h"

#include <QObject>
#include <QString>
#include <optional>

class BookViewer;

/// Find, Find next and Find previous as a reader expects them: from where the reader is, round
/// the book once, with a word when nothing is found. Every hit of the text comes from the book
/// search, which lists them all; a hit is shown selected on its page.
class TextSearch : public QObject {
    Q_OBJECT
public:
    /// `viewer` and `search` must outlive this.
    TextSearch(BookViewer& viewer, BookSearch& search, QObject* parent = nullptr);

    /// Finds `text` from the top of the page shown on (Find).
    void find(const QString& text, SearchOptions options);
    /// Finds the next hit of `text` (`direction` 1) or the one before (-1): next to the hit
    /// shown last when the view still shows it, else from the pages shown (Find next, Find
    /// previous).
    void findNext(const QString& text, SearchOptions options, int direction);
    /// Lists every hit of `text` without going to any.
    void list(const QString& text, SearchOptions options);
    /// Shows hit `index` of the search, selected on its page.
    void showHit(int index);
    /// Forgets the hit shown (another book is open).
    void reset();

    /// The hit shown last, as an index in the search's hits; -1 when none is.
    int currentHit() const;
    SearchOptions options() const { return m_options; }

    /// Said in the status bar when a search went round the book.
    static QString wrappedForwardText() { return tr("Search continued from the beginning"); }
    static QString wrappedBackText() { return tr("Search continued from the end"); }
    /// Said in the status bar when `text` is nowhere (or nowhere else) in the book.
    static QString notFoundText(const QString& text) {
        return tr("No more matches for \"%1\".").arg(text);
    }

signals:
    /// A word for the status bar about the last search; empty when there is nothing to say.
    void message(const QString& text);
    /// Hit `index` of the search is shown.
    void hitShown(int index);

private:
    /// A request waiting for the documents it needs to be searched.
    struct Request {
        BookPlace from;
        bool inclusive = true;
        bool forward = true;
        QString text;
    };
    /// Searches the book for `text` unless that search is the one there is; true when it is a
    /// new search.
    bool searchFor(const QString& text, SearchOptions options);
    /// Where the view is: its document and the places of the text shown on its pages.
    bool shownPlaces(int& document, int& from, int& to) const;
    void answer();

    BookViewer& m_viewer;
    BookSearch& m_search;
    SearchOptions m_options;
    std::optional<Request> m_request;
    /// The hit shown last, by where it stands (the hits of a new search differ).
    std::optional<BookPlace> m_current;
};
