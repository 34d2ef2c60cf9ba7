#pragma once

#include "util/Error.h"

#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// URL schemes answered from inside the process. A TInternetProtocol component registers a scheme
// name in a process-wide table; a TInternetProtocolHandler serves one request of a registered
// scheme by running the component's request handler on the component's thread and handing the
// content out through Read. The web engine adapter drives the handler objects.

/// Result codes of the protocol objects (the values are those of the platform's URL layer).
using HRESULT = qint32;

namespace Inet {

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_PENDING = HRESULT(0x8000000Au);
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
/// Start declines the URL: the scheme's default handling applies, as if nothing were registered.
inline constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = HRESULT(0x800C0011u);

/// Status of ReportProgress: the content's MIME type is known; the status text holds it.
inline constexpr quint32 BINDSTATUS_MIMETYPEAVAILABLE = 13;

/// The property of a served stream in which a request handler may name the content's MIME
/// type; Start reports it with BINDSTATUS_MIMETYPEAVAILABLE.
inline constexpr char ContentTypeProperty[] = "contentType";

/// Flags of ReportData.
inline constexpr quint32 BSCF_FIRSTDATANOTIFICATION = 0x01;
inline constexpr quint32 BSCF_LASTDATANOTIFICATION = 0x04;
inline constexpr quint32 BSCF_DATAFULLYAVAILABLE = 0x08;

/// Interface ids understood by TInternetProtocolHandlerFactory::CreateInstance.
inline const QString IID_IUnknown = QStringLiteral("{00000000-0000-0000-C000-000000000046}");
inline const QString IID_IInternetProtocol =
    QStringLiteral("{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}");
inline const QString IID_IInternetProtocolRoot =
    QStringLiteral("{79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}");

} // namespace Inet

/// An invalid scheme name, or a protocol object used against its contract.
class EInternetException : public EError {
public:
    using EError::EError;
};

class TInternetProtocol;

/// The request handler of a component: `Request` is the URL without the scheme and its colon
/// ("//local/a.html" for "epub://local/a.html"). `Stream` arrives null; the handler leaves it null
/// to decline or stores an open, readable device without a parent that holds the content.
using TProtocolRequest = std::function<void(TInternetProtocol* Sender, const QString& Request,
                                            std::unique_ptr<QIODevice>& Stream)>;

/// Answers the URLs of one scheme with `OnRequestStream`, on the thread that created it, while it
/// is active. The last component activated for a name takes it over from the one before.
class TInternetProtocol : public QObject {
public:
    static inline const QString InvalidProtocolMessage =
        QStringLiteral("The Internet Protocol selected is not a valid protocol identifier");

    /// An inactive component for the scheme "private".
    explicit TInternetProtocol(QObject* owner = nullptr);
    /// Unregisters the scheme when active.
    ~TInternetProtocol() override;

    bool Active() const { return FActive; }
    /// Registers (true) or unregisters (false) the scheme `Protocol()` for this component.
    void SetActive(bool Value);

    const QString& Protocol() const { return FProtocol; }
    /// Renames the scheme; an active component moves its registration to the new name. Throws
    /// EInternetException, changing nothing, unless `Value` is a letter or "_" followed by
    /// letters, digits and "_".
    void SetProtocol(const QString& Value);

    /// Runs on the component's thread for each request of its scheme.
    TProtocolRequest OnRequestStream;

private:
    friend class TInternetProtocolHandler;
    /// Runs OnRequestStream; a handler that throws declines the request.
    std::unique_ptr<QIODevice> serveRequest(const QString& request);

    bool FActive = false;
    QString FProtocol = QStringLiteral("private");
};

/// Receives the progress and the result of a served request.
class IInternetProtocolSink {
public:
    virtual ~IInternetProtocolSink() = default;
    /// Tells a status of the request before its data; a sink may ignore it.
    virtual HRESULT ReportProgress(quint32 /*ulStatusCode*/, const QString& /*szStatusText*/) {
        return Inet::S_OK;
    }
    virtual HRESULT ReportData(quint32 grfBSCF, qint64 ulProgress, qint64 ulProgressMax) = 0;
    virtual HRESULT ReportResult(HRESULT hrResult, quint32 dwError, const QString& szResult) = 0;
};

/// Serves one request: Start finds the component of the URL's scheme and gets the whole content
/// from it at once; Read hands the content out.
class TInternetProtocolHandler {
public:
    TInternetProtocolHandler() = default;
    TInternetProtocolHandler(const TInternetProtocolHandler&) = delete;
    TInternetProtocolHandler& operator=(const TInternetProtocolHandler&) = delete;

    /// Asks the component registered for the scheme of `szUrl` (the text before the first ":",
    /// any case) for the content. When another thread owns the component, this thread waits
    /// while that thread serves the request from its event loop. Served: reports the content's
    /// MIME type when the handler named one, the whole content and the result to `OIProtSink`
    /// and returns S_OK. Declined (no such scheme, no
    /// handler, no stream): reports nothing and returns INET_E_USE_DEFAULT_PROTOCOLHANDLER.
    /// Throws EInternetException for a null sink or a null URL.
    HRESULT Start(const QString& szUrl, std::shared_ptr<IInternetProtocolSink> OIProtSink);
    HRESULT Continue() { return Inet::S_OK; }
    HRESULT Abort() { return Inet::E_NOTIMPL; }
    /// Ends the request's hold on the content; see UnlockRequest.
    HRESULT Terminate() { return UnlockRequest(); }
    HRESULT Suspend() { return Inet::E_NOTIMPL; }
    HRESULT Resume() { return Inet::E_NOTIMPL; }
    /// Copies up to `cb` bytes into `pv` and sets `cbRead`. Returns E_PENDING while bytes remain
    /// and S_FALSE once all are handed out.
    HRESULT Read(char* pv, qint64 cb, qint64& cbRead);
    HRESULT Seek() { return Inet::E_NOTIMPL; }
    /// Keeps the content past Terminate.
    HRESULT LockRequest();
    /// Frees the content and the sink when the last hold ends.
    HRESULT UnlockRequest();

private:
    static std::unique_ptr<QIODevice> requestStream(const QString& scheme, const QString& request);
    void release();

    std::shared_ptr<IInternetProtocolSink> ProtSink;
    std::unique_ptr<QIODevice> Stream;
    qint64 StreamPosition = 0;
    qint64 StreamSize = 0;
    qint32 LockCount = 0;
};

/// Makes the per-request protocol objects.
class TInternetProtocolHandlerFactory {
public:
    /// A new handler in `obj` for IID_IUnknown and IID_IInternetProtocol (S_OK); E_NOINTERFACE
    /// and nothing made for any other id. `unkOuter` is ignored: there is no aggregation.
    HRESULT CreateInstance(const void* unkOuter, const QString& iid,
                           std::shared_ptr<TInternetProtocolHandler>& obj) const;
};

/// Adds `component` to the scheme table under `scheme`; a component already registered under
/// that name (any case) is set inactive first. Components call this when activated.
void RegisterProtocol(const QString& scheme, TInternetProtocol* component);
/// Removes `scheme` from the scheme table. Components call this when deactivated.
void UnregisterProtocol(const QString& scheme);
