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
constexpr int Loaded = 1;
constexpr int Failed = -1;

QString jsArray(const QStringList& strings) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

// Empties the host document down to a bare root element without style sheets and puts one
// empty frame per URL in it, each exactly one view in size, and starts reading each document.
//
// A document is built in its frame from what was read, without a navigation, which is what
// makes many documents cheap: the frame gets the document's own root attributes, head and body,
// its document type (so the same rendering mode), and a base so that its style sheets, pictures
// and fonts are found as they are for the document itself. What cannot be built that way (a
// drawing, a picture, markup that does not parse, a document whose style sheets never arrive)
// is loaded into its frame by its URL instead, which is exact but slower.
const char* const FramesProgram = R"js(
(function (urls, width, height) {
  const ns = 'http://www.w3.org/1999/xhtml';
  let pool = window.pagolinPool;
  if (!pool) {
    const root = document.createElementNS(ns, 'html');
    for (const node of Array.from(document.childNodes))
      if (node !== document.documentElement && node.nodeType !== 10)
        document.removeChild(node);
    document.replaceChild(root, document.documentElement);
    root.setAttribute('style', 'margin:0;padding:0;border:0;overflow:hidden');
    pool = window.pagolinPool = { root: root, frames: [] };
  }
  // Frames are made once and used again for every batch: making a frame costs about as much
  // as loading a document into it.
  function freshFrame() {
    return document.createElementNS(ns, 'iframe');
  }
  for (let i = 0; i < urls.length; ++i) {
    let frame = pool.frames[i];
    let reusable = false;
    try { reusable = frame && !frame.hasAttribute('src') && !!frame.contentDocument; } catch (e) {}
    if (!reusable) {
      const made = freshFrame();
      if (frame) pool.root.replaceChild(made, frame); else pool.root.appendChild(made);
      pool.frames[i] = frame = made;
    }
    frame.setAttribute('style', 'display:block;margin:0;padding:0;border:0;'
      + 'width:' + width + 'px;height:' + height + 'px');
  }
  // Empties a document this measurer built, keeping its document type; false when it is not
  // one of ours any more.
  window.pagolinEmpty = function (doc) {
    const root = doc.documentElement;
    if (!root || !doc.head || !doc.body || root.localName !== 'html') return false;
    for (const node of Array.from(root.childNodes))
      if (node !== doc.head && node !== doc.body) root.removeChild(node);
    for (const a of Array.from(root.attributes)) root.removeAttributeNode(a);
    doc.head.replaceChildren();
    root.replaceChild(doc.createElement('body'), doc.body);
    return true;
  };
  const batch = { items: [], missing: new Map() };
  window.pagolinBatch = batch;
  urls.forEach(function (url, i) {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url, true);
    xhr.responseType = 'document';
    xhr.send();
    batch.items.push({ url: url, href: new URL(url).href, frame: pool.frames[i], xhr: xhr,
                       stage: 'read', since: 0 });
  });
  return urls.length;
})
)js";

