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
#include <utility>

PagingRun::PagingRun(Book& book, PageTable& table, int pitch,
                     const QList<FrameMeasurer*>& measurers, MeasureAlone alone, QStringList urls,
                     QObject* parent)
    : QObject(parent), m_book(book), m_table(table), m_pitch(pitch), m_alone(std::move(alone)),
      m_urls(std::move(urls)), m_generation(book.generation()) {
    for (FrameMeasurer* measurer : measurers)
        m_measurers << measurer;
    for (int i = int(m_urls.size()) - 1; i >= 0; --i)
        m_index.insert(documentKey(m_urls.at(i)), i);
    for (const QString& url : std::as_const(m_urls))
        m_fixed.push_back(book.rendition().of(url).fixedLayout);
}

bool PagingRun::hasMeasured(const QString& url) const {
    const auto found = m_index.constFind(documentKey(url));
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
    return std::clamp(PagesPerBatch / perDocument, MinBatch, MaxBatch);
}

bool PagingRun::bookReplaced() const {
    return m_book.generation() != m_generation;
}

void PagingRun::dispatch() {
    bool tookFixed = false;
    while (m_running && m_dispatched < m_urls.size()) {
        if (m_fixed[size_t(m_dispatched)]) {
            takeFixedPage(m_dispatched++);
            tookFixed = true;
            continue;
        }
        if (m_idle.isEmpty())
            break;
        const QPointer<FrameMeasurer> measurer = m_idle.takeFirst();
        if (!measurer)
            continue;
        const int first = m_dispatched;
        // A batch holds documents that flow into pages, up to the next fixed-size page.
        int end = first;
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
    if (m_running && m_dispatched >= m_urls.size())
        letIdleMeasurersGo();
    if (tookFixed) {
        QPointer<PagingRun> self(this);
        appendInOrder();
        if (!self)
            return;
    }
    if (m_running && !m_appending && m_next >= m_urls.size()) {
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
    // Measuring alone processes events, in which the next batch may arrive: one append at a
    // time, in order.
    if (m_appending)
        return;
    const QScopedValueRollback appending(m_appending, true);
    QPointer<PagingRun> self(this);
    for (auto next = m_batches.find(m_next); next != m_batches.end() && next->second.measured;
         next = m_batches.find(m_next)) {
        const Batch batch = std::move(next->second);
        m_batches.erase(next);
        const int pagesBefore = m_table.count();
        if (!append(batch) || !self)
            return;
        if (!batch.fixed)
            m_batchSize = nextBatchSize(int(batch.urls.size()), m_table.count() - pagesBefore);
        emit grown();
        if (!self || !m_running)
            return;
    }
}

bool PagingRun::append(const Batch& batch) {
    QPointer<PagingRun> self(this);
    for (int i = 0; i < batch.urls.size(); ++i) {
        DocumentMeasure m = i < batch.measures.size() ? batch.measures.at(i) : DocumentMeasure();
        if (!m.hasDocument && m_alone) {
            m = m_alone(batch.urls.at(i));
            // Measuring alone processes events: the run may have been stopped meanwhile.
            if (!self || !m_running)
                return false;
        }
        if (bookReplaced()) {
            stop();
            return false;
        }
        try {
            appendMeasuredDocument(m_table, batch.urls.at(i), m, m_pitch);
        } catch (const std::exception& e) {
            stop();
            emit failed(QString::fromUtf8(e.what()));
            return false;
        }
        ++m_next;
    }
    return true;
}
