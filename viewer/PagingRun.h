#pragma once

#include "viewer/DocumentMeasure.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

class Book;
class FrameMeasurer;

/// Measures the documents of the open book in the background, a batch at a time, and appends
/// their rows to the book's page table in reading order, so the table grows while the reader
/// reads. Documents the batch could not measure are measured alone, the one-by-one way.
///
/// The run stops by itself when another book is opened; stop() ends it at once. Nothing of it
/// runs after it has stopped.
class PagingRun : public QObject {
    Q_OBJECT
public:
    /// Measures one document the one-by-one way; events are processed meanwhile.
    using MeasureAlone = std::function<DocumentMeasure(const QString& url)>;

    /// The first batch is small, so that the count starts to grow at once. Later ones hold
    /// about PagesPerBatch pages, by the pages per document of the batch before: large batches
    /// cost less per document, batches of many pages much memory.
    static constexpr int FirstBatch = 8;
    static constexpr int MinBatch = 4;
    static constexpr int MaxBatch = 32;
    static constexpr int PagesPerBatch = 300;

    PagingRun(Book& book, FrameMeasurer& measurer, MeasureAlone alone, QStringList urls,
              QObject* parent = nullptr);
    ~PagingRun() override;

    void start();
    void stop();
    bool isRunning() const { return FRunning; }
    int measured() const { return FNext; }
    int total() const { return int(FUrls.size()); }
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

private:
    void nextBatch();
    void batchMeasured(const QStringList& batch, const QVector<DocumentMeasure>& measures);
    bool bookReplaced() const;
    static int nextBatchSize(int documents, int pages);

    Book& FBook;
    QPointer<FrameMeasurer> FMeasurer;
    MeasureAlone FAlone;
    QStringList FUrls;
    /// The index of each document in FUrls, by DocumentKey().
    QHash<QString, int> FIndex;
    quint64 FGeneration = 0;
    int FNext = 0;
    int FBatchSize = FirstBatch;
    bool FRunning = false;
};
