#include "viewer/PageCounter.h"

#include "book/Book.h"
#include "book/PageTable.h"
#include "book/Pagination.h"
#include "util/Ascii.h"
#include "viewer/DocumentPresenter.h"
#include "viewer/FrameMeasurer.h"
#include "viewer/HtmlView.h"
#include "viewer/MathSupport.h"
#include "viewer/PageCache.h"
#include "viewer/PageNavigator.h"
#include "viewer/Paginator.h"
#include "viewer/PagingRun.h"

#include <QSet>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// Pages that measure in the background, each laid out by a process of its own: more than two
// gain little and cost memory.
constexpr int MaxMeasurers = 2;
// How long the measuring pages of a count that has ended wait for another count.
constexpr int IdleMeasurerMs = 1000;

} // namespace

PageCounter::PageCounter(Book& book, PageTable& table, QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), m_book(book), m_table(table), m_profile(profile) {}

PageCounter::~PageCounter() {
    delete m_run;
    m_run = nullptr;
    // Pages must go before the profile they were made with.
    m_measurers.clear();
    m_alonePaginator.reset();
    delete m_aloneView;
}

PageCache& PageCounter::cache() {
    if (!m_cache)
        m_cache = std::make_unique<PageCache>();
    return *m_cache;
}

void PageCounter::bookOpened() {
    stop();
    if (!m_useCache)
        m_fingerprint.clear();
    else if (!m_book.fileFingerprint().isEmpty())
        m_fingerprint = m_book.fileFingerprint();
    else
        m_fingerprint = PageCache::bookFingerprint(m_book.filePath());
}

QByteArray PageCounter::keyFor(QSize viewSize, const PageGeometry& geometry) const {
    if (!m_useCache)
        return {};
    // Mathematics drawn or left as MathML takes other room.
    return PageCache::keyOf(m_fingerprint, viewSize, geometry.zoom, PagingTextSize,
                            geometry.key() + MathSupport::cacheTag());
}

bool PageCounter::takeCached(const QByteArray& key) {
    if (key.isEmpty())
        return false;
    // Every row is checked against the book's documents: build their set once.
    QSet<QString> documents;
    for (const auto& entry : m_book.entries())
        documents.insert(Ascii::lower(pageUrl(*entry)));
    const auto isDocument = [&documents](const QString& url) {
        return documents.contains(Ascii::lower(url));
    };
    std::optional<std::vector<PageInfo>> pages = cache().load(key, isDocument);
    if (!pages)
        return false;
    m_table.assign(std::move(*pages));
    return true;
}

void PageCounter::remember(const QByteArray& key) {
    if (!key.isEmpty() && m_unfinished.isEmpty())
        cache().save(key, m_table.rows());
}

void PageCounter::start(const QStringList& urls, int countedBefore, const QByteArray& key,
                        QSize viewSize, const PageGeometry& geometry) {
    stop();
    m_runKey = key;
    m_runSize = viewSize;
    m_runGeometry = geometry;
    m_runOffset = countedBefore;
    ++m_runsStarted;
    if (urls.isEmpty()) {
        runFinished();
        return;
    }
    const size_t cores = size_t(std::clamp(QThread::idealThreadCount(), 1, MaxMeasurers));
    while (m_measurers.size() < cores)
        m_measurers.push_back(std::make_unique<FrameMeasurer>(m_profile));
    QList<FrameMeasurer*> measurers;
    for (const auto& measurer : m_measurers) {
        measurer->setFrameSize(viewSize, geometry);
        measurers << measurer.get();
    }
    m_run = new PagingRun(
        m_book, m_table, geometry.pageWidth, measurers,
        [this](const QString& url, std::function<void(const DocumentMeasure&)> done) {
            measureAlone(url, std::move(done));
        },
        urls, this);
    connect(m_run, &PagingRun::grown, this, &PageCounter::grown);
    connect(m_run, &PagingRun::finished, this, &PageCounter::runFinished);
    connect(m_run, &PagingRun::measurerDone, this, &PageCounter::releaseMeasurer);
    connect(m_run, &PagingRun::failed, this, [this](const QString& message) {
        stop();
        emit failed(message);
    });
    m_run->start();
}

