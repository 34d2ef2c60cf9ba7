/*
 * Builds small EPUB and FictionBook books whose chapter opens with a link, opens them in a reader
 * window, and clicks that link, either through a DOM script or with a real mouse click, to check
 * how BookViewer answers. A link to a note must emit noteShown with the note's plain text and the
 * link's rectangle, and must raise a NotePopup beside the link while the page, the location and
 * the scroll offset stay as they were. Any other link must move to its target's page, with the
 * page box and the scroll bar following. The cases that close their pop-up share one reader
 * window; those that leave it open build their own.
 */
#include "tests/EngineTestMain.h"
#include "tests/ReaderWindow.h"
#include "tests/TestBooks.h"
#include "tests/ViewScript.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"
#include "viewer/NotePopup.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QWebEngineView>

namespace {

// The size of every reader window here; the long-note case bounds the pop-up by half its height,
// so changing this moves that bound too.
constexpr QSize View(400, 300);
// Declares the epub prefix on each element it is spliced into, so the epub:type attributes of
// links and notes resolve with no declaration on the root.
const QByteArray Ops = "xmlns:epub=\"http://www.idpf.org/2007/ops\"";

/// A chapter whose first line holds the link `link` (with the id "link") and whose `after`
/// lines later hold `notes`, so that the notes stand on later pages.
QByteArray chapterWithLink(const QByteArray& link, int after, const QByteArray& notes = {}) {
    // The link's markup comes from the caller; clickLink finds it only if that markup carries the
    // id "link".
    QByteArray body = "<p>See " + link + " here.</p>";
    // With a fixed 20px line and no margins, line counts map to pages: after = 2 * linesPerPage
    // pushes whatever follows these lines to the third page or later.
    for (int i = 1; i <= after; ++i)
        body += "<p>Line " + QByteArray::number(i) + "</p>";
    return xhtml(body + notes,
                 "<style>p { margin: 0; line-height: 20px; font-size: 14px }</style>");
}

/// A book of the chapter a.xhtml, then b.xhtml, then the notes document notes.xhtml.
QString noteBook(BookFolder& folder, const QByteArray& a, const QByteArray& notes,
                 const QByteArray& b = linesChapter(3)) {
    // The spine order is a, b, notes, so a link from a.xhtml into notes.xhtml crosses b.xhtml.
    EpubWriter w;
    w.container("content.opf")
        .add("content.opf",
             opfXml("<dc:title>Notes</dc:title>",
                    "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/>"
                    "<item id=\"n\" href=\"notes.xhtml\"/>",
                    "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"n\"/>"))
        .add("a.xhtml", a)
        .add("b.xhtml", b)
        .add("notes.xhtml", notes);
    return folder.write(w);
}

/// The reader window of the test view that the tests which leave no note shown take turns
/// with.
struct Reader : ReaderWindow {
    Reader() : ReaderWindow(View) {}
};

// Fires the link through the DOM's click(), not through a mouse event; aMouseClickOnANoteReference
// covers the real click path.
void clickLink(ReaderWindow& r) {
    evaluate(*r.window.htmlView(), "document.getElementById('link').click()");
}

} // namespace

