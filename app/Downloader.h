#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkReply;

/// Fetches web resources over HTTP, one request at a time, and emits finished() when the answer
/// has arrived. Requests carry the user agent "MyApp" and always go to the network (no cache).
/// The user's proxy settings apply, except to the loopback host.
class Downloader : public QObject {
    Q_OBJECT
public:
    /// Ends a request with no answer after this long without data arriving (milliseconds).
    static constexpr int StallTimeout = 30000;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    /// Starts fetching the body of `url` into memory. It fails when the server cannot be
    /// reached, answers with an error status, or the body exceeds `maxSize` bytes.
    void fetch(const QUrl& url, qint64 maxSize);

    /// Starts downloading `url` into `fileName`. The file is replaced only when the whole body
    /// arrived; before that it is left as it was. It fails when the server cannot be reached,
    /// answers with an error status, the transfer breaks off or is cancelled, or the file cannot
    /// be written.
    void downloadToFile(const QUrl& url, const QString& fileName);

    /// True from the start of a request until finished() is emitted.
    bool isRunning() const { return m_running; }
    /// After finished(): true when the request succeeded.
    bool succeeded() const { return !m_running && m_error.isEmpty() && !m_cancelled; }
    /// After a fetch() that succeeded: the body (empty, not null, when the server sent none).
    const QByteArray& body() const { return m_body; }
    /// After a downloadToFile() that succeeded: the number of bytes saved.
    qint64 bytesSaved() const { return m_saved; }
    /// Why the last request failed; empty after cancel().
    const QString& errorString() const { return m_error; }
    /// True when the last request ended by cancel().
    bool wasCancelled() const { return m_cancelled; }

public slots:
    /// Stops the running request; it then fails without an error text.
    void cancel();

signals:
    /// Bytes received so far and the size the server announced (-1 when unknown).
    void progress(qint64 received, qint64 total);
    /// The running request has ended, whichever way; always emitted from the event loop, never
    /// from inside the call that started or cancelled it.
    void finished();

private:
    void begin();
    void start(const QUrl& url);
    void limitSize(qint64 received);
    void saveChunk();
    void replyFinished();
    void judge();
    void finishLater();
    void dropReply();

    QNetworkAccessManager m_manager;
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_maxSize = -1;
    quint64 m_serial = 0;
    bool m_running = false;
    bool m_cancelled = false;
    QByteArray m_body;
    qint64 m_saved = 0;
    QString m_error;
};
