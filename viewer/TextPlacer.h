#pragma once

#include "viewer/PageLayout.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <memory>

class FrameMeasurer;
class PageTable;
class QWebEngineProfile;

/// Tells the page table where the text of each page of a document starts (see ReaderText),
/// for the documents asked for: the hits a search found there then get their pages. Counting
/// the book leaves it out, as it costs about as much again; here documents are laid out once
/// more, a batch at a time in a page that is never shown, exactly as the count laid them out.
class TextPlacer : public QObject {
    Q_OBJECT
public:
    /// `table` and `profile` must outlive the placer.
    TextPlacer(PageTable& table, QWebEngineProfile* profile, QObject* parent = nullptr);
    ~TextPlacer() override;

    /// The size of the view and the pages the table is counted for. Drops every request.
    void setGeometry(QSize viewSize, const PageGeometry& geometry);
    /// Asks for the places of the pages of `urls`, in that order, after those asked for
    /// before; documents without rows or with places already are passed over.
    void request(const QStringList& urls);
    /// Drops every request and the batch being laid out.
    void clear();
    /// True while documents asked for wait or are laid out.
    bool isBusy() const { return !m_queue.isEmpty() || !m_batch.isEmpty(); }

    /// Documents laid out at a time.
    static constexpr int BatchSize = 8;

signals:
    /// A batch is done: the places of its documents are in the table.
    void batchDone();

private:
    void next();
    void release();

    PageTable& m_table;
    QWebEngineProfile* m_profile;
    std::unique_ptr<FrameMeasurer> m_measurer;
    QSize m_viewSize;
    PageGeometry m_geometry;
    QStringList m_queue;
    QStringList m_batch;
    quint64 m_batchRevision = 0;
    /// Frees the page that lays out once nothing is asked for a while.
    QTimer m_releaseTimer;
};
