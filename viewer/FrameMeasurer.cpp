#include "viewer/FrameMeasurer.h"

#include "viewer/LayoutScripts.h"
#include "viewer/MathSupport.h"
#include "viewer/Paginator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

/// The page documents are measured in: it goes nowhere but to the book's documents, whatever
/// a document asks for (a refresh, a link followed by markup).
class MeasuringPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return url.scheme() == u"epub"_qs || url.scheme() == u"about"_qs;
    }
};

// Frame states the poll reports.
constexpr int Loading = 0;
constexpr int Drawing = 2;

QString jsArray(const QStringList& strings) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

QString placeFramesScript(const QStringList& urls, QSize size) {
    return QStringLiteral("window.pagolinFrames.place(%1, %2, %3)")
        .arg(jsArray(urls))
        .arg(size.width())
        .arg(size.height());
}

QString pollScript() {
    return QStringLiteral("window.pagolinFrames.poll(%1)").arg(FrameMeasurer::BuildTimeoutMs);
}

QString measureFramesScript(const PageGeometry& geometry, bool withPlaces) {
    return QStringLiteral("window.pagolinFrames.measure(%1, %2)")
        .arg(geometry.toScript(), withPlaces ? u"true"_qs : u"false"_qs);
}

} // namespace

FrameMeasurer::FrameMeasurer(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), m_page(new MeasuringPage(profile, this)) {
    QWebEngineSettings* settings = m_page->settings();
    // The book's own scripts never run here either; ours run in their own world.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Documents that do not name their character set are read as UTF-8, as in the view.
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    LayoutScripts::installFrames(m_page->scripts());
    MathSupport::install(m_page->scripts(), true);
    connect(m_page, &QWebEnginePage::loadFinished, this, &FrameMeasurer::hostLoaded);
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(4);
    connect(&m_pollTimer, &QTimer::timeout, this, &FrameMeasurer::poll);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(BatchTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &FrameMeasurer::timedOut);
}

FrameMeasurer::~FrameMeasurer() {
    m_page->disconnect(this);
}

void FrameMeasurer::measure(const QStringList& urls, Done done) {
    cancel();
    m_urls = urls;
    m_done = std::move(done);
    if (m_urls.isEmpty()) {
        finish({});
        return;
    }
    m_drawing = false;
    m_extensions = 0;
    m_timeout.start(BatchTimeoutMs);
    if (m_hostReady)
        placeFrames();
    else if (!m_hostLoading)
        loadHost(m_urls.first());
}

void FrameMeasurer::cancel() {
    ++m_batch;
    m_done = nullptr;
    m_pollTimer.stop();
    m_timeout.stop();
}

void FrameMeasurer::loadHost(const QString& url) {
    // Any document of the book serves as the host: it gives the frames the book's origin and is
    // emptied before they are placed.
    m_hostLoading = true;
    m_page->load(QUrl(url));
}

void FrameMeasurer::hostLoaded(bool ok) {
    if (!m_hostLoading)
        return;
    m_hostLoading = false;
    m_hostReady = ok;
    if (!m_done)
        return;
    if (ok)
        placeFrames();
    else
        finish(QVector<DocumentMeasure>(m_urls.size()));
}

void FrameMeasurer::placeFrames() {
    run(placeFramesScript(m_urls, m_frameSize), [this](const QVariant& placed) {
        if (placed.toInt() != m_urls.size()) {
            // The host is not what it was (the page was reloaded or crashed): start again.
            m_hostReady = false;
            loadHost(m_urls.first());
            return;
        }
        m_pollTimer.start();
    });
}

void FrameMeasurer::poll() {
    run(pollScript(), [this](const QVariant& states) { polled(states); });
}

void FrameMeasurer::polled(const QVariant& states) {
    const QVariantList list = states.toList();
    const auto waiting = [](const QVariant& s) {
        return s.toInt() == Loading || s.toInt() == Drawing;
    };
    const bool settled =
        list.size() == m_urls.size() && std::none_of(list.begin(), list.end(), waiting);
    m_drawing = std::any_of(list.begin(), list.end(),
                            [](const QVariant& s) { return s.toInt() == Drawing; });
    if (settled)
        measureFrames();
    else
        m_pollTimer.start();
}

void FrameMeasurer::timedOut() {
    // Drawing mathematics takes its time: a batch whose frames are still drawing gets another
    // while, as many times at most as it has documents.
    if (m_drawing && m_extensions < m_urls.size()) {
        ++m_extensions;
        m_timeout.start(MathDrawLimitMs);
        return;
    }
    measureFrames();
}

void FrameMeasurer::measureFrames() {
    m_pollTimer.stop();
    m_timeout.stop();
    run(measureFramesScript(m_geometry, m_withPlaces), [this](const QVariant& values) {
        const QVariantList list = values.toList();
        QVector<DocumentMeasure> measures(m_urls.size());
        for (int i = 0; i < measures.size() && i < list.size(); ++i) {
            // Each document gives its page count and, when asked for, the places of its pages'
            // text.
            const QVariantList measured = list.at(i).toList();
            bool ok = false;
            const int pages = measured.value(0).toInt(&ok);
            if (!ok || measured.size() != 2)
                continue;
            measures[i].hasDocument = true;
            measures[i].pageCount = pages;
            measures[i].textPlaces = textPlacesFromScript(measured.at(1).toList(), pages);
        }
        finish(measures);
    });
}

void FrameMeasurer::finish(const QVector<DocumentMeasure>& measures) {
    Done done = std::move(m_done);
    cancel();
    if (!done)
        return;
    // Reported from an event of its own, never from inside the engine's callback: the receiver
    // may wait for other pages, which the engine cannot serve from within its callback.
    const quint64 batch = m_batch;
    QTimer::singleShot(0, this, [this, batch, done = std::move(done), measures] {
        if (batch == m_batch)
            done(measures);
    });
}

void FrameMeasurer::run(const QString& script, std::function<void(const QVariant&)> then) {
    const quint64 batch = m_batch;
    QPointer<FrameMeasurer> self(this);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [self, batch, then](const QVariant& value) {
                              if (self && self->m_batch == batch && self->m_done)
                                  then(value);
                          });
}
