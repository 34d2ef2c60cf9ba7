/*
 * Measures a book's documents in the background and appends their rows to the page table in
 * reading order. dispatch() hands runs of URLs to idle measurers and takes fixed-layout documents
 * as ready one-page batches; each batch is keyed in m_batches by its first document index.
 * appendInOrder() appends only the batch at m_batchStart, so answers that arrive out of order wait
 * their turn. A document without a measure pauses appending until it has been measured alone.
 * start() must come first; stop(), a replaced book or a failed append ends the run, and later
 * answers are ignored.
 */
#include "viewer/PagingRun.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/Paginator.h"

#include <algorithm>
#include <exception>
#include <utility>

PagingRun::PagingRun(Book& book, PageTable& table, int pitch,
                     const QList<FrameMeasurer*>& measurers, MeasureAlone alone, QStringList urls,
                     QObject* parent)
    : QObject(parent), m_book(book), m_table(table), m_pitch(pitch), m_alone(std::move(alone)),
      m_urls(std::move(urls)), m_generation(book.generation()) {
    for (FrameMeasurer* measurer : measurers)
        m_measurers << measurer;
    // Filled from the end so that, for URLs sharing a documentKey, the lowest index is inserted
    // last and wins.
    for (int i = int(m_urls.size()) - 1; i >= 0; --i)
        m_index.insert(documentKey(m_urls.at(i)), i);
    for (const QString& url : std::as_const(m_urls))
        m_fixed.push_back(book.rendition().of(url).fixedLayout);
}

bool PagingRun::hasMeasured(const QString& url) const {
    const auto found = m_index.constFind(documentKey(url));
    // A URL outside the run counts as measured; otherwise the document must already be appended,
    // with an index below m_next.
    return found == m_index.constEnd() || *found < m_next;
}

PagingRun::~PagingRun() {
    stop();
}

void PagingRun::start() {
    m_running = true;
    m_idle = m_measurers;
    dispatch();
}

void PagingRun::stop() {
    // Only a running run cancels its measurers; those already let go have left m_measurers and are
    // not cancelled.
    if (m_running) {
        for (const QPointer<FrameMeasurer>& measurer : std::as_const(m_measurers)) {
            if (measurer)
                measurer->cancel();
        }
    }
    m_running = false;
}

int PagingRun::nextBatchSize(int documents, int pages) {
    // A batch's memory grows with the pages it lays out: long documents go fewer at a time.
    const int perDocument = std::max(1, pages / std::max(1, documents));
    // Example: 8 documents that gave 80 pages make 10 per document, so the next batch holds 10; 4
    // documents of 400 pages give 1, raised to MinBatch; one-page documents give 100, cut to
    // MaxBatch.
    return std::clamp(PagesPerBatch / perDocument, MinBatch, MaxBatch);
}

bool PagingRun::bookReplaced() const {
    return m_book.generation() != m_generation;
}

void PagingRun::dispatch() {
    bool tookFixed = false;
    while (m_running && m_dispatched < m_urls.size()) {
        // Fixed-layout documents need no measurer, so they are taken even when none is idle.
        if (m_fixed[size_t(m_dispatched)]) {
            takeFixedPage(m_dispatched++);
            tookFixed = true;
            continue;
        }
        if (m_idle.isEmpty())
            break;
        const QPointer<FrameMeasurer> measurer = m_idle.takeFirst();
        // A measurer deleted meanwhile leaves the idle list without getting a batch.
        if (!measurer)
            continue;
        const int first = m_dispatched;
        // A batch holds documents that flow into pages, up to the next fixed-size page.
        int end = first;
        // Example: with a batch size of 8 and a fixed document at index 5, a batch from index 2
        // holds indices 2 to 4.
        while (end < m_urls.size() && end - first < m_batchSize && !m_fixed[size_t(end)])
            ++end;
        Batch& batch = m_batches[first];
        batch.urls = m_urls.mid(first, end - first);
        m_dispatched = end;
        FrameMeasurer* m = measurer.data();
        m->measure(batch.urls, [this, m, first](const QVector<DocumentMeasure>& measures) {
            batchMeasured(m, first, measures);
        });
    }
    // Once everything is handed out, an idle measurer can get no more work, so it is released now.
    if (m_running && m_dispatched >= m_urls.size())
        letIdleMeasurersGo();
    if (tookFixed) {
        // appendInOrder() emits grown(), whose receiver may delete this run.
        QPointer<PagingRun> self(this);
        appendInOrder();
        if (!self)
            return;
    }
    // finished() waits while a document is measured alone; that answer calls dispatch() again.
    if (m_running && !m_measuringAlone && m_next >= m_urls.size()) {
        m_running = false;
        emit finished();
    }
}