// Advances every frame of the batch and tells its state: 1 ready to measure, 0 not yet, -1
// failed.
const char* const PollProgram = R"js(
(function (buildTimeoutMs) {
  const ns = 'http://www.w3.org/1999/xhtml';
  const batch = window.pagolinBatch;
  if (!batch) return null;

  function doctypeOf(source) {
    if (!(source instanceof HTMLDocument)) return '<!DOCTYPE html>';
    const type = source.doctype;
    if (!type) return '';
    let text = '<!DOCTYPE ' + type.name;
    if (type.publicId) text += ' PUBLIC "' + type.publicId + '"';
    if (type.systemId) text += (type.publicId ? '' : ' SYSTEM') + ' "' + type.systemId + '"';
    return text + '>';
  }

  // The frame's document, emptied down to a bare root, head and body. A new document is
  // written only when the document type, and with it the rendering mode, is not the one the
  // frame has: making a document costs more than emptying one.
  function blankDocument(frame, doctype) {
    let doc = null;
    try { doc = frame.contentDocument; } catch (e) {}
    if (!doc) return null;
    if (frame.pagolinDoctype === doctype && window.pagolinEmpty(doc)) return doc;
    doc.open();
    doc.write(doctype + '<html><head></head><body></body></html>');
    doc.close();
    frame.pagolinDoctype = doctype;
    return doc;
  }

  function build(item, source) {
    const top = source && source.documentElement;
    if (!top || top.namespaceURI !== ns || top.localName !== 'html' || !source.body) return false;
    const doc = blankDocument(item.frame, doctypeOf(source));
    if (!doc) return false;
    const base = doc.createElement('base');
    base.setAttribute('href', item.href);
    doc.head.appendChild(base);
    for (const a of Array.from(top.attributes))
      doc.documentElement.setAttributeNS(a.namespaceURI, a.name, a.value);
    if (source.head)
      for (const node of Array.from(source.head.childNodes))
        doc.head.appendChild(doc.adoptNode(node));
    doc.documentElement.replaceChild(doc.adoptNode(source.body), doc.body);
    // Laid out from the start as the view presents it: without scroll bars, which would
    // otherwise narrow the first layout only to be undone.
    doc.documentElement.style.setProperty('overflow', 'hidden');
    doc.body.style.setProperty('overflow-x', 'hidden');
    doc.body.style.setProperty('overflow-y', 'hidden');
    doc.body.style.setProperty('border-style', 'none');
    return true;
  }

  function missing(href) {
    if (!batch.missing.has(href)) {
      let found = false;
      try {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', href, false);
        xhr.send();
        found = xhr.status === 200;
      } catch (e) {}
      batch.missing.set(href, !found);
    }
    return batch.missing.get(href);
  }

  // Style sheets, pictures and fonts change the layout: a built document is ready once each
  // has arrived or is known not to come.
  function loaded(doc) {
    // Fonts are asked for by the layout that uses them.
    if (doc.fonts && doc.fonts.size) void doc.documentElement.offsetHeight;
    for (const link of Array.from(doc.getElementsByTagName('link'))) {
      const rel = (link.getAttribute('rel') || '').toLowerCase().split(/\s+/);
      if (!rel.includes('stylesheet') || rel.includes('alternate') || link.sheet) continue;
      if (!missing(link.href)) return false;
    }
    for (const image of Array.from(doc.images))
      if (!image.complete) return false;
    return !(doc.fonts && doc.fonts.status === 'loading');
  }

  function byUrl(item) {
    item.stage = 'url';
    item.frame.setAttribute('src', item.url);
  }

  function step(item) {
    if (item.stage === 'read') {
      if (item.xhr.readyState !== 4) return 0;
      if (item.xhr.status === 200 && build(item, item.xhr.responseXML)) {
        item.stage = 'built';
        item.built = true;
        item.since = Date.now();
      } else {
        byUrl(item);
      }
      item.xhr = null;
      return 0;
    }
    if (item.stage === 'built') {
      if (loaded(item.frame.contentDocument)) {
        item.stage = 'ready';
        return 1;
      }
      if (Date.now() - item.since > buildTimeoutMs) byUrl(item);
      return 0;
    }
    if (item.stage === 'url') {
      let doc = null;
      try { doc = item.frame.contentDocument; } catch (e) {}
      if (!doc) return -1;
      if (doc.URL !== item.href || doc.readyState !== 'complete') return 0;
      item.stage = 'ready';
    }
    return 1;
  }

  return batch.items.map(step);
})
)js";

// Presents each ready frame's document as the view would and measures it; null for a frame
// that is not ready or has no document the view would measure.
const char* const MeasureProgram = R"js(
(function (present, measure) {
  const batch = window.pagolinBatch;
  if (!batch) return null;
  const measures = batch.items.map(function (item) {
    if (item.stage !== 'ready') return null;
    let doc = null;
    try { doc = item.frame.contentDocument; } catch (e) {}
    if (!doc) return null;
    // Only a drawing goes without a body; anything else is an empty or failed load, which the
    // view shows its own way.
    const root = doc.documentElement;
    if (!doc.body && (!root || root.namespaceURI !== 'http://www.w3.org/2000/svg')) return null;
    const win = item.frame.contentWindow;
    present(doc, win);
    return measure(doc, win);
  });
  // The documents are done with: their frames stay, empty, for the next batch.
  for (const item of batch.items) {
    if (!item.built) continue;
    try {
      window.pagolinEmpty(item.frame.contentDocument);
    } catch (e) {}
  }
  window.pagolinBatch = null;
  return measures;
})
)js";

QString placeFramesScript(const QStringList& urls, QSize size) {
    return QStringLiteral("%1(%2, %3, %4)")
        .arg(QString::fromUtf8(FramesProgram), jsArray(urls))
        .arg(size.width())
        .arg(size.height());
}

QString pollScript() {
    return QStringLiteral("%1(%2)")
        .arg(QString::fromUtf8(PollProgram))
        .arg(FrameMeasurer::BuildTimeoutMs);
}

QString measureFramesScript() {
    return QStringLiteral("%1(%2, %3)")
        .arg(QString::fromUtf8(MeasureProgram), DocumentScripts::present(),
             DocumentScripts::measure());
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
