#pragma once

#include "viewer/PageLayout.h"
#include "viewer/ReadMode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class HtmlView;

/// `url` with a leading "about:" (exactly so written) turned into "about://" when more than the
/// bare scheme follows and it does not already start with "/": "about:blank" becomes
/// "about://blank"; "About:blank", "about:", "about:/x" and "about://x" stay as they are.
QString rewriteAboutUrl(const QString& url);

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
    /// Lays out the documents of `keys` (see documentKey()) as one page each at a size of their
    /// own, from the next document loaded on.
    void setFixedDocuments(const QStringList& keys);
    /// Shows the documents in `theme`'s colours, the one shown at once and those loaded from
    /// now on. Pages stay as they are: a theme changes only colours.
    void setTheme(ReadTheme theme);
    ReadTheme theme() const { return m_theme; }
    /// Lays out the document shown in the current geometry and calls `done` (when given) once
    /// shownPageCount() holds its page count; at once, 0, for a document not laid out in pages.
    void relayout(std::function<void()> done = {});
    /// The page count of the document shown as its last layout found it; 0 for a document
    /// that is not laid out in pages (the placeholder page) or before any.
    int shownPageCount() const { return m_pageCount; }

    /// A navigation starts: the document is no longer loaded; about: URLs are rewritten.
    void beforeNavigate(QString& url);
    /// A document has loaded: lay it out and mark it loaded.
    void documentCompleted();

    /// False from the start of a navigation until its document has been presented.
    bool m_loaded = false;

signals:
    /// The document shown has been laid out in pages after its load and marked loaded;
    /// shownPageCount() holds its pages.
    void documentPresented();

private:
    HtmlView* m_view;
    PageGeometry m_geometry;
    ReadTheme m_theme = ReadTheme::Book;
    int m_pageCount = 0;
    // Counts navigations, so that presenting a document can tell that a newer one has begun.
    quint64 m_navigations = 0;
    // Counts layouts, so that the answer of an older one does not overwrite a newer count.
    quint64 m_layouts = 0;
    QTimer m_revealTimer;
};
