#pragma once

#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/SettingsStore.h"
#include "tests/EngineTestMain.h"
#include "tests/TestBooks.h"
#include "tests/Waits.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QCoreApplication>
#include <QFile>

#include <QLineEdit>
#include <QTest>
#include <optional>

/// The lines of linesChapter() text one page holds in a view of `view`, one page at a time.
inline int linesPerPage(QSize view) {
    PageLayout layout;
    layout.setDisplay(PageDisplay::Single);
    return layout.geometry(view).textArea().height() / LineHeight;
}

/// The reader's window shown off screen with a viewer area of a known size, for tests that
/// open and read books. Pages are shown one at a time unless a test asks for more.
struct ReaderWindow {
    MainWindow window;
    QSize viewSize;
    PageDisplay display;

    explicit ReaderWindow(QSize view = QSize(400, 300), PageDisplay display = PageDisplay::Single)
        : viewSize(view), display(display) {
        window.bookViewer()->setPageDisplay(display);
        window.htmlView()->setFixedSize(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the test window was not exposed");
    }
    const Book& book() const { return window.book(); }
    BookViewer& viewer() const { return *window.bookViewer(); }
    int page() const { return viewer().currentPage(); }
    int pageCount() const { return viewer().pageCount(); }
    QString box() const { return window.pageBox()->text(); }
    /// The lines of linesChapter() text a page holds.
    int linesPerPage() const { return ::linesPerPage(viewSize); }
    /// The pages a chapter of `lines` lines fills.
    int pagesOf(int lines) const {
        return std::max(1, (lines + linesPerPage() - 1) / linesPerPage());
    }
};

/// What of a reader window a test could see that opening another book does not set anew.
struct WindowLook {
    float zoom = 1;
    TextSettings text;
    bool contentsShown = false;
    Qt::WindowStates states;

    static WindowLook of(const ReaderWindow& r) {
        TextSettings text = r.viewer().textSettings();
        text.language.clear(); // each book gives its own
        return {r.viewer().zoom(), text, r.window.tocPanel()->isVisible(), r.window.windowState()};
    }
    bool operator==(const WindowLook&) const = default;
};

/// The reader window of type `R` (a ReaderWindow made with its default constructor) that the
/// tests of one program take turns with, made on first use. Starting a window and the engine's
/// processes is most of what a test of a small book costs; a window taken over opens the next
/// book in the processes the last test left. It is handed over settled, with the size of its
/// view and its page display as made, and no find text; hooks stay as the last test set them,
/// so a test sets the ones it uses. A test that changes more than the book and the page shown
/// (zoom, text or read settings, bookmarks, panels, the window's size, what is remembered)
/// makes a window of its own; a window found changed in what the tests can see is replaced.
template <typename R = ReaderWindow> R& sharedReader() {
    static R* shared = nullptr;
    static WindowLook made;
    if (shared) {
        // What the last test left running ends before the next one begins.
        if (!waitUntil([] { return shared->viewer().isSettled(); }, 60000))
            qWarning("the shared window's last book did not settle");
        if (WindowLook::of(*shared) != made) {
            qWarning("a test changed the shared window; the next one gets a new window");
            delete shared;
            shared = nullptr;
        }
    }
    if (!shared) {
        static const bool cleared = [] {
            afterAllTests().push_back([] {
                delete shared;
                shared = nullptr;
            });
            return true;
        }();
        Q_UNUSED(cleared);
        shared = new R;
        made = WindowLook::of(*shared);
        return *shared;
    }
    MainWindow& w = shared->window;
    w.bookViewer()->setPageDisplay(shared->display);
    w.htmlView()->setFixedSize(shared->viewSize);
    w.setFindText(QString());
    return *shared;
}

/// The shared reader window when `view` and `display` are those it was made with, else a window
/// of their own made in `own`, which lives as long as the test keeps it.
inline ReaderWindow& readerFor(QSize view, PageDisplay display, std::optional<ReaderWindow>& own) {
    if (view == QSize(400, 300) && display == PageDisplay::Single)
        return sharedReader();
    return own.emplace(view, display);
}

/// Waits until the page asked for last is shown in the view of `r`.
#define WAIT_SHOWN(r) WAIT_VERIFY_WITH_TIMEOUT(!(r).viewer().isShowing(), 20000)

/// Opens `path` in `window` and waits until its first page is shown; the count may go on.
inline void openShown(MainWindow& window, const QString& path) {
    window.openBook(path);
    waitUntil([&window] { return !window.bookViewer()->isShowing(); }, 60000);
}

/// Opens `path` in `window` and waits until the whole book is counted and every step that
/// waited for its pages has run.
inline void openCounted(MainWindow& window, const QString& path) {
    window.openBook(path);
    WAIT_VERIFY_WITH_TIMEOUT(window.bookViewer()->isSettled(), 60000);
}

/// The first words of the page shown, as a bookmark takes them.
inline QString shownWords(BookViewer& viewer) {
    auto words = std::make_shared<std::optional<QString>>();
    viewer.describeShownPage([words](const BookViewer::ShownPage& page) { *words = page.words; });
    waitUntil([&words] { return words->has_value(); }, 20000);
    return words->value_or(QString());
}

/// The page table as lines "page relPage [pageDocStart] document".
inline QStringList pageRows(const PageTable& table, bool withOffsets = true) {
    QStringList out;
    for (const PageInfo& r : table.rows()) {
        QStringList fields = {QString::number(r.page), QString::number(r.relPage)};
        if (withOffsets)
            fields << QString::number(r.docTop);
        fields << r.href.mid(QStringLiteral("epub://local/").size());
        out << fields.join(u' ');
    }
    return out;
}

/// Waits until the book of `r` is counted and every step that waited for its pages has run.
inline void settle(const ReaderWindow& r) {
    WAIT_VERIFY_WITH_TIMEOUT(r.viewer().isSettled(), 60000);
}

/// Each test of a reader window starts with no settings file (no kept zoom, text settings,
/// places or bookmarks) and message boxes answered with OK; endReaderTest() stops answering.
inline void startReaderTest() {
    QFile::remove(SettingsStore::defaultFileName());
    setMessageBoxResponder([](const MessageBoxRequest&) { return QMessageBox::Ok; });
}
inline void endReaderTest() {
    setMessageBoxResponder(nullptr);
}
