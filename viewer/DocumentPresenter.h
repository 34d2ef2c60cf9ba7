#pragma once

#include "viewer/PageLayout.h"

#include <QObject>
#include <QString>

class HtmlView;

/// `url` with a leading "about:" (exactly so written) turned into "about://" when more than the
/// bare scheme follows and it does not already start with "/": "about:blank" becomes
/// "about://blank"; "About:blank", "about:", "about:/x" and "about://x" stay as they are.
QString RewriteAboutUrl(const QString& url);

/// How each document is presented in a view: every document of the book is laid out in pages
/// (it loses its own scroll bars; the reader turns pages) as soon as it is parsed, and again
/// once everything it needs has arrived, and is then marked loaded.
class DocumentPresenter : public QObject {
    Q_OBJECT
public:
    explicit DocumentPresenter(HtmlView* view, QObject* parent = nullptr);

    /// Lays out the documents loaded from now on in pages of `geometry`. The document shown
    /// is laid out again by relayout().
    void setGeometry(const PageGeometry& geometry);
    const PageGeometry& geometry() const { return m_geometry; }
    /// Lays out the document shown in the current geometry; its page count, 0 without one.
    int relayout();

    /// A navigation starts: the document is no longer loaded; about: URLs are rewritten.
    void wbBeforeNavigate2(QString& url);
    /// A document has loaded: lay it out and mark it loaded.
    void wbDocumentComplete();

    /// False from the start of a navigation until its document has been presented.
    bool FLoaded = false;

private:
    HtmlView* m_view;
    PageGeometry m_geometry;
    // Counts navigations, so that presenting a document can tell that a newer one has begun.
    quint64 m_navigations = 0;
};
