#pragma once

#include "util/Error.h"

#include <QFlags>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// URL schemes answered from inside the process. A SchemeProtocol registers a scheme name in a
// process-wide table; a ProtocolRequest serves one request of a registered scheme by running the
// protocol's request handler on the protocol's thread and handing the content out through read().
// The web engine adapter drives the request objects.

/// Result codes of the protocol objects. The values are fixed: sinks and tests record them as
/// numbers.
enum class ProtocolResult : qint32 {
    Ok = 0,
    /// read(): every byte has been handed out.
    Done = 1,
    /// read(): bytes remain.
    Pending = qint32(0x8000000Au),
    NotImplemented = qint32(0x80004001u),
    /// ProtocolRequestFactory::createInstance() makes nothing for the interface id.
    NoInterface = qint32(0x80004002u),
    /// start() declines the URL: the scheme's default handling applies, as if nothing were
    /// registered.
    UseDefaultHandler = qint32(0x800C0011u),
};

/// Statuses of ProtocolSink::reportProgress().
enum class ProtocolStatus : quint32 {
    /// The content's MIME type is known; the status text holds it.
    MimeTypeAvailable = 13,
};

/// Flags of ProtocolSink::reportData().
enum class ProtocolDataFlag : quint32 {
    FirstData = 0x01,
    LastData = 0x04,
    DataFullyAvailable = 0x08,
};
Q_DECLARE_FLAGS(ProtocolDataFlags, ProtocolDataFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProtocolDataFlags)

/// An invalid scheme name, or a protocol object used against its contract.
class ProtocolError : public EError {
public:
    using EError::EError;
};

/// Answers the URLs of one scheme with its request handler, on the thread that created it, while
/// it is active. The last protocol activated for a name takes it over from the one before.
class SchemeProtocol : public QObject {
public:
    static inline const QString InvalidSchemeMessage =
        QStringLiteral("The Internet Protocol selected is not a valid protocol identifier");

    /// The property of a served stream in which a request handler may name the content's MIME
    /// type; ProtocolRequest::start() reports it with ProtocolStatus::MimeTypeAvailable.
    static constexpr char ContentTypeProperty[] = "contentType";

    /// The request handler of a protocol: `request` is the URL without the scheme and its colon
    /// ("//local/a.html" for "epub://local/a.html"). `stream` arrives null; the handler leaves it
    /// null to decline or stores an open, readable device without a parent that holds the
    /// content.
    using RequestHandler = std::function<void(SchemeProtocol* sender, const QString& request,
                                              std::unique_ptr<QIODevice>& stream)>;

    /// An inactive protocol for the scheme "private".
    explicit SchemeProtocol(QObject* parent = nullptr);
    /// Unregisters the scheme when active.
    ~SchemeProtocol() override;

    bool isActive() const { return m_active; }
    /// Registers (true) or unregisters (false) the scheme `scheme()` for this protocol.
    void setActive(bool active);

    const QString& scheme() const { return m_scheme; }
    /// Renames the scheme; an active protocol moves its registration to the new name. Throws
    /// ProtocolError, changing nothing, unless `scheme` is a letter or "_" followed by letters,
    /// digits and "_".
    void setScheme(const QString& scheme);

    /// Sets what runs on the protocol's thread for each request of its scheme.
    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }

private:
    friend class ProtocolRequest;
    /// Runs the request handler; a handler that throws declines the request.
    std::unique_ptr<QIODevice> serveRequest(const QString& request);

    bool m_active = false;
    QString m_scheme = QStringLiteral("private");
    RequestHandler m_requestHandler;
};

/// Receives the progress and the result of a served request.
class ProtocolSink {
public:
    virtual ~ProtocolSink() = default;
    /// Tells a status of the request before its data; a sink may ignore it.
    virtual ProtocolResult reportProgress(ProtocolStatus /*status*/, const QString& /*text*/) {
        return ProtocolResult::Ok;
    }
    virtual ProtocolResult reportData(ProtocolDataFlags flags, qint64 progress,
                                      qint64 progressMax) = 0;
    virtual ProtocolResult reportResult(ProtocolResult result, quint32 error,
                                        const QString& text) = 0;
};

/// Serves one request: start() finds the protocol of the URL's scheme and gets the whole content
/// from it at once; read() hands the content out.
class ProtocolRequest {
public:
    ProtocolRequest() = default;
    ProtocolRequest(const ProtocolRequest&) = delete;
    ProtocolRequest& operator=(const ProtocolRequest&) = delete;

    /// Asks the protocol registered for the scheme of `url` (the text before the first ":", any
    /// case) for the content. When another thread owns the protocol, this thread waits while
    /// that thread serves the request from its event loop. Served: reports the content's MIME
    /// type when the handler named one, the whole content and the result to `sink` and returns
    /// Ok. Declined (no such scheme, no handler, no stream): reports nothing and returns
    /// UseDefaultHandler. Throws ProtocolError for a null sink or a null URL.
    ProtocolResult start(const QString& url, std::shared_ptr<ProtocolSink> sink);
    ProtocolResult proceed() { return ProtocolResult::Ok; }
    ProtocolResult abort() { return ProtocolResult::NotImplemented; }
    /// Ends the request's hold on the content; see unlock().
    ProtocolResult terminate() { return unlock(); }
    ProtocolResult suspend() { return ProtocolResult::NotImplemented; }
    ProtocolResult resume() { return ProtocolResult::NotImplemented; }
    /// Copies up to `maxSize` bytes into `data` and sets `bytesRead`. Returns Pending while bytes
    /// remain and Done once all are handed out.
    ProtocolResult read(char* data, qint64 maxSize, qint64& bytesRead);
    ProtocolResult seek() { return ProtocolResult::NotImplemented; }
    /// Keeps the content past terminate().
    ProtocolResult lock();
    /// Frees the content and the sink when the last hold ends.
    ProtocolResult unlock();

private:
    static std::unique_ptr<QIODevice> requestStream(const QString& scheme, const QString& request);
    void release();

    std::shared_ptr<ProtocolSink> m_sink;
    std::unique_ptr<QIODevice> m_stream;
    qint64 m_position = 0;
    qint64 m_size = 0;
    qint32 m_lockCount = 0;
};

/// Makes the per-request protocol objects.
class ProtocolRequestFactory {
public:
    /// Interface ids understood by createInstance(): the plain object, a request, and the root
    /// of a request, which it does not make.
    static inline const QString UnknownInterface =
        QStringLiteral("{00000000-0000-0000-C000-000000000046}");
    static inline const QString RequestInterface =
        QStringLiteral("{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}");
    static inline const QString RequestRootInterface =
        QStringLiteral("{79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}");

    /// A new request in `request` for UnknownInterface and RequestInterface (Ok); NoInterface
    /// and nothing made for any other id. `outer` is ignored: there is no aggregation.
    ProtocolResult createInstance(const void* outer, const QString& interfaceId,
                                  std::shared_ptr<ProtocolRequest>& request) const;
};

/// Adds `protocol` to the scheme table under `scheme`; a protocol already registered under that
/// name (any case) is set inactive first. Protocols call this when activated.
void registerScheme(const QString& scheme, SchemeProtocol* protocol);
/// Removes `scheme` from the scheme table. Protocols call this when deactivated.
void unregisterScheme(const QString& scheme);
