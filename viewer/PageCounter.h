#pragma once

#include "viewer/DocumentMeasure.h"
#include "viewer/LoadLimits.h"
#include "viewer/PageLayout.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Book;
class DocumentPresenter;
class FrameMeasurer;
class HtmlView;
class PageCache;
class PageTable;
class PageNavigator;
class Paginator;
class PagingRun;
class QWebEngineProfile;

/// Counts the pages of the open book into the page table. A table remembered for the same book
/// and the same pages is taken from the cache; otherwise the documents are counted in the
/// background, many at a time in pages that are never shown, while the reader reads, and the
/// finished table is remembered.
class PageCounter : public QObject {
    Q_OBJECT
public:
    /// `profile` serves the book's documents. All must outlive the counter.
    PageCounter(Book& book, PageTable& table, QWebEngineProfile* profile,
                QObject* parent = nullptr);
    ~PageCounter() override;

    /// Turns the cache of page tables on (the default) or off for reading and writing.
    void setUseCache(bool use) { m_useCache = use; }
    /// How long a document measured alone may take to load before it is given up.
    void setLoadLimitMs(int ms, int perMiBMs) {
        m_loadLimitMs = ms;
        m_loadLimitPerMiBMs = perMiBMs;
    }
    /// Reads the file of the book just opened, which the cache's keys depend on, and stops
    /// counting the book before it.
    void bookOpened();
    /// The key the table of the open book in a view of `viewSize` with pages of `geometry`
    /// is remembered under; empty when nothing is remembered.
    QByteArray keyFor(QSize viewSize, const PageGeometry& geometry) const;
    /// Fills the table from the cache; false when nothing trustworthy is remembered.
    bool takeCached(const QByteArray& key);
    /// Remembers the table as it is now under `key`, unless a document of it did not load in
    /// time: the next open tries it again.
    void remember(const QByteArray& key);

    /// Documents of the table that did not load in time and stand as one page each.
    const QStringList& unfinished() const { return m_unfinished; }
    void noteUnfinished(const QString& url) { m_unfinished << url; }
    /// Starts the list of unfinished documents afresh, for a new table.
    void forgetUnfinished() { m_unfinished.clear(); }

    /// Counts `urls` in the background, in a view of `viewSize` with pages of `geometry`, and
    /// appends their rows after those of the `countedBefore` documents already counted. The
    /// finished table is remembered under `key`.
    void start(const QStringList& urls, int countedBefore, const QByteArray& key, QSize viewSize,
               const PageGeometry& geometry);
    /// Counts the whole book one document after another, the reference way, in a view of its
    /// own of `viewSize` with pages of `geometry`, into the emptied table; grown() follows each
    /// document and finished() the last. The table is not remembered: see remember().
    void startOneByOne(QSize viewSize, const PageGeometry& geometry);
    /// Ends a count; what it appended stays.
    void stop();
    bool isCounting() const;
    /// The pages kept for measuring, each with a process of the engine.
    int measuringPages() const { return int(m_measurers.size()) + (m_aloneView ? 1 : 0); }
    /// True when `url`'s pages are in the table, or it is not among the documents counted.
    bool hasCounted(const QString& url) const;
    /// The documents appended and to append by the count running.
    int measured() const;
    int total() const;

signals:
    /// Rows were appended.
    void grown();
    /// The count is complete: every document is in the table.
    void finished();
    /// Counting failed; the count has stopped and the rows appended so far stay.
    void failed(const QString& message);

private:
    void runFinished();
    /// Frees the pages that measured the book once it is counted and no other count has
    /// started for a while.
    void releaseMeasurers();
    /// Deletes the pages that measure, with their processes of the engine.
    void dropPages();
    /// Lets one measurer's page go before the run ends, unless another run takes it first.
    void releaseMeasurer(FrameMeasurer* measurer);
    /// The view that measures documents one by one, made when first needed, of the run's size.
    void prepareAloneView();
    /// Measures one document the one-by-one way in a view of its own that is never shown, and
    /// calls `done` with its measure.
    void measureAlone(const QString& url, std::function<void(const DocumentMeasure&)> done);
    PageCache& cache();

    Book& m_book;
    PageTable& m_table;
    QWebEngineProfile* m_profile;
    std::unique_ptr<PageCache> m_cache;
    bool m_useCache = true;
    QByteArray m_fingerprint;

    /// The pages that measure in the background, one per processor core (at most two).
    std::vector<std::unique_ptr<FrameMeasurer>> m_measurers;
    PagingRun* m_run = nullptr;
    /// Runs started so far: a measurer left idle by one run may serve the next.
    int m_runsStarted = 0;
    QByteArray m_runKey;
    QSize m_runSize;
    PageGeometry m_runGeometry;
    /// Documents in the table before the run started.
    int m_runOffset = 0;
    /// While the book is counted one document after another: documents measured, of how many.
    bool m_oneByOne = false;
    int m_oneByOneMeasured = 0;
    int m_oneByOneTotal = 0;
    /// The view and the way documents are measured alone, made when first needed.
    HtmlView* m_aloneView = nullptr;
    DocumentPresenter* m_alonePresenter = nullptr;
    PageNavigator* m_aloneNavigator = nullptr;
    std::unique_ptr<Paginator> m_alonePaginator;
    QStringList m_unfinished;
    int m_loadLimitMs = DocumentLoadLimitMs;
    int m_loadLimitPerMiBMs = DocumentLoadLimitPerMiBMs;
};
