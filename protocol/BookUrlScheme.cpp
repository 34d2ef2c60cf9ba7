#include "protocol/BookUrlScheme.h"

#include "protocol/ContentResolver.h"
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

std::optional<ServedContent> readerFile(const QUrl& url) {
    std::optional<QByteArray> content = ReaderFiles::read(url);
    if (!content)
        return std::nullopt;
    return ServedContent{std::move(*content), "text/javascript"};
}

// Runs on the UI thread, as the engine starts requests of custom schemes there.
class BookSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    BookSchemeHandler(const ContentResolver& resolver, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), m_resolver(resolver) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        // The reader's own folder is answered from its files alone, never from the book.
        const std::optional<ServedContent> served = ReaderFiles::isReaderUrl(url)
                                                        ? readerFile(url)
                                                        : m_resolver.content(requestedUrlText(url));
        if (!served) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* device = new QBuffer(job);
        device->setData(served->data);
        device->open(QIODevice::ReadOnly);
        job->reply(served->mimeType, device);
    }

private:
    const ContentResolver& m_resolver;
};

bool isNetworkScheme(const QString& scheme) {
    static const QStringList schemes = {"http", "https", "ws", "wss", "ftp"};
    return schemes.contains(scheme);
}

// Runs on the UI thread, as the engine calls interceptors there.
class BookRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    BookRequestInterceptor(const ContentResolver& resolver, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_resolver(resolver) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        // The engine lets no scheme handler take http, so http URLs of the book are fetched from
        // the epub handler instead. Deciding it reads nothing: the handler reads the content.
        if (url.scheme() == u"http" && m_resolver.serves(requestedUrlText(url))) {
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

    const ContentResolver& m_resolver;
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

void installBookSchemes(QWebEngineProfile* profile, const ContentResolver& resolver) {
    profile->installUrlSchemeHandler(BookScheme, new BookSchemeHandler(resolver, profile));
    profile->setUrlRequestInterceptor(new BookRequestInterceptor(resolver, profile));
}

QString requestedUrlText(const QUrl& url) {
    const QString path = url.path(QUrl::FullyEncoded);
    if (url.host() == u"blank" && (path.isEmpty() || path == u"/") && !url.hasQuery() &&
        url.userInfo().isEmpty() && url.port() == -1)
        return url.scheme() + QStringLiteral(":blank");
    return url.toString(QUrl::FullyEncoded);
}
