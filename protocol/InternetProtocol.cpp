#include "protocol/InternetProtocol.h"

#include "util/Ascii.h"

#include <QList>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>

namespace {

struct ProtocolEntry {
    QString name;
    TInternetProtocol* component;
};

// The process-wide scheme table, in order of registration, and the lock that guards it.
// Recursive: registering a taken name deactivates the old component, which unregisters it.
QRecursiveMutex ProtocolLock;
QList<ProtocolEntry> ProtocolList;

qsizetype indexOfProtocol(const QString& name) {
    for (qsizetype i = 0; i < ProtocolList.size(); ++i) {
        if (ProtocolList[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isProtocolIdentifier(const QString& value) {
    const QList<uint> chars = value.toUcs4();
    if (chars.isEmpty() || !(QChar::isLetter(chars[0]) || chars[0] == '_'))
        return false;
    for (const uint c : chars) {
        if (!QChar::isLetter(c) && !QChar::isDigit(c) && c != '_')
            return false;
    }
    return true;
}

// The result of a request handed to another thread.
struct Reply {
    QSemaphore done;
    std::unique_ptr<QIODevice> stream;
};

// Wakes the waiting thread when the posted call is destroyed: after it ran, or unrun when its
// component was destroyed first.
class Waker {
public:
    explicit Waker(Reply* reply) : FReply(reply) {}
    ~Waker() { FReply->done.release(); }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

private:
    Reply* FReply;
};

// Runs `work` on the thread of `context` from its event loop; the reply's semaphore is released
// once the work has run or was dropped with `context`.
std::shared_ptr<Reply> postToThread(QObject* context,
                                    std::function<std::unique_ptr<QIODevice>()> work) {
    auto reply = std::make_shared<Reply>();
    auto waker = std::make_shared<Waker>(reply.get());
    QThread* caller = QThread::currentThread();
    QMetaObject::invokeMethod(
        context,
        [work = std::move(work), reply, waker, caller] {
            reply->stream = work();
            // The stream is read and freed on the waiting thread.
            if (reply->stream)
                reply->stream->moveToThread(caller);
        },
        Qt::QueuedConnection);
    return reply;
}

} // namespace

void RegisterProtocol(const QString& scheme, TInternetProtocol* component) {
    QMutexLocker lock(&ProtocolLock);
    const qsizetype i = indexOfProtocol(scheme);
    if (i >= 0)
        ProtocolList[i].component->SetActive(false);
    ProtocolList.append({scheme, component});
}

void UnregisterProtocol(const QString& scheme) {
    QMutexLocker lock(&ProtocolLock);
    const qsizetype i = indexOfProtocol(scheme);
    if (i >= 0)
        ProtocolList.removeAt(i);
}

// TInternetProtocol

TInternetProtocol::TInternetProtocol(QObject* owner) : QObject(owner) {}

TInternetProtocol::~TInternetProtocol() {
    SetActive(false);
}

void TInternetProtocol::SetActive(bool Value) {
    if (Value == FActive)
        return;
    if (Value)
        RegisterProtocol(FProtocol, this);
    else
        UnregisterProtocol(FProtocol);
    FActive = Value;
}

void TInternetProtocol::SetProtocol(const QString& Value) {
    if (!isProtocolIdentifier(Value))
        throw EInternetException(InvalidProtocolMessage);
    const bool wasActive = FActive;
    SetActive(false);
    FProtocol = Value;
    SetActive(wasActive);
}

std::unique_ptr<QIODevice> TInternetProtocol::serveRequest(const QString& request) {
    std::unique_ptr<QIODevice> stream;
    if (!OnRequestStream)
        return stream;
    // An exception must not reach the web engine, which calls in from its own code.
    try {
        OnRequestStream(this, request, stream);
    } catch (...) {
        stream.reset();
    }
    return stream;
}

// TInternetProtocolHandler

// Runs the request on the component's thread. The lock keeps the component alive until the
// request is served or posted to its thread; it is not held while this thread awaits the answer,
// as the component's thread would hang both by registering a scheme meanwhile.
std::unique_ptr<QIODevice> TInternetProtocolHandler::requestStream(const QString& scheme,
                                                                   const QString& request) {
    QMutexLocker lock(&ProtocolLock);
    const qsizetype i = indexOfProtocol(scheme);
    if (i < 0)
        return nullptr;
    TInternetProtocol* component = ProtocolList[i].component;
    auto serve = [component, request] { return component->serveRequest(request); };
    if (component->thread() == QThread::currentThread()) {
        // Only this thread can destroy the component, so it outlives the call without the lock.
        lock.unlock();
        return serve();
    }
    const std::shared_ptr<Reply> reply = postToThread(component, serve);
    lock.unlock();
    reply->done.acquire();
    return std::move(reply->stream);
}

HRESULT TInternetProtocolHandler::Start(const QString& szUrl,
                                        std::shared_ptr<IInternetProtocolSink> OIProtSink) {
    if (!OIProtSink)
        throw EInternetException(QStringLiteral("A protocol request needs a sink"));
    if (szUrl.isNull())
        throw EInternetException(QStringLiteral("A protocol request needs a URL"));

    release();
    const qsizetype colon = szUrl.indexOf(u':');
    const QString scheme = colon < 0 ? QString() : szUrl.left(colon);
    const QString request = colon < 0 ? szUrl : szUrl.mid(colon + 1);
    Stream = requestStream(scheme, request);
    if (!Stream)
        return Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER;

    StreamSize = Stream->size();
    Stream->seek(0);
    StreamPosition = 0;
    LockCount = 1;
    ProtSink = std::move(OIProtSink);
    const QString type = Stream->property(Inet::ContentTypeProperty).toString();
    if (!type.isEmpty())
        ProtSink->ReportProgress(Inet::BINDSTATUS_MIMETYPEAVAILABLE, type);
    // The whole content is there: it is announced once, as first and last notification.
    ProtSink->ReportData(Inet::BSCF_FIRSTDATANOTIFICATION | Inet::BSCF_LASTDATANOTIFICATION |
                             Inet::BSCF_DATAFULLYAVAILABLE,
                         StreamSize, StreamSize);
    ProtSink->ReportResult(Inet::S_OK, 0, QString());
    return Inet::S_OK;
}

HRESULT TInternetProtocolHandler::Read(char* pv, qint64 cb, qint64& cbRead) {
    cbRead = 0;
    if (Stream && cb > 0)
        cbRead = qMax<qint64>(0, Stream->read(pv, cb));
    StreamPosition += cbRead;
    return StreamPosition == StreamSize ? Inet::S_FALSE : Inet::E_PENDING;
}

HRESULT TInternetProtocolHandler::LockRequest() {
    ++LockCount;
    return Inet::S_OK;
}

HRESULT TInternetProtocolHandler::UnlockRequest() {
    if (--LockCount == 0)
        release();
    return Inet::S_OK;
}

void TInternetProtocolHandler::release() {
    Stream.reset();
    ProtSink.reset();
}

// TInternetProtocolHandlerFactory

HRESULT TInternetProtocolHandlerFactory::CreateInstance(
    const void* /*unkOuter*/, const QString& iid,
    std::shared_ptr<TInternetProtocolHandler>& obj) const {
    if (!Ascii::equalsIgnoreCase(iid, Inet::IID_IUnknown) &&
        !Ascii::equalsIgnoreCase(iid, Inet::IID_IInternetProtocol))
        return Inet::E_NOINTERFACE;
    obj = std::make_shared<TInternetProtocolHandler>();
    return Inet::S_OK;
}
