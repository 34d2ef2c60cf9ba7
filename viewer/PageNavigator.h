#pragma once

#include <QString>
#include <vector>

class DocumentPresenter;
class HtmlView;
class PageTable;

/// Shows pages of the page table in the view and finds which page of the document shown holds
/// a place, an element or the selection. Pages within a document are counted from 0 here; the
/// table counts them from 1. Every call waits for the view while processing events.
class PageNavigator {
public:
    PageNavigator(HtmlView& view, DocumentPresenter& presenter, const PageTable& table);

    /// Shows page `page` (from 1) of the table: loads its document when another one is shown
    /// and turns the view to the page. Nothing happens for a page outside the table.
    void showPage(int page);
    /// Loads `url` (which may end in a fragment) unless its document is the one shown, and waits
    /// until it is presented.
    void showDocument(const QString& url);
    /// Turns the document shown to its page `index` (from 0).
    void showDocumentPage(int index);
    /// Shows the document shown, a page laid out at a size of its own, on `side` ("left",
    /// "right" or "center") of the view and the document `partnerUrl` (empty for none) in the
    /// other half, and waits a while for that one to be laid out.
    void showSpread(const QString& side, const QString& partnerUrl);
    /// True when the view shows the document of `url` (escapes, ASCII letter case and a fragment
    /// do not matter).
    bool shows(const QString& url) const;
    /// The URL of the document shown, without a fragment.
    QString shownDocument() const;

    /// The page (from 0) of the document shown that holds the element `id`; -1 when there is
    /// no such element.
    int pageOfElement(const QString& id);
    /// The page (from 0) of the document shown that holds the selection; -1 without one.
    int pageOfSelection();
    /// The place at the top of page `index` (from 0) of the document shown, as the share of the
    /// document's text before it (0 to 1).
    double placeOfPage(int index);
    /// The page (from 0) of the document shown that holds the place `fraction`.
    int pageOfPlace(double fraction);
    /// The page (from 0) of the document shown that holds the character at `place` (see
    /// ReaderText); a character that shows nowhere is on the page of the next one that does.
    int pageOfTextPlace(int place);
    /// The place (see ReaderText) of the text at the top of each page of the document shown.
    std::vector<int> textPlaces();
    /// Selects the text of the document shown from `place` to `endPlace` (see ReaderText);
    /// the page (from 0) it starts on, or -1 when the document has no such text.
    int selectText(int place, int endPlace);

private:
    int evaluateInt(const QString& function, const QStringList& arguments, int fallback);

    HtmlView& m_view;
    DocumentPresenter& m_presenter;
    const PageTable& m_table;
};
