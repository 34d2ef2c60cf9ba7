#include "app/Downloader.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The proxy the user configured (on Linux the http_proxy and no_proxy variables); the loopback
// host is always reached directly.
class UserProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        if (host == QStringLiteral("localhost") || QHostAddress(host).isLoopback())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

QString httpFailure(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 300)
        return {};
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("the server answered %1 %2").arg(status.toInt()).arg(reason).trimmed();
}

} // namespace

Downloader::Downloader(QObject* parent) : QObject(parent) {
    m_manager.setProxyFactory(new UserProxyFactory);
}

Downloader::~Downloader() {
    dropReply();
}

void Downloader::fetch(const QUrl& url, qint64 maxSize) {
    begin();
    m_maxSize = maxSize;
    start(url);
}

void Downloader::downloadToFile(const QUrl& url, const QString& fileName) {
    begin();
    // The body goes to a temporary file beside the target, which replaces the target only when
    // everything arrived; a file of the same name is replaced, never written through.
    m_file = std::make_unique<QSaveFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        m_file.reset();
        finishLater();
        return;
    }
    start(url);
    connect(m_reply, &QNetworkReply::readyRead, this, &Downloader::saveChunk);
}

void Downloader::begin() {
    // A request still running is given up without a word: only the newest one is answered.
    dropReply();
    m_file.reset();
    ++m_serial;
    m_running = true;
    m_cancelled = false;
    m_maxSize = -1;
    m_body = QByteArray();
    m_saved = 0;
    m_error.clear();
}

void Downloader::start(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("MyApp"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(StallTimeout);
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Downloader::progress);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Downloader::limitSize);
    connect(m_reply, &QNetworkReply::finished, this, &Downloader::replyFinished);
}

void Downloader::limitSize(qint64 received) {
    if (m_maxSize < 0 || received <= m_maxSize || !m_error.isEmpty())
        return;
    m_error = QStringLiteral("the server sent more than %1 bytes").arg(m_maxSize);
    m_reply->abort();
}

void Downloader::saveChunk() {
    if (!m_reply || !m_reply->isOpen() || !m_error.isEmpty())
        return;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_file->write(chunk) != chunk.size()) {
        m_error = m_file->errorString();
        m_reply->abort();
        return;
    }
    m_saved += chunk.size();
}

void Downloader::replyFinished() {
    if (m_file)
        saveChunk(); // what arrived since the last readyRead
    judge();
    if (m_error.isEmpty() && !m_cancelled) {
        if (m_file) {
            if (!m_file->commit())
                m_error = m_file->errorString();
        } else {
            m_body = m_reply->readAll();
            if (m_body.isNull())
                m_body = QByteArray("");
        }
    }
    // Not committed, the temporary file goes and the target stays as it was.
    m_file.reset();
    dropReply();
    finishLater();
}

void Downloader::judge() {
    if (m_cancelled) {
        m_error.clear();
        return;
    }
    if (!m_error.isEmpty())
        return;
    m_error = httpFailure(m_reply);
    if (!m_error.isEmpty() || m_reply->error() == QNetworkReply::NoError)
        return;
    // Nothing here aborted the reply, so the transfer timeout did.
    if (m_reply->error() == QNetworkReply::OperationCanceledError)
        m_error = QStringLiteral("the server stopped answering");
    else
        m_error = m_reply->errorString();
}

void Downloader::finishLater() {
    // A reply that is aborted ends inside abort(), so inside cancel() or a progress report; the
    // caller hears of it from the event loop instead, where it may delete what it likes.
    const quint64 serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial != m_serial)
                return; // a newer request has started since
            m_running = false;
            emit finished();
        },
        Qt::QueuedConnection);
}

void Downloader::dropReply() {
    if (!m_reply)
        return;
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    // It may be the sender of the signal being handled.
    m_reply->deleteLater();
    m_reply = nullptr;
}

void Downloader::cancel() {
    if (!m_reply)
        return;
    m_cancelled = true;
    m_reply->abort();
}
