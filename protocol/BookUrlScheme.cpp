#include "protocol/BookUrlScheme.h"

#include "protocol/ContentResolver.h"
#include "protocol/InternetProtocol.h"
#include "protocol/ReaderFiles.h"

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

class ContentSink : public IInternetProtocolSink {
public:
    HRESULT ReportProgress(quint32 status, const QString& text) override {
        if (status == Inet::BINDSTATUS_MIMETYPEAVAILABLE)
            type = text.toUtf8();
        return Inet::S_OK;
    }
    HRESULT ReportData(quint32, qint64, qint64 ulProgressMax) override {
        size = ulProgressMax;
        return Inet::S_OK;
    }
    HRESULT ReportResult(HRESULT, quint32, const QString&) override { return Inet::S_OK; }

    qint64 size = 0;
    QByteArray type;
};

QByteArray readContent(TInternetProtocolHandler& handler, qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        qint64 n = 0;
        const HRESULT result = handler.Read(data.data() + got, data.size() - got, n);
        got += n;
        if (result != Inet::E_PENDING || n == 0)
            break;
    }
    data.truncate(got);
    return data;
}

/// What a component served: the content and the MIME type it named, if any.
struct Served {
    QByteArray content;
    QByteArray type;
};

// The content the component registered for the URL's scheme gives, or nothing when it declines.
std::optional<Served> fetchContent(const QUrl& url) {
    std::shared_ptr<TInternetProtocolHandler> handler;
    TInternetProtocolHandlerFactory().CreateInstance(nullptr, Inet::IID_IInternetProtocol, handler);
    auto sink = std::make_shared<ContentSink>();
    if (handler->Start(protocolUrlText(url), sink) != Inet::S_OK)
        return std::nullopt;
    Served served{readContent(*handler, sink->size), sink->type};
    handler->Terminate();
    return served;
}

// The placeholder answers URLs that name no document (epub:blank, any URL while no book is
// open): it is HTML whatever the URL's extension says. Otherwise the type the component named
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
        // The engine lets no scheme handler take http, so what the http component answers is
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
