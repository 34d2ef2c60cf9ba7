#include "viewer/PagingRun.h"

#include "book/Book.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/Paginator.h"

#include <QUrl>
#include <algorithm>
#include <exception>

PagingRun::PagingRun(Book& book, FrameMeasurer& measurer, MeasureAlone alone, QStringList urls,
                     QObject* parent)
    : QObject(parent), FBook(book), FMeasurer(&measurer), FAlone(std::move(alone)),
      FUrls(std::move(urls)), FGeneration(book.FGeneration) {
    for (int i = int(FUrls.size()) - 1; i >= 0; --i)
        FIndex.insert(DocumentKey(FUrls.at(i)), i);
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
    nextBatch();
}

void PagingRun::stop() {
    if (FRunning && FMeasurer)
        FMeasurer->cancel();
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

void PagingRun::nextBatch() {
    if (!FRunning || !FMeasurer)
        return;
    if (bookReplaced()) {
        stop();
        return;
    }
    if (FNext >= FUrls.size()) {
        FRunning = false;
        emit finished();
        return;
    }
    const QStringList batch = FUrls.mid(FNext, FBatchSize);
    FMeasurer->measure(batch, [this, batch](const QVector<DocumentMeasure>& measures) {
        batchMeasured(batch, measures);
    });
}

void PagingRun::batchMeasured(const QStringList& batch, const QVector<DocumentMeasure>& measures) {
    QPointer<PagingRun> self(this);
    const int32_t pagesBefore = FBook.FPageCount;
    for (int i = 0; i < batch.size(); ++i) {
        DocumentMeasure m = i < measures.size() ? measures.at(i) : DocumentMeasure();
        if (!m.hasDocument && FAlone) {
            m = FAlone(batch.at(i));
            // Measuring alone processes events: the run may have been stopped meanwhile.
            if (!self || !FRunning)
                return;
        }
        if (bookReplaced()) {
            stop();
            return;
        }
        try {
            AppendMeasuredDocument(FBook, batch.at(i), m);
        } catch (const std::exception& e) {
            stop();
            emit failed(QString::fromUtf8(e.what()));
            return;
        }
        ++FNext;
    }
    FBatchSize = nextBatchSize(int(batch.size()), FBook.FPageCount - pagesBefore);
    emit grown();
    if (self && FRunning)
        nextBatch();
}
