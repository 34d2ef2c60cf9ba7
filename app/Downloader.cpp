#include "app/Downloader.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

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

Downloader::Downloader() {
    m_manager.setProxyFactory(new UserProxyFactory);
}

std::unique_ptr<QNetworkReply> Downloader::start(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("MyApp"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(StallTimeout);
    m_cancelled = false;
    m_error.clear();
    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    m_reply = reply.get();
    connect(reply.get(), &QNetworkReply::downloadProgress, this, &Downloader::progress);
    return reply;
}

void Downloader::wait(QNetworkReply* reply) {
    if (reply->isFinished())
        return;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec(m_allowUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool Downloader::succeeded(QNetworkReply* reply) {
    if (m_cancelled) {
        m_error.clear();
        return false;
    }
    if (!m_error.isEmpty())
        return false;
    m_error = httpFailure(reply);
    if (!m_error.isEmpty() || reply->error() == QNetworkReply::NoError)
        return m_error.isEmpty();
    // Nothing here aborted the reply, so the transfer timeout did.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        m_error = QStringLiteral("the server stopped answering");
    else
        m_error = reply->errorString();
    return false;
}

void Downloader::cancel() {
    if (!m_reply || m_reply->isFinished())
        return;
    m_cancelled = true;
    m_reply->abort();
}

QByteArray Downloader::fetch(const QUrl& url, qint64 maxSize) {
    const std::unique_ptr<QNetworkReply> reply = start(url);
    QNetworkReply* r = reply.get();
    connect(r, &QNetworkReply::downloadProgress, r, [this, r, maxSize](qint64 received) {
        if (received <= maxSize || !m_error.isEmpty())
            return;
        m_error = QStringLiteral("the server sent more than %1 bytes").arg(maxSize);
        r->abort();
    });
    wait(r);
    if (!succeeded(r))
        return {};
    QByteArray body = r->readAll();
    if (body.isNull())
        body = QByteArray("");
    return body;
}

qint64 Downloader::downloadToFile(const QUrl& url, const QString& fileName) {
    // The body goes to a temporary file beside the target, which replaces the target only when
    // everything arrived; a file of the same name is replaced, never written through.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return -1;
    }
    const std::unique_ptr<QNetworkReply> reply = start(url);
    QNetworkReply* r = reply.get();
    qint64 saved = 0;
    auto save = [this, r, &file, &saved] {
        if (!r->isOpen())
            return;
        const QByteArray chunk = r->readAll();
        if (!m_error.isEmpty() || chunk.isEmpty())
            return;
        if (file.write(chunk) != chunk.size()) {
            m_error = file.errorString();
            r->abort();
            return;
        }
        saved += chunk.size();
    };
    connect(r, &QNetworkReply::readyRead, r, save);
    wait(r);
    save();
    if (!succeeded(r))
        return -1;
    if (!file.commit()) {
        m_error = file.errorString();
        return -1;
    }
    return saved;
}
