#include "protocol/SchemeProtocol.h"

#include "util/Ascii.h"

#include <QList>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>

namespace {

struct SchemeEntry {
    QString name;
    SchemeProtocol* protocol;
};

// The process-wide scheme table, in order of registration, and the lock that guards it.
// Recursive: registering a taken name deactivates the old protocol, which unregisters it.
QRecursiveMutex schemeTableLock;
QList<SchemeEntry> schemeTable;

qsizetype indexOfScheme(const QString& name) {
    for (qsizetype i = 0; i < schemeTable.size(); ++i) {
        if (schemeTable[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isSchemeName(const QString& value) {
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
// protocol was destroyed first.
class Waker {
public:
    explicit Waker(Reply* reply) : m_reply(reply) {}
    ~Waker() { m_reply->done.release(); }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

private:
    Reply* m_reply;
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

void registerScheme(const QString& scheme, SchemeProtocol* protocol) {
    QMutexLocker lock(&schemeTableLock);
    const qsizetype i = indexOfScheme(scheme);
    if (i >= 0)
        schemeTable[i].protocol->setActive(false);
    schemeTable.append({scheme, protocol});
}

void unregisterScheme(const QString& scheme) {
    QMutexLocker lock(&schemeTableLock);
    const qsizetype i = indexOfScheme(scheme);
    if (i >= 0)
        schemeTable.removeAt(i);
}

// SchemeProtocol

SchemeProtocol::SchemeProtocol(QObject* parent) : QObject(parent) {}

SchemeProtocol::~SchemeProtocol() {
    setActive(false);
}

void SchemeProtocol::setActive(bool active) {
    if (active == m_active)
        return;
    if (active)
        registerScheme(m_scheme, this);
    else
        unregisterScheme(m_scheme);
    m_active = active;
}

void SchemeProtocol::setScheme(const QString& scheme) {
    if (!isSchemeName(scheme))
        throw ProtocolError(InvalidSchemeMessage);
    const bool wasActive = m_active;
    setActive(false);
    m_scheme = scheme;
    setActive(wasActive);
}

std::unique_ptr<QIODevice> SchemeProtocol::serveRequest(const QString& request) {
    std::unique_ptr<QIODevice> stream;
    if (!m_requestHandler)
        return stream;
    // An exception must not reach the web engine, which calls in from its own code.
    try {
        m_requestHandler(this, request, stream);
    } catch (...) {
        stream.reset();
    }
    return stream;
}

// ProtocolRequest

// Runs the request on the protocol's thread. The lock keeps the protocol alive until the request
// is served or posted to its thread; it is not held while this thread awaits the answer, as the
// protocol's thread would hang both by registering a scheme meanwhile.
std::unique_ptr<QIODevice> ProtocolRequest::requestStream(const QString& scheme,
                                                          const QString& request) {
    QMutexLocker lock(&schemeTableLock);
    const qsizetype i = indexOfScheme(scheme);
    if (i < 0)
        return nullptr;
    SchemeProtocol* protocol = schemeTable[i].protocol;
    auto serve = [protocol, request] { return protocol->serveRequest(request); };
    if (protocol->thread() == QThread::currentThread()) {
        // Only this thread can destroy the protocol, so it outlives the call without the lock.
        lock.unlock();
        return serve();
    }
    const std::shared_ptr<Reply> reply = postToThread(protocol, serve);
    lock.unlock();
    reply->done.acquire();
    return std::move(reply->stream);
}

ProtocolResult ProtocolRequest::start(const QString& url, std::shared_ptr<ProtocolSink> sink) {
    if (!sink)
        throw ProtocolError(QStringLiteral("A protocol request needs a sink"));
    if (url.isNull())
        throw ProtocolError(QStringLiteral("A protocol request needs a URL"));

    release();
    const qsizetype colon = url.indexOf(u':');
    const QString scheme = colon < 0 ? QString() : url.left(colon);
    const QString request = colon < 0 ? url : url.mid(colon + 1);
    m_stream = requestStream(scheme, request);
    if (!m_stream)
        return ProtocolResult::UseDefaultHandler;

    m_size = m_stream->size();
    m_stream->seek(0);
    m_position = 0;
    m_lockCount = 1;
    m_sink = std::move(sink);
    const QString type = m_stream->property(SchemeProtocol::ContentTypeProperty).toString();
    if (!type.isEmpty())
        m_sink->reportProgress(ProtocolStatus::MimeTypeAvailable, type);
    // The whole content is there: it is announced once, as first and last notification.
    m_sink->reportData(ProtocolDataFlag::FirstData | ProtocolDataFlag::LastData |
                           ProtocolDataFlag::DataFullyAvailable,
                       m_size, m_size);
    m_sink->reportResult(ProtocolResult::Ok, 0, QString());
    return ProtocolResult::Ok;
}

ProtocolResult ProtocolRequest::read(char* data, qint64 maxSize, qint64& bytesRead) {
    bytesRead = 0;
    if (m_stream && maxSize > 0)
        bytesRead = qMax<qint64>(0, m_stream->read(data, maxSize));
    m_position += bytesRead;
    return m_position == m_size ? ProtocolResult::Done : ProtocolResult::Pending;
}

ProtocolResult ProtocolRequest::lock() {
    ++m_lockCount;
    return ProtocolResult::Ok;
}

ProtocolResult ProtocolRequest::unlock() {
    if (--m_lockCount == 0)
        release();
    return ProtocolResult::Ok;
}

void ProtocolRequest::release() {
    m_stream.reset();
    m_sink.reset();
}

// ProtocolRequestFactory

ProtocolResult
ProtocolRequestFactory::createInstance(const void* /*outer*/, const QString& interfaceId,
                                       std::shared_ptr<ProtocolRequest>& request) const {
    if (!Ascii::equalsIgnoreCase(interfaceId, UnknownInterface) &&
        !Ascii::equalsIgnoreCase(interfaceId, RequestInterface))
        return ProtocolResult::NoInterface;
    request = std::make_shared<ProtocolRequest>();
    return ProtocolResult::Ok;
}
