/*
 * Tests scheme registration in SchemeProtocol and the ProtocolRequest lifecycle from start through
 * reading, locking and termination. RecordingSink turns every report into one line of text, so a
 * test can compare the whole sequence with a QStringList. serving builds a handler, protocolFor
 * registers it under a scheme, and fetch starts a request for a URL and makes a single read.
 * Registration is process-wide by name, so each test destroys its protocols on return, and later
 * fetches in that test see only the protocols still active.
 */
#include "protocol/SchemeProtocol.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

/// Records what a request reports.
class RecordingSink : public ProtocolSink {
public:
    ProtocolResult reportProgress(ProtocolStatus status, const QString& text) override {
        // Always answers Ok; the status is printed as its number and compared as given, without
        // interpreting it.
        calls << QStringLiteral("progress %1 %2").arg(quint32(status)).arg(text);
        return ProtocolResult::Ok;
    }
    ProtocolResult reportData(ProtocolDataFlags flags, qint64 progress,
                              qint64 progressMax) override {
        // The flags value is printed as an int and compared as is. For a 10-byte content both
        // progress and progressMax are 10, giving "data 13 10 10".
        calls << QStringLiteral("data %1 %2 %3").arg(flags.toInt()).arg(progress).arg(progressMax);
        return ProtocolResult::Ok;
    }
    ProtocolResult reportResult(ProtocolResult result, quint32 error,
                                const QString& text) override {
        // The result is printed as a signed number, so Ok with no error and no text gives "result
        // 0 0 ".
        calls << QStringLiteral("result %1 %2 %3").arg(qint32(result)).arg(error).arg(text);
        return ProtocolResult::Ok;
    }
    // Reports in the order they arrived.
    QStringList calls;
};

std::unique_ptr<QBuffer> bufferWith(const QByteArray& data) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    // Opened read-only at position 0; a handler may still move the position afterwards, as
    // readsInPieces does.
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

/// A handler that serves `content`, or declines when it is null, and notes each request text.
SchemeProtocol::RequestHandler serving(const QByteArray& content, QStringList* requests = nullptr) {
    // The request pointer is copied into the lambda, so the list must outlive the handler. A null
    // content declines, but an empty non-null one is served: serving({}) declines, while
    // serving("") serves zero bytes.
    return [content, requests](SchemeProtocol*, const QString& request,
                               std::unique_ptr<QIODevice>& stream) {
        if (requests)
            *requests << request;
        if (!content.isNull())
            stream = bufferWith(content);
    };
}

/// An active protocol for `scheme`.
std::unique_ptr<SchemeProtocol> protocolFor(const QString& scheme,
                                            SchemeProtocol::RequestHandler handler) {
    // Scheme and handler are set before activation, because registration happens on
    // setActive(true). Destroying the returned protocol unregisters it.
    auto protocol = std::make_unique<SchemeProtocol>();
    protocol->setScheme(scheme);
    protocol->setRequestHandler(std::move(handler));
    protocol->setActive(true);
    return protocol;
}

/// Starts a request for `url` and reads all its content; empty when declined.
QByteArray fetch(const QString& url, ProtocolResult* result = nullptr) {
    ProtocolRequest request;
    // The sink is created here and kept by nobody else, so its records are lost; only the start
    // result is passed back.
    const ProtocolResult started = request.start(url, std::make_shared<RecordingSink>());
    if (result)
        *result = started;
    // One read into 1024 zero bytes, which is enough for every content used here. The buffer is
    // then cut to n, so a declined request, which reads 0 bytes, gives an empty array.
    QByteArray data(1024, '\0');
    qint64 n = 0;
    request.read(data.data(), data.size(), n);
    data.truncate(n);
    return data;
}

} // namespace

