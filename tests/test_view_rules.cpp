// Rules of the book view that need no web engine: how load reports become a ready state, which
// navigations the view makes, and the about: rewrite.
#include "viewer/DocumentPresenter.h"
#include "viewer/LoadTracker.h"
#include "viewer/NavigationPolicy.h"

#include <QTest>

namespace {

// Totals the values that finished and urlChanged return, each of which reports whether that event
// completed the document.
struct Replay {
    int completions = 0;
};

// Feeds `script` to `tracker`: events separated by ";", each a verb and an argument
// (req URL, refuse URL, start URL, progress N, finish URL, url URL).
Replay replay(LoadTracker& tracker, const QString& script) {
    Replay r;
    // SkipEmptyParts drops the empty piece after a trailing ";", as in `loaded`, and it turns an
    // empty script into no events at all.
    for (const QString& event : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList parts = event.trimmed().split(u' ');
        const QString& verb = parts.at(0);
        // value(1) gives an empty string for a verb with no argument, where at(1) would fail.
        const QString arg = parts.value(1);
        // Any unknown verb stops the run with qFatal, so a misspelled event fails loudly instead
        // of being skipped.
        if (verb == u"req")
            tracker.navigationRequested(QUrl(arg));
        else if (verb == u"refuse")
            tracker.navigationRefused(QUrl(arg));
        else if (verb == u"start")
            tracker.started(QUrl(arg));
        else if (verb == u"progress")
            tracker.progressed(arg.toInt());
        else if (verb == u"finish")
            r.completions += tracker.finished(QUrl(arg));
        else if (verb == u"url")
            r.completions += tracker.urlChanged(QUrl(arg));
        else
            qFatal("unknown event %s", qPrintable(event));
    }
    return r;
}

} // namespace

