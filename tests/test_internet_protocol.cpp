/*
 * Tests scheme routing for TInternetProtocol components and TInternetProtocolHandler requests. A
 * component that is active registers its scheme name together with a TProtocolRequest callback.
 * TInternetProtocolHandler::Start splits the URL at its first colon and finds the active component
 * for that scheme. It asks the callback for a QIODevice, then reports the content's type, its size
 * and the result to the sink before Read hands out the bytes. The helpers here build a sink that
 * logs each report as a line of text, a callback that serves a buffer, an active component and a
 * one-shot fetch. Each slot makes its own components, and they unregister when destroyed at the
 * end of the slot.
 */
#include "protocol/InternetProtocol.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

/// Records what a request reports.
class RecordingSink : public IInternetProtocolSink {
public:
    // Logs the status code and the text together, so a content type reported with code 13 becomes
    // the line "progress 13 application/xhtml+xml" that the tests expect.
    HRESULT ReportProgress(quint32 ulStatusCode, const QString& szStatusText) override {
        calls << QStringLiteral("progress %1 %2").arg(ulStatusCode).arg(szStatusText);
        return Inet::S_OK;
    }
    // Logs the flags, the bytes so far and the total; "data 13 10 10" means all 10 bytes were
    // announced in one report.
    HRESULT ReportData(quint32 grfBSCF, qint64 ulProgress, qint64 ulProgressMax) override {
        calls << QStringLiteral("data %1 %2 %3").arg(grfBSCF).arg(ulProgress).arg(ulProgressMax);
        return Inet::S_OK;
    }
    // S_OK prints as 0, and an empty result text leaves a trailing space, which gives the expected
    // line "result 0 0 ".
    HRESULT ReportResult(HRESULT hrResult, quint32 dwError, const QString& szResult) override {
        calls << QStringLiteral("result %1 %2 %3").arg(hrResult).arg(dwError).arg(szResult);
        return Inet::S_OK;
    }
    // One line per report, in the order the reports arrived; the tests compare the whole list.
    QStringList calls;
};

// The buffer is opened read-only at position 0, so a reader gets the data from its first byte.
std::unique_ptr<QBuffer> bufferWith(const QByteArray& data) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

/// A handler that serves `content`, or declines when it is null, and notes each request text.
TProtocolRequest serving(const QByteArray& content, QStringList* requests = nullptr) {
    // Captures `content` by value and `requests` as a pointer, so the list passed in must outlive
    // the component that holds this callback.
    return [content, requests](TInternetProtocol*, const QString& request,
                               std::unique_ptr<QIODevice>& stream) {
        if (requests)
            *requests << request;
        // The test is isNull, not isEmpty: serving("") serves empty content (see emptyContent),
        // while serving({}) leaves the stream null and so declines.
        if (!content.isNull())
            stream = bufferWith(content);
    };
}

/// An active component for `scheme`.
std::unique_ptr<TInternetProtocol> component(const QString& scheme, TProtocolRequest handler) {
    // Returned through unique_ptr so that a test can destroy the component and remove its
    // registration, as destroyingUnregisters does.
    auto c = std::make_unique<TInternetProtocol>();
    c->SetProtocol(scheme);
    c->OnRequestStream = std::move(handler);
    c->SetActive(true);
    return c;
}

/// Starts a request for `url` and reads all its content; empty when declined.
QByteArray fetch(const QString& url, HRESULT* result = nullptr) {
    // A new handler for each call, and the sink is dropped when it returns, so no state carries
    // over between fetches.
    TInternetProtocolHandler handler;
    const HRESULT started = handler.Start(url, std::make_shared<RecordingSink>());
    if (result)
        *result = started;
    // Reads once into 1024 bytes, so longer content would be cut off; every content served here is
    // shorter. When the request was declined, Read reports n = 0 and the result is empty.
    QByteArray data(1024, '\0');
    qint64 n = 0;
    handler.Read(data.data(), data.size(), n);
    data.truncate(n);
    return data;
}

} // namespace

