#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "viewer/LoadLimits.h"
#include <functional>
#include <vector>

class DocumentPresenter;
class HtmlView;

/// What the view is asked to show: a document, and the page of it that holds a target. Pages
/// within a document are counted from 0 here.
struct PageTarget {
    enum class By { Index, Place, TextPlace, Element, Selection, Nothing };

    /// The document, without a fragment.
    QString documentUrl;
    By by = By::Index;
    /// By::Index: the page.
    int index = 0;
    /// By::Place: the share of the document's text before the place (0 to 1).
    double place = 0;
    /// By::TextPlace and By::Selection: the place of a character (see ReaderText).
    int textPlace = 0;
    /// By::Selection: the place where the selection ends; the text between is selected.
    int endPlace = 0;
    /// By::Element: the id of the element; page 0 without one, or when there is no such element.
    QString element;
    /// A page laid out at a size of its own stands on this side of the view ("left", "right" or
    /// "center"), with the document `spreadPartner` (empty for none) in the other half; no
    /// side, no spread.
    QString spreadSide;
    QString spreadPartner;
    /// The document is loaded anew, by way of the placeholder page: its process ended.
    bool reload = false;
    /// How long the document may take to load.
    int loadLimitMs = DocumentLoadLimitMs;
    /// Called when a newer request replaces this one before it is answered (not when the
    /// requests are cancelled).
    std::function<void()> dropped;
};

/// Shows what is asked of the view: loads the document of a target unless it is shown, finds
/// the page that holds the target and turns the view to it. Nothing waits: a request goes from
/// asked to loading (its document is loaded and presented), finding (a script tells the page)
/// and turning (the view shows the page), and is answered then. A newer request replaces the one
/// under way, whose answer is then never given; nothing a request asks of the view is lost, as
/// the newer one finds the document as far as the older one got.
class PageNavigator : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Loading, Finding, Turning };

    /// What a request showed: the page (from 0) of the document shown the view was turned to,
    /// and whether the document loaded in time (it shows what arrived when it did not).
    struct Shown {
        int index = 0;
        bool loaded = true;
    };
    using Answer = std::function<void(const Shown&)>;

    PageNavigator(HtmlView& view, DocumentPresenter& presenter, QObject* parent = nullptr);

    /// Asks the view to show `target`; `answer` (when given) is called once it does.
    void show(const PageTarget& target, Answer answer = {});
    /// Drops the request under way and what waits for the requests to end: a new book.
    void cancel();
    bool isIdle() const { return m_state == State::Idle; }
    /// True while a request loads a document: a document that completes meanwhile is its own.
    bool isLoading() const { return m_state == State::Loading; }
    /// Calls `then` once no request is under way (at once when none is).
    void whenIdle(std::function<void()> then);

    /// True when the view shows the document of `url` (escapes, ASCII letter case and a fragment
    /// do not matter).
    bool shows(const QString& url) const;
    /// The URL of the document shown, without a fragment.
    QString shownDocument() const;

    /// Calls `done` with the place at the top of page `index` (from 0) of the document shown,
    /// as the share of the document's text before it (0 to 1); -1 when it cannot be told.
    void placeOfPage(int index, std::function<void(double)> done);
    /// Calls `done` with the place (see ReaderText) of the text at the top of each page of the
    /// document shown; empty when they cannot be told.
    void textPlaces(std::function<void(const std::vector<int>&)> done);

signals:
    /// No request is under way any more.
    void idle();

private:
    void begin();
    void load(const QString& url);
    void documentPresented();
    void loadTimedOut();
    void find();
    void turn(int index);
    void placeSpread(int start);
    void askSpreadReady(int start);
    void finish(int start);
    QString findScript() const;

    HtmlView& m_view;
    DocumentPresenter& m_presenter;
    State m_state = State::Idle;
    PageTarget m_target;
    Answer m_answer;
    /// Counts requests: an answer from the engine for an older one is dropped.
    quint64 m_request = 0;
    /// The document the view loads for the request; the placeholder page first for a reload.
    QString m_loading;
    bool m_loadTimedOut = false;
    /// The URL the navigator last loaded.
    QString m_navigated;
    /// True once the request's document was loaded again after another load came in between.
    bool m_navigatedAgain = false;
    QTimer m_loadLimit;
    QElapsedTimer m_spreadClock;
    std::vector<std::function<void()>> m_whenIdle;
};
