#pragma once

#include <QString>
#include <functional>

class Book;
class DocumentPresenter;
class HtmlView;
class QTreeWidget;
class THRef;
class QTreeWidgetItem;

/// Finds text in the book entry by entry along the table of contents: from the entry selected
/// onwards, each entry's document is shown and searched until the text turns up.
class TextSearch {
public:
    /// Selects a node of the tree and shows its document before it returns.
    using SelectNode = std::function<void(QTreeWidgetItem*)>;

    TextSearch(Book& book, HtmlView& view, DocumentPresenter& presenter);

    /// Looks for the book's find text (or, when that is empty, for the text selected in the
    /// document) after the selection in the selected entry's document, then in the following
    /// entries from the start of their documents. A hit is left selected in the view (the
    /// caller shows its page). When nothing is found, the starting entry is selected again.
    /// Returns true when the text was found.
    bool FindNext(QTreeWidget& tree, const SelectNode& select);

private:
    bool searchShownDocument(const QString& text, bool fromSelection);
    /// False when the entry's document, read from the archive, surely does not hold `text`.
    bool mayHold(const THRef& entry, const QString& text) const;

    Book& FBook;
    HtmlView& FView;
    DocumentPresenter& FPresenter;
};
