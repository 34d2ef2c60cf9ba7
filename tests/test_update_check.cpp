/*
 * Tests the update command checkForUpdates against local web servers: a python http.server that
 * serves a temporary folder for most cases, plus in-test TCP servers that stall, hold or refuse
 * requests. Each case writes version.html and setup.exe into the served "pagolin" folder and
 * points PAGOLIN_UPDATE_URL and TMPDIR at per-case places. MessageBoxRecorder answers every box
 * with one fixed button, and an Ending receives the command's quit, start-installer and end hooks.
 * init() and cleanup() bracket each case, resetting the served files and the temporary folder.
 * Results are judged by the boxes shown, the files left behind and the hook counts.
 */
#include "app/MessageBoxes.h"
#include "app/UpdateChecker.h"
#include "tests/MessageBoxRecorder.h"
#include "util/Utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <utility>

namespace {

// Which box theVersionPageDecides expects: the "latest" notice, the download offer, or an error
// box.
enum class Outcome { Latest, Offered, CheckFailed };

// Lowercase hex, the form the digest line is written in; one data row checks that capitals are
// accepted too.
QByteArray sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives empty bytes, so comparisons against expected contents
    // simply fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

/// The bytes of a program this machine runs.
QByteArray realProgram() {
    // A real executable for this machine; its ELF header supplies the bytes that the installer
    // rows alter.
    return fileBytes(QStringLiteral("/bin/true"));
}

/// `program` with one byte of its ELF header changed.
QByteArray patched(QByteArray program, int offset, char value) {
    // The program is taken by value, so the caller's copy keeps its original header.
    program[offset] = value;
    return program;
}

/// What the command asked of the application at its end, and whether it has ended.
struct Ending {
    // How often the quit hook ran; expected to be 1 only after a valid installer was started.
    int quits = 0;
    // Paths handed to the start hook, in call order.
    QStringList started;
    // How often the end hook ran; each finished command is expected to end exactly once.
    int ends = 0;
    // The lambdas capture this, so the Ending must stay alive for as long as the command may still
    // call its hooks.
    UpdateHooks hooks() {
        return {[this] { ++quits; }, [this](const QString& exe) { started << exe; },
                [this] { ++ends; }};
    }
};

/// Starts the command and waits for its end; false when it did not end.
bool runCommand(Ending& ending, QWidget* window = nullptr) {
    checkForUpdates(window, ending.hooks());
    // Waits up to 60 s for the first end, then also requires that no second end has happened by
    // then.
    return QTest::qWaitFor([&ending] { return ending.ends > 0; }, 60000) && ending.ends == 1;
}

/// The boxes the command showed: its messages as they stand, error boxes marked "error: ".
QStringList shownBoxes(const MessageBoxRecorder& boxes) {
    QStringList out;
    for (const MessageBoxRequest& r : boxes.shown)
        out << (r.icon == QMessageBox::Critical ? QStringLiteral("error: ") : QString()) + r.text;
    return out;
}

/// A web server on the loopback host that holds each request until answer() is called.
class HoldingServer : public QObject {
public:
    HoldingServer() {
        // No port is given, so the system picks a free one; url() reports it.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // Requests are recorded and the socket is parked unanswered, which keeps the command
            // waiting until the test calls answer().
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                requests << socket->readAll();
                m_waiting << socket;
            });
        });
    }
    QByteArray url() const {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort());
    }
    /// Answers every request held so far with `body`.
    void answer(const QByteArray& body) {
        // std::exchange empties the waiting list before writing, so each socket is answered once
        // and later requests wait for the next answer().
        for (QTcpSocket* socket : std::exchange(m_waiting, {})) {
            // Content-Length plus Connection: close lets the client read the whole body and then
            // see the connection end.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    }

    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_waiting;
};

const QString LatestText = QStringLiteral("You have the latest version installed.");
const QString OfferText =
    QStringLiteral("New version available, would you like to download and install it?");
// The prefix comes from shownBoxes(); the rest is matched character for character against what the
// command shows.
const QString SetupErrorBox = QStringLiteral("error: Error downloding setup.");

/// Presses Cancel on the first progress dialog that comes up.
class CancelProgress : public QObject {
public:
    bool seen = false;

protected:
    // Installed on qApp, this sees events for every object; only the first Show of a
    // QProgressDialog acts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !seen) {
            seen = true;
            // Queued, so the click lands after the dialog has finished showing; findChild takes
            // the first push button, expected to be Cancel.
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->findChild<QPushButton*>()->click(); },
                Qt::QueuedConnection);
        }
        // Returning false lets every event, the Show included, reach its target.
        return false;
    }
};

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    // One web server for all cases, serving the folder the cases fill.
    void initTestCase() {
        // Started once for the whole run; each case changes only the files under the served
        // folder.
        QVERIFY(m_serverRoot.isValid());
        QVERIFY(QDir(m_serverRoot.path()).mkpath(QStringLiteral("pagolin")));
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is needed for the test web server");
        m_server.setProgram(python);
        // Port 0 makes python pick a free port. -u keeps stdout unbuffered, so the banner naming
        // the port reaches the pipe at once instead of waiting in a buffer.
        m_server.setArguments({"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                               m_serverRoot.path(), "0"});
        // http.server logs each request on stderr; discarding it keeps that output from filling
        // the pipe.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        static const QRegularExpression serving(QStringLiteral("port (\\d+)"));
        QByteArray banner;
        QRegularExpressionMatch match;
        while (!(match = serving.match(QString::fromLatin1(banner))).hasMatch()) {
            QVERIFY2(m_server.waitForReadyRead(30000), "the test web server did not start");
            banner += m_server.readAllStandardOutput();
        }
        m_serverUrl = QStringLiteral("http://127.0.0.1:") + match.captured(1);
        // Saved so cleanup() can put TMPDIR back after each case redirects it.
        m_oldTmpDir = qgetenv("TMPDIR");
    }

    void cleanupTestCase() {
        m_server.kill();
        m_server.waitForFinished();
        qunsetenv("PAGOLIN_UPDATE_URL");
    }

    void init() {
        // A fresh folder per case, checked afterwards for leftovers.
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
        qputenv("PAGOLIN_UPDATE_URL", m_serverUrl.toUtf8());
        // Files from the previous case are removed, so a case that writes no version.html gets a
        // 404.
        QFile::remove(serverFile("version.html"));
        QFile::remove(serverFile("setup.exe"));
    }

    void cleanup() {
        qputenv("TMPDIR", m_oldTmpDir);
        m_temp.reset();
    }

    void theVersionPageDecides_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<Outcome>("outcome");
        // The current version is taken as 1.0 here: the same or a lower number means "latest", a
        // higher one means "offered".
        QTest::newRow("same version") << QByteArray("version=1.0\n") << Outcome::Latest;
        QTest::newRow("older version") << QByteArray("version=0.9\n") << Outcome::Latest;
        QTest::newRow("1.01") << QByteArray("version=1.01\n") << Outcome::Offered;
        QTest::newRow("comma as separator") << QByteArray("version=1,5\n") << Outcome::Offered;
        QTest::newRow("name in other case") << QByteArray("Version=2\n") << Outcome::Offered;
        // A blank before '=' makes the line unrecognised, so the page counts as having no version
        // and the result is "latest".
        QTest::newRow("blank before '='") << QByteArray("version =2\n") << Outcome::Latest;
        QTest::newRow("the first of two lines counts")
            << QByteArray("version=1.0\nversion=2\n") << Outcome::Latest;
        QTest::newRow("after other lines, CR LF")
            << QByteArray("name=Pagolin\r\nversion=2\r\n") << Outcome::Offered;
        QTest::newRow("no version line")
            << QByteArray("<html><body>name=x</body></html>\n") << Outcome::Latest;
        QTest::newRow("no number") << QByteArray("version=two\n") << Outcome::Latest;
        QTest::newRow("UTF-16 with byte-order mark")
            << QByteArray("\xff\xfev\0e\0r\0s\0i\0o\0n\0=\0\x32\0", 20) << Outcome::Offered;
        QTest::newRow("no version page") << QByteArray() << Outcome::CheckFailed;
        QTest::newRow("a page too large to be one")
            << "version=2\n" + QByteArray(2 * 1024 * 1024, 'x') << Outcome::CheckFailed;
    }

    void theVersionPageDecides() {
        QFETCH(QByteArray, page);
        QFETCH(Outcome, outcome);
        // A null page means no version.html at all, so the server answers 404 File not found.
        if (!page.isNull())
            writeFile(serverFile("version.html"), page);
        // An installer is present, but the recorder answers No, so nothing may be downloaded.
        writeFile(serverFile("setup.exe"), realProgram());
        MessageBoxRecorder boxes(QMessageBox::No);
        Ending ending;

        QVERIFY(runCommand(ending));
        switch (outcome) {
        case Outcome::Latest:
            QCOMPARE(shownBoxes(boxes), QStringList{LatestText});
            QCOMPARE(boxes.shown.at(0).buttons, QMessageBox::Ok);
            break;
        case Outcome::Offered:
            QCOMPARE(shownBoxes(boxes), QStringList{OfferText});
            QCOMPARE(boxes.shown.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
            break;
        case Outcome::CheckFailed:
            QCOMPARE(shownBoxes(boxes),
                     QStringList{page.isNull() ? QStringLiteral("error: Cannot check for updates: "
                                                                "the server answered 404 File not "
                                                                "found.")
                                               : QStringLiteral("error: Cannot check for updates: "
                                                                "the server sent more than "
                                                                "1048576 bytes.")});
            break;
        }
        // Nothing is left in the temporary folder: the page is read in memory, and "No"
        // downloads nothing.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QCOMPARE(ending.quits, 0);
    }

    void aServerThatIsDownFailsTheCheck() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // The port was free a moment ago and nothing listens on it now, so the connection is
        // refused.
        closed.close();
        qputenv("PAGOLIN_UPDATE_URL", "http://127.0.0.1:" + QByteArray::number(port));
        MessageBoxRecorder boxes(QMessageBox::Yes);
        Ending ending;
        QVERIFY(runCommand(ending));
        QCOMPARE(boxes.shown.size(), 1);
        const QString error = shownBoxes(boxes).at(0);
        QVERIFY2(error.startsWith(QStringLiteral("error: Cannot check for updates: ")),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
    }

    void theInstallerIsCheckedBeforeItStarts_data() {
        const QByteArray program = realProgram();
        QVERIFY(program.startsWith("\x7f"
                                   "ELF"));
        const QByteArray html = "<html><body>Not found</body></html>\n";
        // Byte 18 is the low byte of the ELF e_machine field; adding 1 names another machine.
        const char otherMachine = char(program.at(18) + 1);
        // Byte 4 is the ELF class: 1 for 32-bit, 2 for 64-bit; the other value is chosen.
        const char otherClass = char(program.at(4) == 2 ? 1 : 2);
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<QByteArray>("digestLine");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a program for this machine with its digest")
            << program << "sha256=" + sha256Hex(program) << true;
        QTest::newRow("the digest in capitals")
            << program << "sha256=" + sha256Hex(program).toUpper() << true;
        QTest::newRow("a wrong digest")
            << program << "sha256=" + sha256Hex("something else") << false;
        QTest::newRow("no digest line") << program << QByteArray() << false;
        QTest::newRow("a shortened digest")
            << program << "sha256=" + sha256Hex(program).left(62) << false;
        QTest::newRow("an HTML page with its digest")
            << html << "sha256=" + sha256Hex(html) << false;
        const QByteArray foreign = patched(program, 18, otherMachine);
        QTest::newRow("a program for another machine")
            << foreign << "sha256=" + sha256Hex(foreign) << false;
        const QByteArray otherWidth = patched(program, 4, otherClass);
        QTest::newRow("a program of the other word size")
            << otherWidth << "sha256=" + sha256Hex(otherWidth) << false;
        QTest::newRow("no installer on the server")
            << QByteArray() << "sha256=" + sha256Hex("") << false;
    }

    void theInstallerIsCheckedBeforeItStarts() {
        QFETCH(QByteArray, installer);
        QFETCH(QByteArray, digestLine);
        QFETCH(bool, valid);
        writeFile(serverFile("version.html"), "version=1.5\n" + digestLine + "\n");
        if (!installer.isNull())
            writeFile(serverFile("setup.exe"), installer);
        // Files an earlier run left behind.
        const QString tmp = tempDir() + QStringLiteral("PagolinSetup.tmp");
        const QString exe = tempDir() + QStringLiteral("PagolinSetup.exe");
        writeFile(tmp, "stale download");
        writeFile(exe, "stale installer");
        MessageBoxRecorder boxes(QMessageBox::Yes);
        Ending ending;

        QVERIFY(runCommand(ending));
        QVERIFY(!QFile::exists(tmp));
        if (!valid) {
            QCOMPARE(shownBoxes(boxes), (QStringList{OfferText, SetupErrorBox}));
            QCOMPARE(fileBytes(exe), QByteArray("stale installer"));
            QCOMPARE(ending.quits, 0);
            QVERIFY(ending.started.isEmpty());
            return;
        }
        QCOMPARE(shownBoxes(boxes), QStringList{OfferText});
        QCOMPARE(fileBytes(exe), installer);
        // Read, write and execute for the owner only; on Unix Qt reports the User flags the same
        // as the Owner flags.
        QCOMPARE(QFile::permissions(exe), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(ending.quits, 1);
        QCOMPARE(ending.started, QStringList{exe});
    }

    void cancelEndsTheDownloadQuietly() {
        // python's server sends whole files; this one sends a start and then nothing more.
        QTcpServer stalling;
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        QList<QByteArray> requests;
        QList<QTcpSocket*> connections;
        connect(&stalling, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = stalling.nextPendingConnection();
            connections << socket;
            // The socket is the context object, so this handler goes away together with its
            // socket.
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                const QByteArray request = socket->readAll();
                requests << request;
                if (request.startsWith("GET /pagolin/version.html ")) {
                    // Content-Length 12 matches "version=1.5\n" exactly: 11 characters plus the
                    // newline.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 12\r\n"
                                  "Connection: close\r\n\r\nversion=1.5\n");
                    socket->disconnectFromHost();
                } else {
                    // 1000000 bytes are announced, only 1000 are sent, and the connection stays
                    // open, so the download stays in progress until Cancel.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" +
                                  QByteArray(1000, 'x'));
                }
            });
        });
        qputenv("PAGOLIN_UPDATE_URL",
                "http://127.0.0.1:" + QByteArray::number(stalling.serverPort()));
        CancelProgress cancel;
        // Installed before the command runs, so the progress dialog's first Show is already
        // watched.
        qApp->installEventFilter(&cancel);
        MessageBoxRecorder boxes(QMessageBox::Yes);
        Ending ending;

        const bool ended = runCommand(ending);
        qApp->removeEventFilter(&cancel);
        QVERIFY(ended);
        QVERIFY(cancel.seen);
        QCOMPARE(shownBoxes(boxes), QStringList{OfferText});
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QCOMPARE(ending.quits, 0);
        QVERIFY(ending.started.isEmpty());
        // One request for the version page and one for the installer; cancelling must not trigger
        // a retry.
        QCOMPARE(requests.size(), 2);
        for (const QByteArray& request : requests) {
            QVERIFY2(request.contains("\r\nUser-Agent: MyApp\r\n"), request.constData());
            QVERIFY2(request.contains("\r\nCache-Control: no-cache\r\n"), request.constData());
        }
    }

    // The command returns at once and the window goes on while the version page comes; a
    // second check asked for meanwhile does nothing, and one asked for afterwards runs.
    void aCheckRunsAloneWhileTheWindowGoesOn() {
        HoldingServer server;
        qputenv("PAGOLIN_UPDATE_URL", server.url());
        MessageBoxRecorder boxes(QMessageBox::No);
        Ending first;
        Ending meanwhile;
        checkForUpdates(nullptr, first.hooks());
        // Waits until the first request is held, so the second check is asked for while the first
        // is still in flight.
        QTRY_COMPARE(server.requests.size(), 1);
        checkForUpdates(nullptr, meanwhile.hooks());
        QVERIFY(boxes.shown.isEmpty());
        // The command has returned, yet the check has not ended: the answer is still held.
        QCOMPARE(first.ends, 0);

        server.answer("version=1.0\n");
        QTRY_COMPARE(first.ends, 1);
        QCOMPARE(shownBoxes(boxes), QStringList{LatestText});

        Ending afterwards;
        checkForUpdates(nullptr, afterwards.hooks());
        QTRY_COMPARE(server.requests.size(), 2);
        server.answer("version=2\n");
        QTRY_COMPARE(afterwards.ends, 1);
        QCOMPARE(shownBoxes(boxes), (QStringList{LatestText, OfferText}));
        // Still 2: the check asked for meanwhile sent no request of its own.
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(meanwhile.ends, 0);
    }

    // A window closed while its check waits takes the check with it: the answer that comes
    // later shows nothing, and the next check runs.
    void aCheckEndsWithItsWindow() {
        HoldingServer server;
        qputenv("PAGOLIN_UPDATE_URL", server.url());
        MessageBoxRecorder boxes(QMessageBox::No);
        Ending closed;
        auto window = std::make_unique<QWidget>();
        checkForUpdates(window.get(), closed.hooks());
        QTRY_COMPARE(server.requests.size(), 1);
        // The window is destroyed while its request is still held by the server.
        window.reset();
        server.answer("version=2\n");

        Ending next;
        checkForUpdates(nullptr, next.hooks());
        QTRY_COMPARE(server.requests.size(), 2);
        server.answer("version=1.0\n");
        QTRY_COMPARE(next.ends, 1);
        QCOMPARE(shownBoxes(boxes), QStringList{LatestText});
        // The check that belonged to the closed window never calls its end hook.
        QCOMPARE(closed.ends, 0);
    }

private:
    QString serverFile(const QString& name) const {
        // The command requests paths under /pagolin/, so served files go into that subfolder.
        return m_serverRoot.filePath(QStringLiteral("pagolin/") + name);
    }

    QTemporaryDir m_serverRoot;
    QProcess m_server;
    QString m_serverUrl;
    QByteArray m_oldTmpDir;
    // Recreated by init() and destroyed by cleanup(), giving each case its own TMPDIR.
    std::unique_ptr<QTemporaryDir> m_temp;
};

QTEST_MAIN(UpdateCheckTest)
#include "test_update_check.moc"
