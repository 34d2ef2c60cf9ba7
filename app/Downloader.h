#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkReply;

/// Fetches web resources over HTTP and waits for them while the event loop runs. Requests carry
/// the user agent "MyApp" and always go to the network (no cache). The user's proxy settings
/// apply, except to the loopback host.
class Downloader : public QObject {
    Q_OBJECT
public:
    /// Ends a wait with no answer after this long without data arriving (milliseconds).
    static constexpr int StallTimeout = 30000;

    Downloader();

    /// Lets user input through during waits (for a progress dialog's Cancel). By default the
    /// window stays painted but ignores input while a request runs.
    void setAllowUserInput(bool allow) { m_allowUserInput = allow; }

    /// The body of `url`, or a null array when the server cannot be reached, answers with an
    /// error status, or the body exceeds `maxSize` bytes; errorString() then says why.
    QByteArray fetch(const QUrl& url, qint64 maxSize);

    /// Downloads `url` into `fileName`. The file is replaced only when the whole body arrived;
    /// before that it is left as it was. Returns the number of bytes saved, or -1 when the
    /// server cannot be reached, answers with an error status, the transfer breaks off or is
    /// cancelled, or the file cannot be written (errorString() says why; empty after cancel).
    qint64 downloadToFile(const QUrl& url, const QString& fileName);

    /// Why the last request failed.
    const QString& errorString() const { return m_error; }
    /// True when the last request ended by cancel().
    bool wasCancelled() const { return m_cancelled; }

public slots:
    /// Stops the running request; it then fails without an error text.
    void cancel();

signals:
    /// Bytes received so far and the size the server announced (-1 when unknown).
    void progress(qint64 received, qint64 total);

private:
    std::unique_ptr<QNetworkReply> start(const QUrl& url);
    void wait(QNetworkReply* reply);
    bool succeeded(QNetworkReply* reply);

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_allowUserInput = false;
    bool m_cancelled = false;
    QString m_error;
};