class ViewRulesTest : public QObject {
    Q_OBJECT
private slots:
    // `state` is readyState() as an int. In these rows it is 0 before any request, 1 after a
    // request or start, 3 once progress arrives and 4 after the load ends.
    void loadTracker_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("hasDocument");
        QTest::addColumn<int>("completions");
        // The trailing ";" lets rows append more events directly to this complete load.
        const QString loaded = u"req t:a; start t:a; progress 100; finish t:a;"_qs;
        QTest::newRow("nothing yet") << QString() << 0 << false << false << 0;
        QTest::newRow("requested") << u"req t:a"_qs << 1 << true << false << 0;
        QTest::newRow("started") << u"req t:a; start t:a"_qs << 1 << true << false << 0;
        QTest::newRow("arriving") << u"req t:a; start t:a; progress 40"_qs << 3 << true << false
                                  << 0;
        QTest::newRow("complete") << loaded << 4 << false << true << 1;
        QTest::newRow("failed or stopped load completes too")
            << u"req foo:bar; start foo:bar; finish foo:bar"_qs << 4 << false << true << 1;
        // A new request drops the state to 1 and makes the tracker busy, while hasDocument stays
        // true and no new completion is counted.
        QTest::newRow("next request makes the shown document incomplete")
            << loaded + u"req t:b"_qs << 1 << true << true << 1;
        // Once t:b has been requested, the end of t:a neither completes anything nor raises the
        // state, even after progress 50.
        QTest::newRow("end of a replaced load is not the end of the new one")
            << u"req t:a; start t:a; req t:b; progress 50; finish t:a"_qs << 1 << true << false
            << 0;
        QTest::newRow("the new load then completes")
            << u"req t:a; start t:a; req t:b; finish t:a; start t:b; finish t:b"_qs << 4 << false
            << true << 1;
        // The load completes when its end report carries the newest requested URL, even without a
        // start event for that URL.
        QTest::newRow("a load that replaces one under way ends with its own URL")
            << u"req t:a; start t:a; req t:b; progress 10; finish t:b"_qs << 4 << false << true
            << 1;
        // Only the URL change arrives here, not an end report, so the pending load stays
        // unfinished.
        QTest::newRow("fragment asked for while a load is under way waits for the load")
            << u"req t:a; start t:a; req t:a#s; url t:a#s"_qs << 1 << true << false << 0;
        // Events for a refused URL leave the state at 4 and the completion count at 1, whether the
        // refusal comes before or after the start.
        QTest::newRow("refused link leaves a complete document complete")
            << loaded + u"refuse https://x/; start https://x/; finish https://x/"_qs << 4 << false
            << true << 1;
        QTest::newRow("address started before it is refused leaves the document complete")
            << loaded + u"start mailto:a@b; refuse mailto:a@b; finish mailto:a@b"_qs << 4 << false
            << true << 1;
        QTest::newRow("refused link does not end a running load")
            << u"req t:a; start t:a; refuse https://x/; start https://x/; finish https://x/"_qs << 1
            << true << false << 0;
        // On an already complete document, a fragment request completes when the URL changes,
        // which counts as a second completion.
        QTest::newRow("another fragment of the shown document completes on its URL")
            << loaded + u"req t:a#s2; url t:a#s2"_qs << 4 << false << true << 2;
        // For a whole new document only the end report completes the load, so a URL change alone
        // leaves the state at 1.
        QTest::newRow("URL change of a full load does not complete it")
            << loaded + u"req t:b; start t:b; url t:b"_qs << 1 << true << true << 1;
        // The URL change matches neither the requested URL nor its fragment, so it is ignored.
        QTest::newRow("URL change of an older load is ignored")
            << loaded + u"req t:b#x; url t:a#y"_qs << 1 << true << true << 1;
        QTest::newRow("end report without a load is ignored")
            << u"finish t:a"_qs << 0 << false << false << 0;
    }
    // Each row uses a fresh tracker, which checks the completion count from the replay and then
    // the final state.
    void loadTracker() {
        QFETCH(QString, events);
        QFETCH(int, state);
        QFETCH(bool, busy);
        QFETCH(bool, hasDocument);
        QFETCH(int, completions);
        LoadTracker tracker;
        QCOMPARE(replay(tracker, events).completions, completions);
        QCOMPARE(tracker.readyState(), state);
        QCOMPARE(tracker.busy(), busy);
        QCOMPARE(tracker.hasDocument(), hasDocument);
    }

    // Enum values are stored as ints for the table and converted back in navigationPolicy. `ours`
    // marks a navigation the program itself started.
    void navigationPolicy_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<int>("decision");
        const int accept = int(NavigationDecision::Accept);
        const int refuse = int(NavigationDecision::Refuse);
        const int external = int(NavigationDecision::OpenExternally);
        const int link = QWebEnginePage::NavigationTypeLinkClicked;
        const int typed = QWebEnginePage::NavigationTypeTyped;
        const int redirect = QWebEnginePage::NavigationTypeRedirect;
        const QString book = u"epub://local/text/ch2.xhtml"_qs;
        // The program's own load is accepted even for about:blank typed in, which the next row
        // would otherwise refuse.
        QTest::newRow("the program's own load") << u"about:blank"_qs << typed << true << accept;
        QTest::newRow("typed URL not ours")
            << u"https://example.com/"_qs << typed << false << refuse;
        QTest::newRow("link within the book") << book << link << false << accept;
        // An upper-case scheme still matches the lower-case "epub" that navigationPolicy passes
        // in.
        QTest::newRow("scheme letter case") << u"EPUB://local/a.html"_qs << link << false << accept;
        // Links using http, https or mailto are handed outside the view. Links using file, data or
        // about are refused.
        QTest::newRow("link to the web") << u"http://example.com/"_qs << link << false << external;
        QTest::newRow("secure link") << u"https://example.com/"_qs << link << false << external;
        QTest::newRow("mail link") << u"mailto:a@example.com"_qs << link << false << external;
        QTest::newRow("link to a local file")
            << u"file:///etc/passwd"_qs << link << false << refuse;
        QTest::newRow("data link") << u"data:text/html,x"_qs << link << false << refuse;
        QTest::newRow("about link") << u"about:blank"_qs << link << false << refuse;
        // Redirects, form submissions and history moves are accepted only when their target is
        // inside the book, never sent outside the view.
        QTest::newRow("redirect into the book") << book << redirect << false << accept;
        QTest::newRow("redirect out of the book")
            << u"https://example.com/"_qs << redirect << false << refuse;
        QTest::newRow("form sent out of the book")
            << u"https://example.com/"_qs << int(QWebEnginePage::NavigationTypeFormSubmitted)
            << false << refuse;
        QTest::newRow("history within the book")
            << book << int(QWebEnginePage::NavigationTypeBackForward) << false << accept;
    }
    void navigationPolicy() {
        QFETCH(QString, url);
        QFETCH(int, type);
        QFETCH(bool, ours);
        QFETCH(int, decision);
        // The fourth argument lists the schemes that count as within the book, here only "epub".
        const auto result = decideNavigation(
            QUrl(url), static_cast<QWebEnginePage::NavigationType>(type), ours, {u"epub"_qs});
        QCOMPARE(int(result), decision);
    }

    // Only a string that begins with lower-case "about:" and continues with something other than
    // "/" gains "//", and only once. "about:" alone, "about:/x", "About:" and "xabout:" are left
    // as they are.
    void aboutRewrite_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << u"about:blank"_qs << u"about://blank"_qs;
        QTest::newRow("shortest rewritten") << u"about:x"_qs << u"about://x"_qs;
        QTest::newRow("only the prefix") << u"about:about:x"_qs << u"about://about:x"_qs;
        QTest::newRow("prefix tested with case") << u"About:blank"_qs << u"About:blank"_qs;
        QTest::newRow("bare scheme") << u"about:"_qs << u"about:"_qs;
        QTest::newRow("one slash") << u"about:/x"_qs << u"about:/x"_qs;
        QTest::newRow("two slashes") << u"about://x"_qs << u"about://x"_qs;
        QTest::newRow("not at the start") << u"xabout:blank"_qs << u"xabout:blank"_qs;
        QTest::newRow("book URL") << u"epub://local/a.html"_qs << u"epub://local/a.html"_qs;
    }
    void aboutRewrite() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(rewriteAboutUrl(url), expected);
    }
};

// QTEST_GUILESS_MAIN runs these tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(ViewRulesTest)
#include "test_view_rules.moc"
