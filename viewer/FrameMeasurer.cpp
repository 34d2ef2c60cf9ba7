#include "viewer/FrameMeasurer.h"

#include "viewer/DocumentScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

// Frame states the poll reports.
constexpr int Loading = 0;
constexpr int Loaded = 1;
constexpr int Failed = -1;

QString jsArray(const QStringList& strings) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

// Empties the host document down to a bare root element without style sheets and puts one
// frame per URL in it, each exactly one view in size.
QString placeFramesScript(const QStringList& urls, QSize size) {
    return u"(function (urls, width, height) {"
           "  const ns = 'http://www.w3.org/1999/xhtml';"
           "  const root = document.createElementNS(ns, 'html');"
           "  for (const node of Array.from(document.childNodes))"
           "    if (node !== document.documentElement && node.nodeType !== 10)"
           "      document.removeChild(node);"
           "  document.replaceChild(root, document.documentElement);"
           "  root.setAttribute('style', 'margin:0;padding:0;border:0;overflow:hidden');"
           "  for (const url of urls) {"
           "    const frame = document.createElementNS(ns, 'iframe');"
           "    frame.setAttribute('style', 'display:block;margin:0;padding:0;border:0;'"
           "      + 'width:' + width + 'px;height:' + height + 'px');"
           "    frame.setAttribute('src', url);"
           "    root.appendChild(frame);"
           "  }"
           "  return urls.length;"
           "})(%1, %2, %3)"_qs.arg(jsArray(urls))
               .arg(size.width())
               .arg(size.height());
}

// The state of each frame: loaded once its own document has fired its load event, failed
// when the frame shows something that is not the book's (an error page).
QString pollScript() {
    return u"Array.from(document.getElementsByTagName('iframe')).map(function (frame) {"
           "  let doc = null;"
           "  try { doc = frame.contentDocument; } catch (e) {}"
           "  if (!doc) return -1;"
           "  if (doc.URL === 'about:blank' || doc.readyState !== 'complete') return 0;"
           "  return 1;"
           "})"_qs;
}

// Presents each frame's document as the view would and measures it; null for a frame that
// has no document of its own.
QString measureFramesScript() {
    return u"(function (present, measure) {"
           "  return Array.from(document.getElementsByTagName('iframe')).map(function (frame) {"
           "    let doc = null;"
           "    try { doc = frame.contentDocument; } catch (e) {}"
           "    if (!doc || doc.URL === 'about:blank' || doc.readyState !== 'complete') return "
           "null;"
           // Only a drawing goes without a body; anything else is an empty or failed load,
           // which the view shows its own way.
           "    const root = doc.documentElement;"
           "    if (!doc.body && (!root || root.namespaceURI !== 'http://www.w3.org/2000/svg'))"
           "      return null;"
           "    const win = frame.contentWindow;"
           "    present(doc, win);"
           "    return measure(doc, win);"
           "  });"
           "})(%1, %2)"_qs.arg(DocumentScripts::present(), DocumentScripts::measure());
}

} // namespace

FrameMeasurer::FrameMeasurer(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), FPage(new QWebEnginePage(profile, this)) {
    QWebEngineSettings* settings = FPage->settings();
    // The book's own scripts never run here either; ours run in their own world.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // Documents that do not name their character set are read as UTF-8, as in the view.
    settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    connect(FPage, &QWebEnginePage::loadFinished, this, &FrameMeasurer::hostLoaded);
    FPollTimer.setSingleShot(true);
    FPollTimer.setInterval(4);
    connect(&FPollTimer, &QTimer::timeout, this, &FrameMeasurer::poll);
    FTimeout.setSingleShot(true);
    FTimeout.setInterval(BatchTimeoutMs);
    connect(&FTimeout, &QTimer::timeout, this, &FrameMeasurer::measureFrames);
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
    FTimeout.start();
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
    const bool settled = list.size() == FUrls.size() &&
                         std::all_of(list.begin(), list.end(),
                                     [](const QVariant& s) { return s.toInt() != Loading; });
    if (settled)
        measureFrames();
    else
        FPollTimer.start();
}

void FrameMeasurer::measureFrames() {
    FPollTimer.stop();
    FTimeout.stop();
    run(measureFramesScript(), [this](const QVariant& values) {
        const QVariantList list = values.toList();
        QVector<DocumentMeasure> measures(FUrls.size());
        for (int i = 0; i < measures.size() && i < list.size(); ++i) {
            const QVariantList pair = list.at(i).toList();
            if (pair.size() != 2)
                continue;
            measures[i].hasDocument = true;
            measures[i].viewHeight = pair.at(0).toInt();
            measures[i].contentHeight = pair.at(1).toInt();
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
