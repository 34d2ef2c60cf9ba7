#include "viewer/PagingRun.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/Paginator.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <exception>

PagingRun::PagingRun(Book& book, PageTable& table, int pitch,
                     const QList<FrameMeasurer*>& measurers, MeasureAlone alone, QStringList urls,
                     QObject* parent)
    : QObject(parent), FBook(book), FTable(table), FPitch(pitch), FAlone(std::move(alone)),
      FUrls(std::move(urls)), FGeneration(book.FGeneration) {
    for (FrameMeasurer* measurer : measurers)
        FMeasurers << measurer;
    for (int i = int(FUrls.size()) - 1; i >= 0; --i)
        FIndex.insert(DocumentKey(FUrls.at(i)), i);
    for (const QString& url : std::as_const(FUrls))
        FFixed.push_back(book.FRendition.of(url).fixedLayout);
}

bool PagingRun::hasMeasured(const QString& url) const {
    const auto found = FIndex.constFind(DocumentKey(url));
    return found == FIndex.constEnd() || *found < FNext;
}

PagingRun::~PagingRun() {
    stop();
}

void PagingRun::start() {
    FRunning = true;
    FIdle = FMeasurers;
    dispatch();
}

void PagingRun::stop() {
    if (FRunning) {
        for (const QPointer<FrameMeasurer>& measurer : std::as_const(FMeasurers)) {
            if (measurer)
                measurer->cancel();
        }
    }
    FRunning = false;
}

int PagingRun::nextBatchSize(int documents, int pages) {
    // A batch's memory grows with the pages it lays out: long documents go fewer at a time.
    const int perDocument = std::max(1, pages / std::max(1, documents));
    return std::clamp(PagesPerBatch / perDocument, MinBatch, MaxBatch);
}

bool PagingRun::bookReplaced() const {
    return FBook.FGeneration != FGeneration;
}

void PagingRun::dispatch() {
    bool tookFixed = false;
    while (FRunning && FDispatched < FUrls.size()) {
        if (FFixed[size_t(FDispatched)]) {
            takeFixedPage(FDispatched++);
            tookFixed = true;
            continue;
        }
        if (FIdle.isEmpty())
            break;
        const QPointer<FrameMeasurer> measurer = FIdle.takeFirst();
        if (!measurer)
            continue;
        const int first = FDispatched;
        // A batch holds documents that flow into pages, up to the next fixed-size page.
        int end = first;
        while (end < FUrls.size() && end - first < FBatchSize && !FFixed[size_t(end)])
            ++end;
        Batch& batch = FBatches[first];
        batch.urls = FUrls.mid(first, end - first);
        FDispatched = end;
        FrameMeasurer* m = measurer.data();
        m->measure(batch.urls, [this, m, first](const QVector<DocumentMeasure>& measures) {
            batchMeasured(m, first, measures);
        });
    }
    if (tookFixed) {
        QPointer<PagingRun> self(this);
        appendInOrder();
        if (!self)
            return;
    }
    if (FRunning && !FAppending && FNext >= FUrls.size()) {
        FRunning = false;
        emit finished();
    }
}

void PagingRun::takeFixedPage(int index) {
    Batch& batch = FBatches[index];
    batch.urls = QStringList{FUrls.at(index)};
    batch.measures = {FixedLayoutMeasure()};
    batch.measured = true;
    batch.fixed = true;
}

void PagingRun::batchMeasured(FrameMeasurer* measurer, int first,
                              const QVector<DocumentMeasure>& measures) {
    const auto found = FBatches.find(first);
    if (!FRunning || found == FBatches.end())
        return;
    found->second.measures = measures;
    found->second.measured = true;
    FIdle << measurer;
    QPointer<PagingRun> self(this);
    appendInOrder();
    if (self && FRunning)
        dispatch();
}

void PagingRun::appendInOrder() {
    // Measuring alone processes events, in which the next batch may arrive: one append at a
    // time, in order.
    if (FAppending)
        return;
    const QScopedValueRollback appending(FAppending, true);
    QPointer<PagingRun> self(this);
    for (auto next = FBatches.find(FNext); next != FBatches.end() && next->second.measured;
         next = FBatches.find(FNext)) {
        const Batch batch = std::move(next->second);
        FBatches.erase(next);
        const int pagesBefore = FTable.count();
        if (!append(batch) || !self)
            return;
        if (!batch.fixed)
            FBatchSize = nextBatchSize(int(batch.urls.size()), FTable.count() - pagesBefore);
        emit grown();
        if (!self || !FRunning)
            return;
    }
}

bool PagingRun::append(const Batch& batch) {
    QPointer<PagingRun> self(this);
    for (int i = 0; i < batch.urls.size(); ++i) {
        DocumentMeasure m = i < batch.measures.size() ? batch.measures.at(i) : DocumentMeasure();
        if (!m.hasDocument && FAlone) {
            m = FAlone(batch.urls.at(i));
            // Measuring alone processes events: the run may have been stopped meanwhile.
            if (!self || !FRunning)
                return false;
        }
        if (bookReplaced()) {
            stop();
            return false;
        }
        try {
            AppendMeasuredDocument(FTable, batch.urls.at(i), m, FPitch);
        } catch (const std::exception& e) {
            stop();
            emit failed(QString::fromUtf8(e.what()));
            return false;
        }
        ++FNext;
    }
    return true;
}