void PageCounter::startOneByOne(QSize viewSize, const PageGeometry& geometry) {
    stop();
    m_runKey.clear();
    m_runSize = viewSize;
    m_runGeometry = geometry;
    m_runOffset = 0;
    ++m_runsStarted;
    m_oneByOne = true;
    m_oneByOneMeasured = 0;
    m_oneByOneTotal = int(pagingDocuments(m_book).size());
    prepareAloneView();
    m_alonePaginator->paginateBook(
        m_table,
        [this](int measured, int total) {
            m_oneByOneMeasured = measured;
            m_oneByOneTotal = total;
            emit grown();
        },
        [this](const QStringList& unfinished) {
            for (const QString& url : unfinished)
                noteUnfinished(url);
            m_oneByOne = false;
            releaseMeasurers();
            emit finished();
        });
}

void PageCounter::stop() {
    if (m_oneByOne) {
        // The request of the one-by-one count is dropped, and its answers with it.
        m_aloneNavigator->cancel();
        m_oneByOne = false;
        releaseMeasurers();
    }
    if (m_run) {
        m_run->stop();
        m_run->deleteLater();
        m_run = nullptr;
        releaseMeasurers();
    }
}

bool PageCounter::isCounting() const {
    return m_oneByOne || (m_run && m_run->isRunning());
}

bool PageCounter::hasCounted(const QString& url) const {
    if (m_oneByOne)
        return m_table.firstPageOf(url) > 0;
    return !isCounting() || m_run->hasMeasured(url);
}

int PageCounter::measured() const {
    if (m_oneByOne)
        return m_oneByOneMeasured;
    return m_runOffset + (m_run ? m_run->measured() : 0);
}

int PageCounter::total() const {
    if (m_oneByOne)
        return m_oneByOneTotal;
    return m_runOffset + (m_run ? m_run->total() : 0);
}

void PageCounter::runFinished() {
    // Only a complete run is worth remembering; it was measured for the view of its key.
    remember(m_runKey);
    stop();
    emit finished();
}

void PageCounter::releaseMeasurers() {
    // Each measuring page keeps a process of the engine; reading needs none of them. A count
    // asked for soon after (another book, another size) takes them as they are.
    QTimer::singleShot(IdleMeasurerMs, this, [this, run = m_runsStarted] {
        if (m_runsStarted != run)
            return;
        if (!isCounting())
            dropPages();
    });
}

void PageCounter::dropPages() {
    m_measurers.clear();
    m_alonePaginator.reset();
    delete m_aloneView;
    m_aloneView = nullptr;
    m_alonePresenter = nullptr;
    m_aloneNavigator = nullptr;
}

void PageCounter::releaseMeasurer(FrameMeasurer* measurer) {
    // Its page keeps a process of the engine, which another measurer's long last batch would
    // keep for nothing. Deleted later: the run tells it from within the measurer's report.
    QTimer::singleShot(IdleMeasurerMs, this, [this, measurer, run = m_runsStarted] {
        const auto found = std::find_if(m_measurers.begin(), m_measurers.end(),
                                        [measurer](const auto& m) { return m.get() == measurer; });
        if (m_runsStarted != run || found == m_measurers.end())
            return;
        found->release()->deleteLater();
        m_measurers.erase(found);
    });
}

void PageCounter::prepareAloneView() {
    if (!m_aloneView) {
        m_aloneView = new HtmlView(m_profile);
        m_aloneView->setAttribute(Qt::WA_DontShowOnScreen);
        m_alonePresenter = new DocumentPresenter(m_aloneView, m_aloneView);
        m_aloneNavigator = new PageNavigator(*m_aloneView, *m_alonePresenter, m_aloneView);
        m_alonePaginator =
            std::make_unique<Paginator>(m_book, *m_aloneView, *m_aloneNavigator, *m_alonePresenter);
        m_alonePaginator->setBrowserTextSize(PagingTextSize);
    }
    m_alonePaginator->setLoadLimitMs(m_loadLimitMs, m_loadLimitPerMiBMs);
    m_aloneView->resize(m_runSize);
    m_alonePresenter->setGeometry(m_runGeometry);
    m_aloneView->show();
}

void PageCounter::measureAlone(const QString& url,
                               std::function<void(const DocumentMeasure&)> done) {
    prepareAloneView();
    m_alonePaginator->measureDocument(
        url, [this, url, done = std::move(done)](const DocumentMeasure& m) {
            if (m.unfinished)
                noteUnfinished(url);
            done(m);
        });
}
