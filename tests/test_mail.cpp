/*
 * Tests mailing an open book. sendBookByMail and mailBook start xdg-email with subject, body and
 * --attach arguments and return a MailSender. The MailSender emits finished with a result code,
 * and on failure the user sees an error box. PATH is pointed at a temporary folder holding a shell
 * script named xdg-email. The script writes its arguments to a file, then ends with a given
 * command, so each exit status and a kill can be produced. MessageBoxRecorder captures message
 * boxes so the tests can check their text and icon.
 */
#include "app/MailSender.h"
#include "app/MessageBoxes.h"
#include "book/Book.h"
#include "tests/MessageBoxRecorder.h"
#include "tests/TestBooks.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// A folder on PATH holding a stand-in for xdg-email that records its arguments, one a line,
/// and ends with a given shell command.
class MailToolStandIn {
public:
    // PATH is saved when the object is built and restored when it is destroyed, so each slot
    // leaves the environment as it found it.
    MailToolStandIn() : m_oldPath(qgetenv("PATH")) { QVERIFY(m_dir.isValid()); }
    ~MailToolStandIn() { qputenv("PATH", m_oldPath); }

    /// Installs the stand-in ending with `ending` ("exit 3", "kill -KILL $$") first on PATH.
    void install(const QByteArray& ending) {
        const QString script = m_dir.filePath(QStringLiteral("xdg-email"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // printf '%s\n' with "$a" quoted writes each argument whole on its own line, so a file
        // name with spaces and "&" stays one line; only an argument containing a newline would be
        // split.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                QFile::encodeName(argsFile()) + "'\n" + ending + "\n");
        f.close();
        // Without the owner's execute bit a PATH lookup would skip the script and the tool would
        // count as missing.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Put before the old PATH, so this script is found ahead of any installed xdg-email.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ":" + m_oldPath);
    }
    /// A shell command that waits until release() is called.
    QByteArray waitForRelease() const {
        // The script polls every 0.05 seconds until release() creates the go file.
        return "while [ ! -e '" + QFile::encodeName(goFile()) + "' ]; do sleep 0.05; done";
    }
    void release() {
        // Opening for writing creates the empty go file, which is all the waiting loop looks for.
        QFile go(goFile());
        QVERIFY(go.open(QIODevice::WriteOnly));
    }
    /// Leaves only this folder, without any mail tool, on PATH.
    void removeAll() { qputenv("PATH", QFile::encodeName(m_dir.path())); }

    /// The arguments of the last run; empty when the tool did not run.
    QStringList arguments() const {
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the final empty line, and with it any argument that was empty.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString argsFile() const { return m_dir.filePath(QStringLiteral("arguments")); }
    QString goFile() const { return m_dir.filePath(QStringLiteral("go")); }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

std::unique_ptr<Book> openBook(BookFolder& folder, const QString& name) {
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf", opfXml("<dc:title>T</dc:title>", "<item id=\"a\" href=\"a.html\"/>",
                                   "<itemref idref=\"a\"/>"))
        .add("a.html", xhtml("<p>a</p>"));
    auto book = std::make_unique<Book>();
    book->openBook(folder.write(w, name));
    return book;
}

/// Waits for `sender` to report and returns its result; -1000 when it did not report.
int resultOf(MailSender* sender) {
    // A null sender, which mailBook returns when no book is open, gives -1000, a value that no row
    // expects.
    if (!sender)
        return -1000;
    QSignalSpy reported(sender, &MailSender::finished);
    // Exactly one finished signal must arrive within 30 seconds; none, or more than one, gives
    // -1000.
    if (!reported.wait(30000) || reported.size() != 1)
        return -1000;
    return reported.at(0).at(0).toInt();
}

} // namespace

class MailTest : public QObject {
    Q_OBJECT
private slots:
    void theToolsOutcomeDecidesTheResult_data() {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("words");
        // Exit statuses 1 to 5 map to 100 plus the status, each with its own words. An
        // undocumented status such as 9 gives 109 with only the code, and a killed script gives 2.
        QTest::newRow("handed over") << QByteArray("exit 0") << 0 << QString();
        QTest::newRow("syntax error")
            << QByteArray("exit 1") << 101
            << "The program xdg-email did not understand its command line.";
        QTest::newRow("attachment missing")
            << QByteArray("exit 2") << 102 << "The book file was not found.";
        QTest::newRow("required tool missing")
            << QByteArray("exit 3") << 103 << "No mail program is set up.";
        QTest::newRow("action failed")
            << QByteArray("exit 4") << 104 << "The mail program could not take the message.";
        QTest::newRow("no permission")
            << QByteArray("exit 5") << 105 << "The book file cannot be read.";
        QTest::newRow("an exit status xdg-email does not document")
            << QByteArray("exit 9") << 109 << QString();
        QTest::newRow("killed") << QByteArray("kill -KILL $$") << 2
                                << "The program xdg-email stopped unexpectedly.";
    }

