#include "viewer/TextPlacer.h"

#include "book/PageTable.h"
#include "viewer/FrameMeasurer.h"

namespace {

/// `places` for `count` pages. A layout gives a document the pages the count gave it, but the
/// engine's layout of some documents differs by a page from one time to the next: the pages
/// it has in common with the count keep their places, the others take the last one.
std::vector<int> fitted(std::vector<int> places, int count) {
    places.resize(size_t(count), places.back());
    return places;
}

} // namespace

TextPlacer::TextPlacer(PageTable& table, QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), m_table(table), m_profile(profile) {
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(5000);
    connect(&m_releaseTimer, &QTimer::timeout, this, &TextPlacer::release);
}

TextPlacer::~TextPlacer() = default;

void TextPlacer::setGeometry(QSize viewSize, const PageGeometry& geometry) {
    clear();
    m_measurer.reset();
    m_viewSize = viewSize;
    m_geometry = geometry;
}

void TextPlacer::clear() {
    m_queue.clear();
    m_batch.clear();
    if (m_measurer)
        m_measurer->cancel();
}

void TextPlacer::request(const QStringList& urls) {
    for (const QString& url : urls) {
        if (!m_queue.contains(url) && !m_batch.contains(url))
            m_queue << url;
    }
    next();
}

void TextPlacer::next() {
    if (!m_batch.isEmpty())
        return;
    while (!m_queue.isEmpty() && m_batch.size() < BatchSize) {
        const QString url = m_queue.takeFirst();
        if (m_table.firstPageOf(url) > 0 && !m_table.hasTextPlaces(url))
            m_batch << url;
    }
    if (m_batch.isEmpty()) {
        m_releaseTimer.start();
        return;
    }
    m_releaseTimer.stop();
    if (!m_measurer) {
        m_measurer = std::make_unique<FrameMeasurer>(m_profile);
        m_measurer->setTextPlaces(true);
    }
    m_measurer->setFrameSize(m_viewSize, m_geometry);
    m_batchRevision = m_table.revision();
    m_measurer->measure(m_batch, [this](const QVector<DocumentMeasure>& measures) {
        const QStringList batch = std::exchange(m_batch, {});
        // A table counted again meanwhile is not the one these pages were laid out for.
        if (m_table.revision() == m_batchRevision) {
            for (int i = 0; i < batch.size() && i < measures.size(); ++i) {
                if (measures[i].hasDocument && !measures[i].textPlaces.empty())
                    m_table.setTextPlaces(
                        batch[i], fitted(measures[i].textPlaces, m_table.pageCountOf(batch[i])));
            }
        }
        emit batchDone();
        next();
    });
}

void TextPlacer::release() {
    // The page keeps a process of the engine: reading needs none.
    if (!isBusy())
        m_measurer.reset();
}
