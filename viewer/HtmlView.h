#pragma once

#include "viewer/LoadTracker.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>

class QPrinter;
class QWebEnginePage;
class QWebEngineProfile;
class QTimer;
class QWebEngineView;

/// The web view that shows the book's documents. It wraps a QWebEngineView and offers what the
/// viewer needs of it: navigation with a ready state, navigation events, scripts whose answers
/// come back as calls, copy and printing. Nothing in it waits.
///
/// The book's own scripts never run; the view's DOM operations run as JavaScript in a world of
/// their own and work regardless. Links that lead out of the book are handed to the user's web
/// browser instead of replacing the book; the view never opens windows.
class HtmlView : public QWidget {
    Q_OBJECT
public:
    /// Hands a web address to the user's programs.
    using LinkOpener = std::function<void(const QUrl&)>;

    /// A view whose page uses `profile` (which must outlive the view).
    explicit HtmlView(QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~HtmlView() override;

    /// Starts loading `url` and returns at once. Before it returns, beforeNavigate has been
    /// emitted (its handler may rewrite the URL) and the view counts as loading.
    void navigate(const QString& url);
    /// Stops the load under way, if any: what has arrived stays shown.
    void stop();
    /// 0 before the first navigation, 1 while loading, 3 while the document arrives, 4 complete.
    int readyState() const { return m_load.readyState(); }
    /// True while a navigation is under way.
    bool isBusy() const { return m_load.busy(); }
    /// False until the first document has been loaded, and again after forgetDocument().
    bool hasDocument() const { return m_load.hasDocument(); }
    /// The URL of the document shown; empty while there is none.
    QString locationUrl() const;
    /// Treats the document shown as gone: until the next load ends there is no document, and a
    /// navigation to its URL loads it again, and the widget shows what the engine draws again.
    /// For a new book whose documents have the same URLs as the last one's.
    void forgetDocument();

    /// Runs `js` in the view's own script world on the document shown and calls `done` with its
    /// value once it arrives, from the event loop. The value is invalid when there is no document,
    /// when the document or its process goes away first, or when the script has not answered
    /// within ScriptLimitMs (a layout that never ends). `done` is called once, and never after
    /// the view is gone.
    void run(const QString& js, std::function<void(const QVariant&)> done);
    static constexpr int ScriptLimitMs = 10000;

    /// Calls `done` with the text selected in the document (empty when nothing is).
    void selectionText(std::function<void(const QString&)> done);
    /// Removes the selection.
    void clearSelection();

    /// Calls `then` once the engine has drawn the document as it is now (its animation frames
    /// have passed; the drawing may reach the widget a little later, and its pictures and text
    /// may still be painted in pieces on a busy machine). Never called when the document goes
    /// away first.
    void whenDrawn(std::function<void()> then);

    /// Keeps the widget showing what it shows now, whatever the engine draws meanwhile, until
    /// thawWhenDrawn() has seen it drawn, or FreezeLimitMs after the freeze or after that call
    /// at the latest: a turn to another document then changes the screen once, to the new page,
    /// instead of showing the document while it loads and is laid out (the engine may draw a
    /// document before the scripts that hide it have run).
    void freeze();
    /// Shows what the engine draws again once it has drawn the document as it is now.
    void thawWhenDrawn();
    bool isFrozen() const { return m_frozen; }
    static constexpr int FreezeLimitMs = 1000;

    /// Copies the selection to the clipboard; nothing without a document.
    void copy();
    /// Prints the document shown on `printer`, which must stay alive until printFinished. Returns
    /// false (and emits nothing) without a document or while another print runs.
    bool print(QPrinter* printer);
    /// Writes the document shown to `path` as a PDF file (A4, no header or footer) and calls
    /// `done` with whether it was written, once it is (at once, false, without a document or while
    /// another print runs).
    void printToPdf(const QString& path, std::function<void(bool)> done);

    /// True while a print or a PDF file is being written: the view must stay until it ends.
    bool isPrinting() const { return m_printing; }
    /// Replaces the opener of web addresses (QDesktopServices::openUrl by default).
    void setLinkOpener(LinkOpener opener);
    /// The URL schemes that belong to the book ("epub" by default); links within them navigate.
    void setBookSchemes(const QStringList& schemes);

    /// The underlying web view (for focus and key handling) and its page.
    QWebEngineView* webView() const { return m_view; }
    QWebEnginePage* page() const;

signals:
    /// A navigation of the document is about to start. `url` may be changed by a handler that
    /// is connected directly; the view then loads the changed URL instead. The signal can come
    /// from inside the engine.
    void beforeNavigate(QString& url);
    /// The document of the last navigation has finished loading (successfully or not). Emitted
    /// from the event loop; not emitted for a navigation that a newer one replaced.
    void documentComplete();
    /// A print started with print() has ended.
    void printFinished(bool ok);
    /// A print or a PDF file being written has ended; isPrinting() is false again.
    void printingEnded();
    /// One of the reader's own scripts in the document reported `message` ("pagolin:" and what
    /// follows). Emitted from the event loop.
    void scriptMessage(const QString& message);
    /// The engine's process that drew the document ended otherwise than normally (it crashed or
    /// was killed): the document is gone, and the view shows it again only once it is loaded
    /// again (hasDocument() is false until then). Emitted from the event loop.
    void rendererEnded();

private:
    /// Runs `js` in the view's own script world without waiting for its answer.
    void runScript(const QString& js);
    void startLoad(const QUrl& url);
    void requestNavigation(const QUrl& url);
    void completeLater();
    bool acceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void openExternally(const QUrl& url);
    QWebEnginePage* makePage(QWebEngineProfile* profile);
    void connectPage();
    void thaw();
    void drawnAnswered(quint64 request);

    QWebEngineView* m_view = nullptr;
    LoadTracker m_load;
    LinkOpener m_opener;
    QStringList m_bookSchemes;
    bool m_printing = false;
    quint64 m_navigation = 0;
    bool m_frozen = false;
    quint64 m_freezes = 0;
    QTimer* m_freezeLimit = nullptr;
    quint64 m_drawRequests = 0;
    std::map<quint64, std::function<void()>> m_drawnWaiting;
};