// Each slot builds its own components and handlers; the registry they share sees only the
// components of the current slot.
class InternetProtocolTest : public QObject {
    Q_OBJECT
private slots:
    // The scheme is the text before the first colon, looked up ignoring case; the handler gets
    // the rest.
    void routesByScheme_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("request");
        QTest::newRow("plain") << "epub://local/a.html" << true << "//local/a.html";
        QTest::newRow("scheme case") << "EPUB://local/a.html" << true << "//local/a.html";
        // Only the first colon splits the URL, so "epub:a:b" is served with request "a:b".
        QTest::newRow("first colon only") << "epub:a:b" << true << "a:b";
        QTest::newRow("nothing after colon") << "epub:" << true << "";
        QTest::newRow("no colon") << "epub//local/a.html" << false << "";
        QTest::newRow("other scheme") << "http://local/a.html" << false << "";
        // An empty scheme is never matched, even though a scheme is registered.
        QTest::newRow("empty scheme") << ":blank" << false << "";
    }
    void routesByScheme() {
        QFETCH(QString, url);
        QFETCH(bool, served);
        QFETCH(QString, request);
        QStringList requests;
        // `requests` collects each request text that reaches the handler, so a declined fetch can
        // also be checked to have not called it.
        const auto epub = component("epub", serving("content", &requests));
        HRESULT result = 0;
        const QByteArray data = fetch(url, &result);
        // A served URL gives S_OK; any other URL gives INET_E_USE_DEFAULT_PROTOCOLHANDLER and no
        // data.
        QCOMPARE(result, served ? Inet::S_OK : Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        QCOMPARE(data, served ? QByteArray("content") : QByteArray());
        QCOMPARE(requests, served ? QStringList{request} : QStringList());
    }

    // Declining reports nothing and holds nothing; a handler that throws declines too.
    void declined_data() {
        // `kind` indexes the handlers array below: 0 no callback, 1 a callback that leaves the
        // stream null, 2 a callback that throws.
        QTest::addColumn<int>("kind");
        QTest::newRow("no handler") << 0;
        QTest::newRow("handler leaves the stream null") << 1;
        QTest::newRow("handler throws") << 2;
    }
    void declined() {
        QFETCH(int, kind);
        TProtocolRequest handlers[] = {
            nullptr,
            serving({}),
            [](TInternetProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                stream = bufferWith("partial");
                // The stream is set before the throw, so this checks that Start drops the partial
                // stream rather than serving "partial".
                throw EError("failed");
            },
        };
        const auto epub = component("epub", handlers[kind]);
        TInternetProtocolHandler handler;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(handler.Start("epub:x", sink), Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        QCOMPARE(sink->calls, QStringList());
        // A use count of 1 means the handler kept no copy of the sink after declining.
        QCOMPARE(sink.use_count(), 1);
        char byte = 0;
        // n starts at -1 so that the check below proves Read wrote 0 into it.
        qint64 n = -1;
        QCOMPARE(handler.Read(&byte, 1, n), Inet::S_FALSE);
        QCOMPARE(n, 0);
    }

    void startNeedsSinkAndUrl() {
        const auto epub = component("epub", serving("content"));
        TInternetProtocolHandler handler;
        // A null sink or an empty URL is an error thrown as EInternetException, not a declined
        // request with a result code.
        QVERIFY_THROWS_EXCEPTION(EInternetException, handler.Start("epub:x", nullptr));
        QVERIFY_THROWS_EXCEPTION(EInternetException,
                                 handler.Start(QString(), std::make_shared<RecordingSink>()));
    }

    // The whole content is announced at once and handed out from its start, E_PENDING while
    // bytes remain.
    void readsInPieces() {
        const auto epub = component(
            "epub", [](TInternetProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                auto buffer = bufferWith("0123456789");
                buffer->seek(10); // left at the end: Start rewinds
                stream = std::move(buffer);
            });
        TInternetProtocolHandler handler;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(handler.Start("epub:x", sink), Inet::S_OK);
        // The whole 10-byte size is announced during Start, before any Read, followed by the
        // result.
        QCOMPARE(sink->calls, QStringList({"data 13 10 10", "result 0 0 "}));

        QByteArray got;
        QList<qint64> counts;
        QList<HRESULT> results;
        // Four reads of 4 bytes over 10 bytes give 4, 4, 2 and 0. Each read that leaves bytes
        // behind returns E_PENDING; the read that reaches the end, and every read after it,
        // returns S_FALSE.
        for (int i = 0; i < 4; ++i) {
            char piece[4];
            qint64 n = -1;
            results << handler.Read(piece, 4, n);
            counts << n;
            got.append(piece, n);
        }
        QCOMPARE(got, QByteArray("0123456789"));
        QCOMPARE(counts, QList<qint64>({4, 4, 2, 0}));
        QCOMPARE(results,
                 QList<HRESULT>({Inet::E_PENDING, Inet::E_PENDING, Inet::S_FALSE, Inet::S_FALSE}));
    }

    // A handler that knows the content's type names it; the sink hears it before the data.
    void reportsTheTypeTheHandlerNames() {
        const auto epub = component(
            "epub", [](TInternetProtocol*, const QString&, std::unique_ptr<QIODevice>& stream) {
                stream = bufferWith("<p/>");
                // The content type travels as a property on the stream; without it no progress
                // line is reported, as the other tests show.
                stream->setProperty(Inet::ContentTypeProperty, "application/xhtml+xml");
            });
        TInternetProtocolHandler handler;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(handler.Start("epub:x", sink), Inet::S_OK);
        QCOMPARE(sink->calls,
                 QStringList({"progress 13 application/xhtml+xml", "data 13 4 4", "result 0 0 "}));
    }

    void emptyContent() {
        // Empty but not null content is served: S_OK and "data 13 0 0", and the first Read gives
        // S_FALSE with 0 bytes.
        const auto epub = component("epub", serving(""));
        TInternetProtocolHandler handler;
        auto sink = std::make_shared<RecordingSink>();
        QCOMPARE(handler.Start("epub:x", sink), Inet::S_OK);
        QCOMPARE(sink->calls, QStringList({"data 13 0 0", "result 0 0 "}));
        char byte = 0;
        qint64 n = -1;
        QCOMPARE(handler.Read(&byte, 1, n), Inet::S_FALSE);
        QCOMPARE(n, 0);
    }

    // The content and the sink live until the last hold ends.
    void lockKeepsContentPastTerminate() {
        // QPointer turns null when the served buffer is deleted, which shows when the handler lets
        // go of it.
        QPointer<QIODevice> served;
        const auto epub = component(
            "epub", [&served](TInternetProtocol*, const QString&, std::unique_ptr<QIODevice>& s) {
                s = bufferWith("content");
                served = s.get();
            });
        TInternetProtocolHandler handler;
        auto sink = std::make_shared<RecordingSink>();
        // The weak_ptr watches the sink without keeping it alive; the sink is moved into Start, so
        // after that the handler holds the only owner.
        const std::weak_ptr<RecordingSink> held = sink;
        QCOMPARE(handler.Start("epub:x", std::move(sink)), Inet::S_OK);
        // LockRequest keeps the content and the sink past Terminate; UnlockRequest then releases
        // both.
        QCOMPARE(handler.LockRequest(), Inet::S_OK);
        QCOMPARE(handler.Terminate(), Inet::S_OK);
        QVERIFY(served);
        QVERIFY(!held.expired());
        QCOMPARE(handler.UnlockRequest(), Inet::S_OK);
        QVERIFY(!served);
        QVERIFY(held.expired());
    }

    void lastRegistrationWins() {
        const auto first = component("epub", serving("first"));
        // Scheme names differ only in case, so "EPUB" takes the name from "epub" and makes the
        // first component inactive.
        const auto second = component("EPUB", serving("second"));
        QVERIFY(!first->Active());
        QVERIFY(second->Active());
        QCOMPARE(fetch("epub:x"), QByteArray("second"));

        // The name is free once its holder goes, whether the earlier component is still there.
        second->SetActive(false);
        // After the second component is deactivated the scheme is unregistered; the first
        // component is not activated again on its own.
        HRESULT result = 0;
        fetch("epub:x", &result);
        QCOMPARE(result, Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
        first->SetActive(true);
        QCOMPARE(fetch("epub:x"), QByteArray("first"));
    }

    void destroyingUnregisters() {
        auto epub = component("epub", serving("content"));
        epub.reset();
        HRESULT result = 0;
        fetch("epub:x", &result);
        QCOMPARE(result, Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    }

    void protocolNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        // Together these rows give the rule: a letter or underscore first, then letters, digits or
        // underscores, where letters may be beyond ASCII.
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
        const auto epub = component("epub", serving("content"));
        if (!valid) {
            // A rejected name throws with InvalidProtocolMessage and leaves the old name, the
            // active state and the registration in place.
            try {
                epub->SetProtocol(name);
                QFAIL("an invalid name was taken");
            } catch (const EInternetException& e) {
                QCOMPARE(e.message(), TInternetProtocol::InvalidProtocolMessage);
            }
            QCOMPARE(epub->Protocol(), QString("epub"));
            QVERIFY(epub->Active());
            QCOMPARE(fetch("epub:x"), QByteArray("content"));
            return;
        }
        epub->SetProtocol(name);
        QCOMPARE(epub->Protocol(), name);
        QCOMPARE(fetch(name + ":x"), QByteArray("content"));
    }

    // An active component moves its registration; an inactive one registers nothing.
    void renamingMovesTheRegistration() {
        const auto epub = component("epub", serving("content"));
        // Renaming an active component registers the new name and frees the old one.
        epub->SetProtocol("epub2");
        QVERIFY(epub->Active());
        QCOMPARE(fetch("epub2:x"), QByteArray("content"));
        HRESULT result = 0;
        fetch("epub:x", &result);
        QCOMPARE(result, Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);

        epub->SetActive(false);
        // An inactive component takes the new name but registers nothing under it.
        epub->SetProtocol("epub3");
        QVERIFY(!epub->Active());
        fetch("epub3:x", &result);
        QCOMPARE(result, Inet::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    }

    void createInstance_data() {
        QTest::addColumn<QString>("iid");
        QTest::addColumn<HRESULT>("result");
        // IUnknown and IInternetProtocol are accepted, the second also in lower case;
        // IInternetProtocolRoot and an empty iid give E_NOINTERFACE.
        QTest::newRow("IUnknown") << Inet::IID_IUnknown << Inet::S_OK;
        QTest::newRow("IInternetProtocol") << Inet::IID_IInternetProtocol << Inet::S_OK;
        QTest::newRow("IInternetProtocol, lower case")
            << Inet::IID_IInternetProtocol.toLower() << Inet::S_OK;
        QTest::newRow("IInternetProtocolRoot")
            << Inet::IID_IInternetProtocolRoot << Inet::E_NOINTERFACE;
        QTest::newRow("empty") << QString() << Inet::E_NOINTERFACE;
    }
    void createInstance() {
        QFETCH(QString, iid);
        QFETCH(HRESULT, result);
        // `outer` is only an address handed to CreateInstance; obj is expected to be set exactly
        // when the result is S_OK.
        int outer = 0;
        std::shared_ptr<TInternetProtocolHandler> obj;
        QCOMPARE(TInternetProtocolHandlerFactory().CreateInstance(&outer, iid, obj), result);
        QCOMPARE(obj != nullptr, result == Inet::S_OK);
    }

    // A request started on another thread is served on the component's thread while that
    // thread runs its event loop; the content is read on the requesting thread.
    void servesRequestsFromOtherThreads() {
        QThread* handlerThread = nullptr;
        const auto epub = component(
            "epub", [&](TInternetProtocol*, const QString& request, std::unique_ptr<QIODevice>& s) {
                handlerThread = QThread::currentThread();
                // The callback echoes the request text as the content, so the data read back shows
                // which request was served.
                s = bufferWith(request.toUtf8());
            });
        QByteArray got;
        HRESULT result = 0;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { got = fetch("epub://local/a.html", &result); }));
        QSignalSpy finished(worker.get(), &QThread::finished);
        worker->start();
        // QSignalSpy::wait spins this thread's event loop for up to 60 seconds until the worker
        // ends.
        QVERIFY(finished.wait(60000));
        QCOMPARE(result, Inet::S_OK);
        QCOMPARE(got, QByteArray("//local/a.html"));
        QCOMPARE(handlerThread, QThread::currentThread());
    }

    // The handler runs on this thread while the worker waits for it; registering a scheme from
    // inside it must not wait for the worker.
    void handlerMayRegisterWhileAnotherThreadWaits() {
        // Constructed inactive; it is activated only from inside the epub callback, while the
        // worker is still inside Start.
        TInternetProtocol other;
        other.SetProtocol("other");
        const auto epub = component(
            "epub", [&](TInternetProtocol*, const QString&, std::unique_ptr<QIODevice>& s) {
                other.SetActive(true);
                s = bufferWith("content");
            });
        QByteArray got;
        std::unique_ptr<QThread> worker(QThread::create([&] { got = fetch("epub:x"); }));
        QSignalSpy finished(worker.get(), &QThread::finished);
        worker->start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(got, QByteArray("content"));
        QVERIFY(other.Active());
    }
};

// Runs with a QCoreApplication, with no widgets or GUI.
QTEST_GUILESS_MAIN(InternetProtocolTest)
#include "test_internet_protocol.moc"
