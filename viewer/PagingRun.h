#pragma once

#include "viewer/DocumentMeasure.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <vector>

class Book;
class FrameMeasurer;
class PageTable;

/// Measures the documents of the open book in the background, a batch at a time on each of its
/// measurers (each its own page, laid out on its own processor core), and appends their rows to
/// the book's page table in reading order, so the table grows while the reader reads. Documents
/// a batch could not measure are measured alone, the one-by-one way.
///
/// The run stops by itself when another book is opened; stop() ends it at once. Nothing of it
/// runs after it has stopped.
class PagingRun : public QObject {
    Q_OBJECT
public:
    /// Measures one document the one-by-one way and calls `done` with its measure, later.
    using MeasureAlone =
        std::function<void(const QString& url, std::function<void(const DocumentMeasure&)> done)>;

    /// The first batch is small, so that the count starts to grow at once. Later ones hold
    /// about PagesPerBatch pages, by the pages per document of the batch before: large batches
    /// cost less per document, batches of many pages much memory.
    static constexpr int FirstBatch = 8;
    static constexpr int MinBatch = 2;
    static constexpr int MaxBatch = 32;
    static constexpr int PagesPerBatch = 100;

    /// Pages of the documents are `pitch` pixels apart.
    PagingRun(Book& book, PageTable& table, int pitch, const QList<FrameMeasurer*>& measurers,
              MeasureAlone alone, QStringList urls, QObject* parent = nullptr);
    ~PagingRun() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    int measured() const { return m_next; }
    int total() const { return int(m_urls.size()); }
    /// True when `url` is measured, or is not one of the run's documents. Escapes and ASCII
    /// letter case do not matter; a fragment is ignored.
    bool hasMeasured(const QString& url) const;

signals:
    /// Rows were appended to the page table.
    void grown();
    /// Every document is measured; the table is complete.
    void finished();
    /// Measuring failed; the run has stopped and the rows appended so far stay.
    void failed(const QString& message);
    /// `measurer` has measured its last batch and no document is left to hand to it: the run
    /// does not use it again, and its page may go.
    void measurerDone(FrameMeasurer* measurer);

private:
    /// A batch handed to a measurer, from document `first` on.
    struct Batch {
        QStringList urls;
        QVector<DocumentMeasure> measures;
        bool measured = false;
        /// A page laid out at a size of its own, known without measuring.
        bool fixed = false;
        /// How many of its documents are appended to the table, and the table's pages before.
        int appended = 0;
        int pagesBefore = 0;
        /// The documents (by index in the batch) measured alone since the batch could not.
        QSet<int> measuredAlone;
    };

    /// Hands the next documents to every measurer that is idle.
    void dispatch();
    /// Tells of each idle measurer that the run is done with it, once nothing is left to hand
    /// out: the documents still measured elsewhere may take a while (one long document).
    void letIdleMeasurersGo();
    /// Takes the document at `index`, laid out at a size of its own, as the one page it is.
    void takeFixedPage(int index);
    void batchMeasured(FrameMeasurer* measurer, int first, const QVector<DocumentMeasure>& m);
    /// Appends the measured batches that come next in reading order.
    void appendInOrder();
    /// Appends the documents of `batch` not appended yet, up to one that must be measured alone
    /// first; false when the run ended.
    bool appendMeasured(Batch& batch);
    /// Measures document `i` of `batch` alone; the appends go on with its answer.
    void measureAlone(Batch& batch, int i);
    /// Appends the rows of one document; false when the run ended.
    bool appendDocument(const QString& url, const DocumentMeasure& m);
    bool bookReplaced() const;
    static int nextBatchSize(int documents, int pages);

    Book& m_book;
    PageTable& m_table;
    int m_pitch = 0;
    QList<QPointer<FrameMeasurer>> m_idle;
    QList<QPointer<FrameMeasurer>> m_measurers;
    MeasureAlone m_alone;
    QStringList m_urls;
    /// Whether each document is one page laid out at a size of its own.
    std::vector<bool> m_fixed;
    /// The index of each document in m_urls, by documentKey().
    QHash<QString, int> m_index;
    std::map<int, Batch> m_batches;
    quint64 m_generation = 0;
    int m_next = 0;       ///< documents appended
    int m_dispatched = 0; ///< documents handed to measurers
    int m_batchSize = FirstBatch;
    bool m_running = false;
    /// The first document of the batch being appended.
    int m_batchStart = 0;
    bool m_measuringAlone = false;
};