    void theToolsOutcomeDecidesTheResult() {
        QFETCH(QByteArray, ending);
        QFETCH(int, result);
        QFETCH(QString, words);
        MailToolStandIn tool;
        tool.install(ending);
        MessageBoxRecorder boxes;
        BookFolder folder;
        // A name with a space, a non-ASCII letter and "&" checks that the path reaches the tool as
        // one argument.
        const auto book = openBook(folder, QStringLiteral("my b\u00f6ok & more.epub"));

        QCOMPARE(resultOf(sendBookByMail(
                     QStringLiteral("Ebook for you"),
                     QStringLiteral("Hi. You can find the ebook attached to this email"),
                     book->archive()->fileName())),
                 result);
        QCOMPARE(tool.arguments(),
                 (QStringList{"--subject", "Ebook for you", "--body",
                              "Hi. You can find the ebook attached to this email", "--attach",
                              folder.path(QStringLiteral("my b\u00f6ok & more.epub"))}));
        if (result == 0) {
            QVERIFY(boxes.shown.isEmpty());
            return;
        }
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.at(0).icon, QMessageBox::Critical);
        // What went wrong in words, then the code.
        const QString code = QStringLiteral("Error sending mail (%1).").arg(result);
        QCOMPARE(boxes.shown.at(0).text, words.isEmpty() ? code : words + u' ' + code);
    }

    void aMissingToolIsMinusOne() {
        MailToolStandIn tool;
        // With only the script folder on PATH and no script installed, xdg-email cannot be started
        // at all.
        tool.removeAll();
        MessageBoxRecorder boxes;
        BookFolder folder;
        const auto book = openBook(folder, QStringLiteral("book.epub"));
        QCOMPARE(resultOf(sendBookByMail(QStringLiteral("s"), QStringLiteral("t"),
                                         book->archive()->fileName())),
                 -1);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.at(0).text,
                 QStringLiteral("The program xdg-email, which hands the book to the mail program, "
                                "is not installed. Error sending mail (-1)."));
    }

    void theCommandAttachesTheOpenBook() {
        MailToolStandIn tool;
        tool.install("exit 0");
        MessageBoxRecorder boxes;
        BookFolder folder;
        const auto book = openBook(folder, QStringLiteral("book.epub"));
        QCOMPARE(resultOf(mailBook(*book)), 0);
        // mid(4) skips the subject and body pairs, which mailBook fills itself, and checks only
        // the attachment path.
        QCOMPARE(tool.arguments().mid(4), (QStringList{"--attach", folder.path("book.epub")}));
        QVERIFY(boxes.shown.isEmpty());
    }

    // The window goes on while the tool runs (some mail programs keep it until the message is
    // sent), and the error box comes when it ends.
    void theToolRunsWhileTheWindowGoesOn() {
        MailToolStandIn tool;
        tool.install(tool.waitForRelease() + "; exit 4");
        MessageBoxRecorder boxes;
        BookFolder folder;
        const auto book = openBook(folder, QStringLiteral("book.epub"));
        QPointer<MailSender> sender = mailBook(*book);
        QVERIFY(sender);
        QSignalSpy reported(sender.data(), &MailSender::finished);
        // QTRY_COMPARE spins the event loop until six argument lines are written, i.e. the tool
        // has started; the sender must not have reported by then.
        QTRY_COMPARE(tool.arguments().size(), 6);
        QVERIFY(reported.isEmpty());
        QVERIFY(boxes.shown.isEmpty());

        tool.release();
        QVERIFY(reported.wait(30000));
        QCOMPARE(reported.at(0).at(0).toInt(), 104);
        QCOMPARE(boxes.texts(), QStringList{"The mail program could not take the message. "
                                            "Error sending mail (104)."});
        // The sender goes once it has reported.
        QTRY_VERIFY(sender.isNull());
    }

    void theCommandWithoutABookOnlySaysSo() {
        MailToolStandIn tool;
        tool.install("exit 0");
        MessageBoxRecorder boxes;
        Book closed;
        // A closed book gives a null sender, runs no tool and shows a plain notice with no icon.
        QCOMPARE(mailBook(closed), nullptr);
        QVERIFY(tool.arguments().isEmpty());
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.at(0).icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.shown.at(0).text, QStringLiteral("Please open epub book first."));
    }
};

// Runs with a full QApplication.
QTEST_MAIN(MailTest)
#include "test_mail.moc"
