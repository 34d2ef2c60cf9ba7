#include "protocol/BookUrlScheme.h"

#include "protocol/ContentResolver.h"
#include "protocol/ReaderFiles.h"
#include "protocol/SchemeProtocol.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

namespace {

const QByteArray BookScheme = "epub";

class ContentSink : public ProtocolSink {
public:
    ProtocolResult reportProgress(ProtocolStatus status, const QString& text) override {
        if (status == ProtocolStatus::MimeTypeAvailable)
            type = text.toUtf8();
        return ProtocolResult::Ok;
    }
    ProtocolResult reportData(ProtocolDataFlags, qint64, qint64 progressMax) override {
        size = progressMax;
        return ProtocolResult::Ok;
    }
    ProtocolResult reportResult(ProtocolResult, quint32, const QString&) override {
        return ProtocolResult::Ok;
    }

    qint64 size = 0;
    QByteArray type;
};

QByteArray readContent(ProtocolRequest& request, qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        qint64 n = 0;
        const ProtocolResult result = request.read(data.data() + got, data.size() - got, n);
        got += n;
        if (result != ProtocolResult::Pending || n == 0)
            break;
    }
    data.truncate(got);
    return data;
}

/// What a protocol served: the content and the MIME type it named, if any.
struct Served {
    QByteArray content;
    QByteArray type;
};

// The content the protocol registered for the URL's scheme gives, or nothing when it declines.
std::optional<Served> fetchContent(const QUrl& url) {
    std::shared_ptr<ProtocolRequest> request;
    ProtocolRequestFactory().createInstance(nullptr, ProtocolRequestFactory::RequestInterface,
                                            request);
    auto sink = std::make_shared<ContentSink>();
    if (request->start(protocolUrlText(url), sink) != ProtocolResult::Ok)
        return std::nullopt;
    Served served{readContent(*request, sink->size), sink->type};
    request->terminate();
    return served;
}

// The placeholder answers URLs that name no document (epub:blank, any URL while no book is
// open): it is HTML whatever the URL's extension says. Otherwise the type the protocol named
// wins over the one the URL's extension gives.
QByteArray contentType(const QUrl& url, const Served& served) {
    if (served.content == ContentResolver::PlaceholderPage)
        return "text/html";
    if (!served.type.isEmpty())
        return served.type;
    return ContentResolver::mimeTypeFor(url.path(QUrl::FullyEncoded));
}

std::optional<Served> readerFile(const QUrl& url) {
    std::optional<QByteArray> content = ReaderFiles::read(url);
    if (!content)
        return std::nullopt;
    return Served{std::move(*content), "text/javascript"};
}

class BookSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // The reader's own folder is answered from its files alone, never from the book.
        const std::optional<Served> served = ReaderFiles::isReaderUrl(job->requestUrl())
                                                 ? readerFile(job->requestUrl())
                                                 : fetchContent(job->requestUrl());
        if (!served) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* device = new QBuffer(job);
        device->setData(served->content);
        device->open(QIODevice::ReadOnly);
        job->reply(contentType(job->requestUrl(), *served), device);
    }
};

bool isNetworkScheme(const QString& scheme) {
    static const QStringList schemes = {"http", "https", "ws", "wss", "ftp"};
    return schemes.contains(scheme);
}

// Runs on the UI thread, as the engine calls interceptors there.
class BookRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        // The engine lets no scheme handler take http, so what the http protocol answers is
        // fetched from the epub handler instead.
        if (url.scheme() == u"http" && fetchContent(url)) {
            QUrl target = url;
            target.setScheme(QString::fromLatin1(BookScheme));
            info.redirect(target);
            return;
        }
        // Book content is not trusted: it must not reach or report to the network.
        if (isNetworkScheme(url.scheme()) &&
            info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
            isBookPage(info))
            info.block(true);
    }

private:
    static bool isBookPage(const QWebEngineUrlRequestInfo& info) {
        return info.firstPartyUrl().scheme() == QLatin1String(BookScheme) ||
               info.initiator().scheme() == QLatin1String(BookScheme);
    }
};

} // namespace

void registerBookUrlSchemes() {
    if (QWebEngineUrlScheme::schemeByName(BookScheme).name() == BookScheme)
        return;
    QWebEngineUrlScheme scheme(BookScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Never LocalAccessAllowed: book content could then read the user's files. Not LocalScheme:
    // the engine then refuses the redirects from http.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void installBookSchemes(QWebEngineProfile* profile) {
    profile->installUrlSchemeHandler(BookScheme, new BookSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new BookRequestInterceptor(profile));
}

QString protocolUrlText(const QUrl& url) {
    const QString path = url.path(QUrl::FullyEncoded);
    if (url.host() == u"blank" && (path.isEmpty() || path == u"/") && !url.hasQuery() &&
        url.userInfo().isEmpty() && url.port() == -1)
        return url.scheme() + QStringLiteral(":blank");
    return url.toString(QUrl::FullyEncoded);
}
