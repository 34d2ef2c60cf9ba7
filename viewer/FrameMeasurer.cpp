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
    : QObject(parent), FPage(new MeasuringPage(profile, this)) {
    QWebEngineSettings* settings = FPage->settings();
    // The book's own scripts never run here either; ours run in their own world.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Documents that do not name their character set are read as UTF-8, as in the view.
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    LayoutScripts::installFrames(FPage->scripts());
    MathSupport::install(FPage->scripts(), true);
    connect(FPage, &QWebEnginePage::loadFinished, this, &FrameMeasurer::hostLoaded);
    FPollTimer.setSingleShot(true);
    FPollTimer.setInterval(4);
    connect(&FPollTimer, &QTimer::timeout, this, &FrameMeasurer::poll);
    FTimeout.setSingleShot(true);
    FTimeout.setInterval(BatchTimeoutMs);
    connect(&FTimeout, &QTimer::timeout, this, &FrameMeasurer::timedOut);
}

FrameMeasurer::~FrameMeasurer() {
    FPage->disconnect(this);
}

void FrameMeasurer::measure(const QStringList& urls, Done done) {
    cancel();
    FUrls = urls;
    FDone = std::move(done);
    if (FUrls.isEmpty()) {
        finish({});
        return;
    }
    FDrawing = false;
    FExtensions = 0;
    FTimeout.start(BatchTimeoutMs);
    if (FHostReady)
        placeFrames();
    else if (!FHostLoading)
        loadHost(FUrls.first());
}

void FrameMeasurer::cancel() {
    ++FBatch;
    FDone = nullptr;
    FPollTimer.stop();
    FTimeout.stop();
}

void FrameMeasurer::loadHost(const QString& url) {
    // Any document of the book serves as the host: it gives the frames the book's origin and is
    // emptied before they are placed.
    FHostLoading = true;
    FPage->load(QUrl(url));
}

void FrameMeasurer::hostLoaded(bool ok) {
    if (!FHostLoading)
        return;
    FHostLoading = false;
    FHostReady = ok;
    if (!FDone)
        return;
    if (ok)
        placeFrames();
    else
        finish(QVector<DocumentMeasure>(FUrls.size()));
}

void FrameMeasurer::placeFrames() {
    run(placeFramesScript(FUrls, FFrameSize), [this](const QVariant& placed) {
        if (placed.toInt() != FUrls.size()) {
            // The host is not what it was (the page was reloaded or crashed): start again.
            FHostReady = false;
            loadHost(FUrls.first());
            return;
        }
        FPollTimer.start();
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
        list.size() == FUrls.size() && std::none_of(list.begin(), list.end(), waiting);
    FDrawing = std::any_of(list.begin(), list.end(),
                           [](const QVariant& s) { return s.toInt() == Drawing; });
    if (settled)
        measureFrames();
    else
        FPollTimer.start();
}

void FrameMeasurer::timedOut() {
    // Drawing mathematics takes its time: a batch whose frames are still drawing gets another
    // while, as many times at most as it has documents.
    if (FDrawing && FExtensions < FUrls.size()) {
        ++FExtensions;
        FTimeout.start(MathDrawLimitMs);
        return;
    }
    measureFrames();
}

void FrameMeasurer::measureFrames() {
    FPollTimer.stop();
    FTimeout.stop();
    run(measureFramesScript(FGeometry, FWithPlaces), [this](const QVariant& values) {
        const QVariantList list = values.toList();
        QVector<DocumentMeasure> measures(FUrls.size());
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
            measures[i].textPlaces = TextPlacesFromScript(measured.at(1).toList(), pages);
        }
        finish(measures);
    });
}

void FrameMeasurer::finish(const QVector<DocumentMeasure>& measures) {
    Done done = std::move(FDone);
    cancel();
    if (!done)
        return;
    // Reported from an event of its own, never from inside the engine's callback: the receiver
    // may wait for other pages, which the engine cannot serve from within its callback.
    const quint64 batch = FBatch;
    QTimer::singleShot(0, this, [this, batch, done = std::move(done), measures] {
        if (batch == FBatch)
            done(measures);
    });
}

void FrameMeasurer::run(const QString& script, std::function<void(const QVariant&)> then) {
    const quint64 batch = FBatch;
    QPointer<FrameMeasurer> self(this);
    FPage->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [self, batch, then](const QVariant& value) {
                             if (self && self->FBatch == batch && self->FDone)
                                 then(value);
                         });
}