class SchemeProtocolTest : public QObject {
    Q_OBJECT
private slots:
    // The scheme is the text before the first colon, looked up ignoring case; the handler gets
    // the rest.
    void routesByScheme_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("request");
        // The request text is everything after the first colon, so "epub:a:b" is served with "a:b"
        // and "epub:" with an empty request.
        QTest::newRow("plain") << "epub://local/a.html" << true << "//local/a.html";
        QTest::newRow("scheme case") << "EPUB://local/a.html" << true << "//local/a.html";
        QTest::newRow("first colon only") << "epub:a:b" << true << "a:b";
        QTest::newRow("nothing after colon") << "epub:" << true << "";
        QTest::newRow("no colon") << "epub//local/a.html" << false << "";
        QTest::newRow("other scheme") << "http://local/a.html" << false << "";
        // A colon with nothing before it names no scheme, so the request is not routed.
        QTest::newRow("empty scheme") << ":blank" << false << "";
    }
    void routesByScheme() {
        QFETCH(QString, url);
        QFETCH(bool, served);
        QFETCH(QString, request);
        QStringList requests;
        // Each row registers a fresh "epub" protocol, and requests records the text the handler
        // was given.
        const auto epub = protocolFor("epub", serving("content", &requests));
        ProtocolResult result = ProtocolResult::Ok;
        const QByteArray data = fetch(url, &result);
        // When the URL is not routed, the handler is never called, so requests stays empty as
        // well.
        QCOMPARE(result, served ? ProtocolResult::Ok : ProtocolResult::UseDefaultHandler);
        QCOMPARE(data, served ? QByteArray("content") : QByteArray());
        QCOMPARE(requests, served ? QStringList{request} : QStringList());
    }

    // Declining reports nothing and holds nothing; a handler that throws declines too.
    void declined_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no handler") << 0;
        QTest::newRow("handler leaves the stream null") << 1;
        QTest::newRow("handler throws") << 2;
    }
    void declined() {
        QFETCH(int, kind);
        // Indexed by kind: no handler, a handler that declines, and one that fills the stream and
        // then throws. The "partial" stream must be neither served nor reported.
        SchemeProtocol::RequestHandler handlers[] = {
            nullptr,
            serving({}),
            [](SchemeProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                stream = bufferWith("partial");
                throw EError("failed");
            },
        };
        const auto epub = protocolFor("epub", handlers[kind]);
        ProtocolRequest request;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(request.start("epub:x", sink), ProtocolResult::UseDefaultHandler);
        QCOMPARE(sink->calls, QStringList());
        // A count of 1 shows the declined request kept no reference to the sink.
        QCOMPARE(sink.use_count(), 1);
        char byte = 0;
        qint64 n = -1;
        // Reading a declined request finishes at once with zero bytes.
        QCOMPARE(request.read(&byte, 1, n), ProtocolResult::Done);
        QCOMPARE(n, 0);
    }

    void startNeedsSinkAndUrl() {
        const auto epub = protocolFor("epub", serving("content"));
        ProtocolRequest request;
        // A null sink and a null URL each throw ProtocolError.
        QVERIFY_THROWS_EXCEPTION(ProtocolError, request.start("epub:x", nullptr));
        QVERIFY_THROWS_EXCEPTION(ProtocolError,
                                 request.start(QString(), std::make_shared<RecordingSink>()));
    }

    // The whole content is announced at once and handed out from its start, E_PENDING while
    // bytes remain.
    void readsInPieces() {
        const auto epub = protocolFor(
            "epub", [](SchemeProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                auto buffer = bufferWith("0123456789");
                // The comparisons below expect all ten bytes, so start must read the stream from
                // its beginning.
                buffer->seek(10); // left at the end: Start rewinds
                stream = std::move(buffer);
            });
        ProtocolRequest request;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(request.start("epub:x", sink), ProtocolResult::Ok);
        // The data report gives the full size as both progress and maximum, and it comes before
        // the result.
        QCOMPARE(sink->calls, QStringList({"data 13 10 10", "result 0 0 "}));

        QByteArray got;
        QList<qint64> counts;
        QList<ProtocolResult> results;
        // Four reads of up to 4 bytes from 10 bytes give 4, 4, 2 and 0 bytes. The call that
        // reaches the end already answers Done, and so does every later call.
        for (int i = 0; i < 4; ++i) {
            char piece[4];
            qint64 n = -1;
            results << request.read(piece, 4, n);
            counts << n;
            got.append(piece, n);
        }
        QCOMPARE(got, QByteArray("0123456789"));
        QCOMPARE(counts, QList<qint64>({4, 4, 2, 0}));
        QCOMPARE(results, QList<ProtocolResult>({ProtocolResult::Pending, ProtocolResult::Pending,
                                                 ProtocolResult::Done, ProtocolResult::Done}));
    }

    // A handler that knows the content's type names it; the sink hears it before the data.
    void reportsTheTypeTheHandlerNames() {
        const auto epub = protocolFor(
            "epub", [](SchemeProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                stream = bufferWith("<p/>");
                // The content type is passed as a property on the stream object the handler
                // returns.
                stream->setProperty(SchemeProtocol::ContentTypeProperty, "application/xhtml+xml");
            });
        ProtocolRequest request;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(request.start("epub:x", sink), ProtocolResult::Ok);
        QCOMPARE(sink->calls,
                 QStringList({"progress 13 application/xhtml+xml", "data 13 4 4", "result 0 0 "}));
    }

    void emptyContent() {
        const auto epub = protocolFor("epub", serving(""));
        ProtocolRequest request;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(request.start("epub:x", sink), ProtocolResult::Ok);
        // Empty content is still served: the data report shows 0 of 0, and the first read is Done.
        QCOMPARE(sink->calls, QStringList({"data 13 0 0", "result 0 0 "}));
        char byte = 0;
        qint64 n = -1;
        QCOMPARE(request.read(&byte, 1, n), ProtocolResult::Done);
        QCOMPARE(n, 0);
    }

    // The content and the sink live until the last hold ends.
    void lockKeepsContentPastTerminate() {
        // The QPointer becomes null when the served buffer is destroyed, which reveals how long
        // the request keeps the stream.
        QPointer<QIODevice> served;
        const auto epub = protocolFor(
            "epub", [&served](SchemeProtocol*, const QString&, std::unique_ptr<QIODevice>& s) {
                s = bufferWith("content");
                served = s.get();
            });
        ProtocolRequest request;
        auto sink = std::make_shared<RecordingSink>();
        // The weak_ptr watches the sink after ownership is moved into the request.
        const std::weak_ptr<RecordingSink> held = sink;
        QCOMPARE(request.start("epub:x", std::move(sink)), ProtocolResult::Ok);
        QCOMPARE(request.lock(), ProtocolResult::Ok);
        // Terminating while locked must keep both the stream and the sink alive.
        QCOMPARE(request.terminate(), ProtocolResult::Ok);
        QVERIFY(served);
        QVERIFY(!held.expired());
        // Unlocking after terminate releases both the stream and the sink.
        QCOMPARE(request.unlock(), ProtocolResult::Ok);
        QVERIFY(!served);
        QVERIFY(held.expired());
    }

    void lastRegistrationWins() {
        const auto first = protocolFor("epub", serving("first"));
        // Scheme names are compared ignoring case, so "EPUB" takes the name from "epub" and
        // deactivates the first protocol.
        const auto second = protocolFor("EPUB", serving("second"));
        QVERIFY(!first->isActive());
        QVERIFY(second->isActive());
        QCOMPARE(fetch("epub:x"), QByteArray("second"));

        // The name is free once its holder goes, whether the earlier protocol is still there.
        second->setActive(false);
        ProtocolResult result = ProtocolResult::Ok;
        fetch("epub:x", &result);
        QCOMPARE(result, ProtocolResult::UseDefaultHandler);
        // Reactivating the first protocol claims the name again.
        first->setActive(true);
        QCOMPARE(fetch("epub:x"), QByteArray("first"));
    }

    void destroyingUnregisters() {
        auto epub = protocolFor("epub", serving("content"));
        // Destroying the protocol is enough to drop its registration.
        epub.reset();
        ProtocolResult result = ProtocolResult::Ok;
        fetch("epub:x", &result);
        QCOMPARE(result, ProtocolResult::UseDefaultHandler);
    }

    void protocolNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // The rows accept a letter or underscore first and then letters, digits or underscores,
        // including letters beyond ASCII; dots, dashes, spaces and an empty name are rejected.
        QTest::newRow("digit first") << "1abc" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dash") << "a-b" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("letters digits underscore") << "epub2" << true;
        QTest::newRow("underscore first") << "_x9" << true;
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("liv\u00e9r\u00e9") << true;
    }
    void protocolNames() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        const auto epub = protocolFor("epub", serving("content"));
        if (!valid) {
            try {
                // A rejected name throws InvalidSchemeMessage, and the protocol keeps its old
                // scheme, stays active and still serves.
                epub->setScheme(name);
                QFAIL("an invalid name was taken");
            } catch (const ProtocolError& e) {
                QCOMPARE(e.message(), SchemeProtocol::InvalidSchemeMessage);
            }
            QCOMPARE(epub->scheme(), QString("epub"));
            QVERIFY(epub->isActive());
            QCOMPARE(fetch("epub:x"), QByteArray("content"));
            return;
        }
        epub->setScheme(name);
        QCOMPARE(epub->scheme(), name);
        // A valid new name is routed at once because the protocol is active.
        QCOMPARE(fetch(name + ":x"), QByteArray("content"));
    }

    // An active protocol moves its registration; an inactive one registers nothing.
    void renamingMovesTheRegistration() {
        const auto epub = protocolFor("epub", serving("content"));
        epub->setScheme("epub2");
        QVERIFY(epub->isActive());
        // After the rename only the new name is routed; the old one falls back to the default
        // handler.
        QCOMPARE(fetch("epub2:x"), QByteArray("content"));
        ProtocolResult result = ProtocolResult::Ok;
        fetch("epub:x", &result);
        QCOMPARE(result, ProtocolResult::UseDefaultHandler);

        epub->setActive(false);
        // Renaming an inactive protocol stores the name but registers nothing.
        epub->setScheme("epub3");
        QVERIFY(!epub->isActive());
        fetch("epub3:x", &result);
        QCOMPARE(result, ProtocolResult::UseDefaultHandler);
    }

    void createInstance_data() {
        QTest::addColumn<QString>("iid");
        QTest::addColumn<ProtocolResult>("result");
        QTest::newRow("unknown interface")
            << ProtocolRequestFactory::UnknownInterface << ProtocolResult::Ok;
        QTest::newRow("request interface")
            << ProtocolRequestFactory::RequestInterface << ProtocolResult::Ok;
        QTest::newRow("request interface, lower case")
            << ProtocolRequestFactory::RequestInterface.toLower() << ProtocolResult::Ok;
        QTest::newRow("request root interface")
            << ProtocolRequestFactory::RequestRootInterface << ProtocolResult::NoInterface;
        QTest::newRow("empty") << QString() << ProtocolResult::NoInterface;
    }
    void createInstance() {
        QFETCH(QString, iid);
        QFETCH(ProtocolResult, result);
        int outer = 0;
        std::shared_ptr<ProtocolRequest> request;
        QCOMPARE(ProtocolRequestFactory().createInstance(&outer, iid, request), result);
        // A request is produced exactly when the call answers Ok.
        QCOMPARE(request != nullptr, result == ProtocolResult::Ok);
    }

    // A request started on another thread is served on the protocol's thread while that
    // thread runs its event loop; the content is read on the requesting thread.
    void servesRequestsFromOtherThreads() {
        QThread* handlerThread = nullptr;
        const auto epub = protocolFor(
            "epub", [&](SchemeProtocol*, const QString& request, std::unique_ptr<QIODevice>& s) {
                handlerThread = QThread::currentThread();
                // The content echoes the request text, so the worker's result shows which text the
                // handler received.
                s = bufferWith(request.toUtf8());
            });
        QByteArray got;
        ProtocolResult result = ProtocolResult::Ok;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { got = fetch("epub://local/a.html", &result); }));
        QSignalSpy finished(worker.get(), &QThread::finished);
        worker->start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(result, ProtocolResult::Ok);
        QCOMPARE(got, QByteArray("//local/a.html"));
        // The handler ran on the test thread, not on the worker.
        QCOMPARE(handlerThread, QThread::currentThread());
    }

    // The handler runs on this thread while the worker waits for it; registering a scheme from
    // inside it must not wait for the worker.
    void handlerMayRegisterWhileAnotherThreadWaits() {
        SchemeProtocol other;
        // The "other" protocol is named here but registered only from inside the handler, while
        // the worker is still waiting for the content.
        other.setScheme("other");
        const auto epub = protocolFor(
            "epub", [&](SchemeProtocol*, const QString&, std::unique_ptr<QIODevice>& s) {
                other.setActive(true);
                s = bufferWith("content");
            });
        QByteArray got;
        std::unique_ptr<QThread> worker(QThread::create([&] { got = fetch("epub:x"); }));
        QSignalSpy finished(worker.get(), &QThread::finished);
        worker->start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(got, QByteArray("content"));
        QVERIFY(other.isActive());
    }
};

// A GUI-less main, so no widgets are created for these tests.
QTEST_GUILESS_MAIN(SchemeProtocolTest)
#include "test_scheme_protocol.moc"
