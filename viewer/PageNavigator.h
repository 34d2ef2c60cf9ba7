#pragma once

#include <QString>
#include <functional>

class Book;
class DocumentPresenter;
class HtmlView;
class QLineEdit;
class QScrollBar;
class THRef;

/// Shows one page of the page table at a time and keeps the page box and the scroll bar in
/// step with it.
class PageNavigator {
public:
    PageNavigator(Book& book, HtmlView& view, DocumentPresenter& presenter, QLineEdit& pageBox,
                  QScrollBar& scrollBar);

    /// Shows page `index` (1-based): loads its document when another one is shown, scrolls to
    /// the page and brings the page box and the scroll bar up to date. Pages outside the book
    /// and the page already shown are ignored.
    void GoToPage(int index);

    /// After a navigation started from the table of contents: waits for the document and sets
    /// the current page to the last page of it whose top is at or above the position reached.
    void SyncPageFromTOC(const QString& url);

    /// The table of contents' selection moved from `before` to `now` (entries may be null; a
    /// null `nowNode` means the selection was cleared). Loads the new entry's document unless
    /// it is the one shown.
    void tvTOCChanging(bool nowNode, const THRef* now, const THRef* before);

    /// Sets the current page from the scroll position the view has reached in the document
    /// shown, and shows it in the page box (and in the scroll bar when `moveScrollBar`).
    void syncPageFromScroll(const QString& documentUrl, bool moveScrollBar);

    /// Widens the page box to fit its text; it never narrows.
    void FitPageBoxWidth();

    /// While `counting`, the page box marks the page count as still growing.
    void setCounting(bool counting) { FCounting = counting; }
    /// Shows the current page and the page count in the page box.
    void showPageNumber();

private:
    Book& FBook;
    HtmlView& FView;
    DocumentPresenter& FPresenter;
    QLineEdit& FPageBox;
    QScrollBar& FScrollBar;
    bool FCounting = false;
};
