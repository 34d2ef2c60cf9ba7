#pragma once

#include <QObject>
#include <QString>
#include <functional>

class HtmlView;

/// `url` with a leading "about:" (exactly so written) turned into "about://" when more than the
/// bare scheme follows and it does not already start with "/": "about:blank" becomes
/// "about://blank"; "About:blank", "about:", "about:/x" and "about://x" stay as they are.
QString RewriteAboutUrl(const QString& url);

/// How each document is presented in the book view, and the zoom applied to it. Owned by the main
/// window and connected to its HtmlView: every document loses its own scroll bars and border
/// (the reader scrolls by pages), is marked loaded, and is scrolled to the anchor of the
/// table-of-contents entry chosen.
class DocumentPresenter : public QObject {
    Q_OBJECT
public:
    /// Supplies the anchor of the selected table-of-contents entry (empty when there is none).
    using AnchorSource = std::function<QString()>;

    DocumentPresenter(HtmlView* view, AnchorSource currentAnchor, QObject* parent = nullptr);

    /// Applies `factor` to FZoom and shows the document at the new zoom. Does nothing when no book
    /// is open or the view has no document.
    void ApplyZoom(float factor, bool bookOpen);

    /// A navigation starts: the document is no longer loaded; about: URLs are rewritten.
    void wbBeforeNavigate2(QString& url);
    /// A document has loaded: strip its scroll bars and border, mark it loaded, scroll to the
    /// anchor.
    void wbDocumentComplete();

    /// False from the start of a navigation until its document has been presented.
    bool FLoaded = false;
    /// The zoom applied to every document, between 0.1 and 5.
    float FZoom = 1.0f;

private:
    HtmlView* FView;
    AnchorSource FCurrentAnchor;
    // Counts navigations, so that presenting a document can tell that a newer one has begun.
    quint64 FNavigations = 0;
};
