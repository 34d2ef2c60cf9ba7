#pragma once

#include "viewer/DocumentMeasure.h"
#include "viewer/PageLayout.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>

class QWebEnginePage;
class QWebEngineProfile;

/// Measures many documents of the book in one go, in a page that is never shown. Each document
/// is laid out in a frame of its own, exactly one view in size: it keeps its own root element,
/// style sheets and viewport, so it measures what the view measures when it shows the document
/// alone. Documents are read and built in their frames without a navigation each, which costs
/// far less than one navigation of the view per document.
///
/// A document a frame cannot show (its load failed, or it did not finish in time) is reported
/// without a document, and the caller measures it another way.
class FrameMeasurer : public QObject {
    Q_OBJECT
public:
    /// Told the measures of a batch, one per URL and in the same order.
    using Done = std::function<void(const QVector<DocumentMeasure>&)>;

    /// The page is made with `profile`, which must serve the book's URLs and outlive this.
    explicit FrameMeasurer(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~FrameMeasurer() override;

    /// The size of the view the documents are measured for, and the pages they are laid out in.
    void setFrameSize(QSize size, const PageGeometry& geometry) {
        m_frameSize = size;
        m_geometry = geometry;
    }
    QSize frameSize() const { return m_frameSize; }
    /// Whether the measures tell the place (see ReaderText) of the text at the top of each
    /// page too; off by default, as it costs about as much again as counting.
    void setTextPlaces(bool withPlaces) { m_withPlaces = withPlaces; }

    /// Starts measuring `urls`; `done` is called once, later, from the event loop, unless
    /// cancel() comes first. One batch runs at a time: a batch started meanwhile replaces it.
    void measure(const QStringList& urls, Done done);
    /// Drops the running batch; its `done` is never called.
    void cancel();

    /// A batch whose frames have not all finished loading after this long reports the rest
    /// without a document; frames drawing mathematics get more time, a bounded number of times.
    static constexpr int BatchTimeoutMs = 20000;
    /// A document built in its frame whose style sheets, pictures or fonts have not all arrived
    /// after this long is loaded by its URL instead.
    static constexpr int BuildTimeoutMs = 3000;

private:
    void loadHost(const QString& url);
    void hostLoaded(bool ok);
    void placeFrames();
    void poll();
    void polled(const QVariant& states);
    void timedOut();
    void measureFrames();
    void finish(const QVector<DocumentMeasure>& measures);
    /// Runs `script` in the page's own world of our scripts and hands its value to `then`,
    /// unless the batch was cancelled or replaced meanwhile.
    void run(const QString& script, std::function<void(const QVariant&)> then);

    QWebEnginePage* m_page = nullptr;
    QSize m_frameSize;
    PageGeometry m_geometry;
    bool m_withPlaces = false;
    QStringList m_urls;
    Done m_done;
    quint64 m_batch = 0;
    bool m_hostReady = false;
    bool m_hostLoading = false;
    // Whether a frame was drawing mathematics at the last poll, and how many times the batch's
    // time was extended for it.
    bool m_drawing = false;
    int m_extensions = 0;
    QTimer m_pollTimer;
    QTimer m_timeout;
};