void PagingRun::letIdleMeasurersGo() {
    const QList<QPointer<FrameMeasurer>> idle = std::exchange(m_idle, {});
    for (const QPointer<FrameMeasurer>& measurer : idle) {
        m_measurers.removeAll(measurer);
        if (measurer)
            emit measurerDone(measurer.data());
    }
}

void PagingRun::takeFixedPage(int index) {
    Batch& batch = m_batches[index];
    batch.urls = QStringList{m_urls.at(index)};
    batch.measures = {fixedLayoutMeasure()};
    batch.measured = true;
    batch.fixed = true;
}

void PagingRun::batchMeasured(FrameMeasurer* measurer, int first,
                              const QVector<DocumentMeasure>& measures) {
    const auto found = m_batches.find(first);
    // Answers after stop() or for an erased batch are dropped, and their measurer is not made idle
    // again.
    if (!m_running || found == m_batches.end())
        return;
    found->second.measures = measures;
    found->second.measured = true;
    m_idle << measurer;
    QPointer<PagingRun> self(this);
    appendInOrder();
    if (self && m_running)
        dispatch();
}

void PagingRun::appendInOrder() {
    // A document measured alone answers later: the appends go on from it then, in order.
    if (m_measuringAlone)
        return;
    QPointer<PagingRun> self(this);
    for (auto next = m_batches.find(m_batchStart);
         m_running && next != m_batches.end() && next->second.measured;
         next = m_batches.find(m_batchStart)) {
        Batch& batch = next->second;
        // Recorded only on the first pass, so a batch resumed after an alone measure still counts
        // all its pages.
        if (batch.appended == 0)
            batch.pagesBefore = m_table.count();
        if (!appendMeasured(batch))
            return;
        if (batch.appended < batch.urls.size())
            return; // a document of it is measured alone
        if (!batch.fixed)
            m_batchSize =
                nextBatchSize(int(batch.urls.size()), m_table.count() - batch.pagesBefore);
        m_batches.erase(next);
        // Each appended document advanced m_next, which now equals the key of the following batch.
        m_batchStart = m_next;
        emit grown();
        if (!self)
            return;
    }
}

bool PagingRun::appendMeasured(Batch& batch) {
    while (batch.appended < batch.urls.size()) {
        const int i = batch.appended;
        const DocumentMeasure m =
            i < batch.measures.size() ? batch.measures.at(i) : DocumentMeasure();
        // A document is measured alone at most once; if it still has no document, its measure is
        // appended as it is, so the batch cannot wait forever.
        if (!m.hasDocument && m_alone && !batch.measuredAlone.contains(i)) {
            measureAlone(batch, i);
            return true;
        }
        if (!appendDocument(batch.urls.at(i), m))
            return false;
        ++batch.appended;
    }
    return true;
}

void PagingRun::measureAlone(Batch& batch, int i) {
    m_measuringAlone = true;
    // The answer looks the batch up again by its key, since the run may have erased it meanwhile.
    const int first = m_batchStart;
    QPointer<PagingRun> self(this);
    m_alone(batch.urls.at(i), [self, first, i](const DocumentMeasure& m) {
        if (!self)
            return;
        self->m_measuringAlone = false;
        const auto found = self->m_batches.find(first);
        if (!self->m_running || found == self->m_batches.end())
            return;
        Batch& measured = found->second;
        // A batch answer may hold fewer measures than documents.
        if (i >= measured.measures.size())
            measured.measures.resize(i + 1);
        measured.measures[i] = m;
        measured.measuredAlone.insert(i);
        self->appendInOrder();
        if (self)
            self->dispatch();
    });
}

bool PagingRun::appendDocument(const QString& url, const DocumentMeasure& m) {
    // Another book being open stops the run without emitting failed().
    if (bookReplaced()) {
        stop();
        return false;
    }
    try {
        appendMeasuredDocument(m_table, url, m, m_pitch);
    } catch (const std::exception& e) {
        stop();
        emit failed(QString::fromUtf8(e.what()));
        return false;
    }
    ++m_next;
    return true;
}