class NotesTest : public QObject {
    Q_OBJECT
private slots:
    // A link to a note shows the note beside it; the page stays where it is.
    void aNoteIsShownBesideItsLink_data() {
        // inChapter is placed after the chapter's lines and inNotes after the heading of
        // notes.xhtml; text is what both the signal and the pop-up must report.
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("inChapter");
        QTest::addColumn<QByteArray>("inNotes");
        QTest::addColumn<QString>("text");
        // Two paragraphs with inline markup: the expected text drops the italics and joins the
        // paragraphs with a newline.
        const QByteArray footnote = "<aside " + Ops +
                                    " epub:type=\"footnote\" id=\"n1\"><p>The <i>first</i> "
                                    "note.</p><p>Its second paragraph.</p></aside>";
        QTest::newRow("note reference to a footnote in the chapter")
            << "<a id=\"link\" " + Ops + " epub:type=\"noteref\" href=\"#n1\">1</a>" << footnote
            << QByteArray() << "The first note.\nIts second paragraph.";
        // The link itself is unmarked; only the endnote type on its target makes it a note.
        QTest::newRow("plain link to an element marked as an endnote")
            << QByteArray("<a id=\"link\" href=\"#n2\">2</a>")
            << "<ol><li " + Ops + " epub:type=\"endnote\" id=\"n2\">Endnote two.</li></ol>"
            << QByteArray() << "Endnote two.";
        // The role marks the link as a note reference, so even a target with no note markup is
        // shown as a note.
        QTest::newRow("note reference by role to an unmarked paragraph")
            << QByteArray("<a id=\"link\" role=\"doc-noteref\" href=\"#n3\">3</a>")
            << QByteArray("<p id=\"n3\">Third note.</p>") << QByteArray() << "Third note.";
        // The entity in the note comes back decoded, so "&amp;" reads as "&".
        QTest::newRow("note in another document")
            << "<a id=\"link\" " + Ops + " epub:type=\"noteref\" href=\"notes.xhtml#n4\">4</a>"
            << QByteArray()
            << "<aside " + Ops +
                   " epub:type=\"rearnote\" id=\"n4\"><p>Fourth &amp; last.</p></aside>"
            << "Fourth & last.";
        // The target is a list item inside an endnotes section rather than a marked note, and the
        // backlink's arrow is absent from the expected text.
        QTest::newRow("endnote list in another document, its link back left out")
            << "<a id=\"link\" " + Ops + " epub:type=\"noteref\" href=\"notes.xhtml#n6\">6</a>"
            << QByteArray()
            << "<section " + Ops +
                   " epub:type=\"endnotes\"><ol><li id=\"n6\"><p>Sixth, "
                   "<i>in a list</i>. <a href=\"a.xhtml#link\" epub:type=\"backlink\">\u21a9</a>"
                   "</p></li></ol></section>"
            << "Sixth, in a list.";
        // The target is an empty anchor inside the note, yet the expected text is the whole
        // enclosing paragraph of the doc-footnote.
        QTest::newRow("plain link to an anchor inside a note of another document")
            << QByteArray("<a id=\"link\" href=\"notes.xhtml#e5\">5</a>") << QByteArray()
            << QByteArray("<div role=\"doc-footnote\"><p><a id=\"e5\"/>Fifth note.</p></div>")
            << "Fifth note.";
    }
    void aNoteIsShownBesideItsLink() {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, inChapter);
        QFETCH(QByteArray, inNotes);
        QFETCH(QString, text);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        // Twice a page of lines after the link keeps the notes in the chapter off the first page,
        // so a jump to them would show up as a page change.
        const int lines = r.linesPerPage();
        openCounted(r.window, noteBook(folder, chapterWithLink(link, 2 * lines, inChapter),
                                       xhtml("<p>Notes</p>" + inNotes)));
        // Recorded before the click, so any navigation the click caused would show up as a changed
        // location.
        const QString location = r.window.htmlView()->locationUrl();
        QSignalSpy shown(&r.viewer(), &BookViewer::noteShown);
        clickLink(r);
        // The signal's first argument is the note text and its second the link's rectangle in web
        // view coordinates.
        WAIT_COMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), text);
        NotePopup* popup = r.viewer().notePopup();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->text(), text);

        // Beside the link, within the view; the page has not moved.
        const QRect linkArea = shown.at(0).at(1).toRect();
        QWidget* view = r.window.htmlView()->webView();
        // Both rectangles are moved to screen coordinates, where the pop-up's geometry is compared
        // with them.
        const QRect linkOnScreen(view->mapToGlobal(linkArea.topLeft()), linkArea.size());
        const QRect viewOnScreen(view->mapToGlobal(QPoint()), view->size());
        QVERIFY(viewOnScreen.contains(linkOnScreen));
        QVERIFY(viewOnScreen.contains(popup->geometry()));
        QVERIFY(!popup->geometry().intersects(linkOnScreen));
        // The pop-up must sit within 20 pixels below the link or above it.
        QVERIFY(qAbs(popup->geometry().top() - linkOnScreen.bottom()) < 20 ||
                qAbs(linkOnScreen.top() - popup->geometry().bottom()) < 20);
        // Gives any navigation the click might have started time to happen before the location,
        // scroll offset and page are read.
        waitFor(100);
        QCOMPARE(r.window.htmlView()->locationUrl(), location);
        QCOMPARE(scrollLeft(*r.window.htmlView()), 0);
        QCOMPARE(r.page(), 1);

        // Esc closes it; the next page is the chapter's second.
        QTest::keyClick(popup->textBox(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        // With the pop-up closed, paging still goes on from page 1, so showing the note did not
        // move the reading position.
        r.window.action(Command::NextPage)->trigger();
        WAIT_COMPARE(r.page(), 2);
    }

    // A FictionBook's note links show their notes, as an EPUB book's note references do.
    void aFictionBookNoteIsShown() {
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        // The note link uses the xlink href with type "note", and the note is a section in the
        // body named "notes".
        const QByteArray fb2 =
            "<?xml version=\"1.0\"?>\n<FictionBook "
            "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
            "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
            "<book-title>Notes</book-title></title-info></description>"
            "<body><section><title><p>One</p></title><p>See <a l:href=\"#n1\" "
            "type=\"note\">1</a> here.</p></section></body>"
            "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title>"
            "<p>The <emphasis>first</emphasis> note.</p></section></body></FictionBook>";
        openCounted(r.window, folder.writeBook(fb2, "notes.fb2"));
        QSignalSpy shown(&r.viewer(), &BookViewer::noteShown);
        evaluate(*r.window.htmlView(), "document.querySelector('a[href]').click()");
        WAIT_COMPARE(shown.count(), 1);
        // Only the ending is compared, since the note's section also holds its title paragraph
        // "1".
        QVERIFY2(shown.at(0).at(0).toString().endsWith("The first note."),
                 qPrintable(shown.at(0).at(0).toString()));
        QCOMPARE(r.page(), 1);
        // Closes the pop-up so the shared reader is left with no note shown.
        QTest::keyClick(r.viewer().notePopup()->textBox(), Qt::Key_Escape);
    }

    // A click of the mouse on a note reference shows the note as a script's click does.
    void aMouseClickOnANoteReference() {
        BookFolder folder;
        // A window of its own, since the pop-up is left open.
        ReaderWindow r(View);
        const QByteArray link =
            "<a id=\"link\" " + Ops + " epub:type=\"noteref\" href=\"#n\">[1]</a>";
        const QByteArray note =
            "<aside " + Ops + " epub:type=\"footnote\" id=\"n\"><p>Clicked note.</p></aside>";
        openCounted(r.window, noteBook(folder, chapterWithLink(link, 3, note), xhtml("<p>N</p>")));
        // The link's centre in the page's CSS pixels, used below as a point in the focus proxy's
        // widget coordinates.
        const QVariantList box =
            evaluate(*r.window.htmlView(), "(function () { const r = document.getElementById("
                                           "'link').getBoundingClientRect(); return [r.left "
                                           "+ r.width / 2, r.top + r.height / 2]; })()")
                .toList();
        QCOMPARE(box.size(), 2);
        // The web view takes its mouse input through this focus proxy, so the click is sent there.
        QWidget* input = r.window.htmlView()->webView()->focusProxy();
        QVERIFY(input);
        QSignalSpy shown(&r.viewer(), &BookViewer::noteShown);
        QTest::mouseClick(input, Qt::LeftButton, {},
                          QPoint(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble())));
        WAIT_COMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Clicked note."));
        QCOMPARE(r.page(), 1);
    }

    // A note longer than the pop-up scrolls within it.
    void aLongNoteScrolls() {
        BookFolder folder;
        ReaderWindow r(View);
        // Sixty paragraphs, far more than fit in a pop-up capped to half of the 300-pixel view.
        QByteArray note = "<aside " + Ops + " epub:type=\"footnote\" id=\"n\">";
        for (int i = 1; i <= 60; ++i)
            note += "<p>Note line " + QByteArray::number(i) + "</p>";
        note += "</aside>";
        openCounted(r.window,
                    noteBook(folder, chapterWithLink("<a id=\"link\" href=\"#n\">1</a>", 3, note),
                             xhtml("<p>Notes</p>")));
        QSignalSpy shown(&r.viewer(), &BookViewer::noteShown);
        clickLink(r);
        WAIT_COMPARE(shown.count(), 1);
        NotePopup* popup = r.viewer().notePopup();
        QVERIFY(popup->isVisible());
        // Half the view height, with two pixels of slack.
        QVERIFY(popup->height() <= View.height() / 2 + 2);
        QScrollBar* bar = popup->textBox()->verticalScrollBar();
        // A positive maximum means the text overflows the box; a value of 0 means it opens at the
        // top.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // The text holds all sixty lines, not only those in sight.
        QVERIFY(popup->text().endsWith(QStringLiteral("Note line 60")));
        QCOMPARE(r.page(), 1);
    }

    // Other links in the book go to their target's page; the page box and the scroll bar follow,
    // so that the next page goes on from there.
    void otherLinksShowTheirTargetsPage_data() {
        // A targetLine of -1 picks the mark at the end of b.xhtml; 0 picks the place "later" in
        // a.xhtml.
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<int>("targetLine");
        QTest::newRow("a place near the end of the next chapter")
            << QByteArray("<a id=\"link\" href=\"b.xhtml#mark\">b</a>") << -1;
        QTest::newRow("an unmarked place later in the chapter")
            << QByteArray("<a id=\"link\" href=\"#later\">later</a>") << 0;
    }
    void otherLinksShowTheirTargetsPage() {
        QFETCH(QByteArray, link);
        QFETCH(int, targetLine);
        BookFolder folder;
        Reader& r = sharedReader<Reader>();
        const int lines = r.linesPerPage();
        // a.xhtml: three pages, the place "later" on its third; b.xhtml: four pages, the mark on
        // its last line.
        const QByteArray later = "<p id=\"later\">Later</p>";
        const QByteArray a = chapterWithLink(link, 2 * lines + 2, later);
        const QByteArray b = linesChapter(4 * lines, 4 * lines);
        openCounted(r.window, noteBook(folder, a, xhtml("<p>Notes</p>"), b));
        // Three pages of a.xhtml, four of b.xhtml and one of notes.xhtml.
        QCOMPARE(r.pageCount(), 3 + 4 + 1);
        QSignalSpy shown(&r.viewer(), &BookViewer::noteShown);
        clickLink(r);
        // -1 leads to page 7, the last of b.xhtml; 0 leads to page 3 of a.xhtml.
        const int target = targetLine < 0 ? 3 + 4 : 3;
        WAIT_COMPARE(r.page(), target);
        // Waits for the move to settle so the page box and the scroll bar are read after they
        // update.
        WAIT_VERIFY(r.viewer().isSettled());
        QCOMPARE(r.box(), QStringLiteral("%1 / 8").arg(target));
        QCOMPARE(r.window.pageScrollBar()->value(), target);
        // An ordinary link must not raise a note.
        QCOMPARE(shown.count(), 0);
        r.window.action(Command::NextPage)->trigger();
        WAIT_COMPARE(r.page(), target + 1);
    }
};

PAGOLIN_ENGINE_TEST_MAIN(NotesTest)
#include "test_notes.moc"
