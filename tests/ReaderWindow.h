#pragma once

#include "app/MainWindow.h"
#include "viewer/BookViewer.h"
#include "viewer/HtmlView.h"

#include <QCoreApplication>

#include <QLineEdit>
#include <QTest>

/// The reader's window shown off screen with a viewer area of a known size, for tests that
/// open and read books.
struct ReaderWindow {
    MainWindow window;

    explicit ReaderWindow(QSize view = QSize(400, 300)) {
        window.htmlView()->setFixedSize(view);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the test window was not exposed");
    }
    const Book& book() const { return window.book(); }
    QString box() const { return window.pageBox()->text(); }
};

/// Opens `path` in `window` and waits until the whole book is counted and every step that
/// waited for its pages has run.
inline void openCounted(MainWindow& window, const QString& path) {
    window.OpenBook(path);
    QTRY_VERIFY_WITH_TIMEOUT(!window.viewerPanel()->isCounting(), 60000);
    QCoreApplication::processEvents();
}

/// The page table as lines "page relPage [pageDocStart] document".
inline QStringList pageRows(const Book& book, bool withOffsets = true) {
    QStringList out;
    for (const TPageInfo& r : book.FPages) {
        QStringList fields = {QString::number(r.Page), QString::number(r.RelPage)};
        if (withOffsets)
            fields << QString::number(r.PageDocStart);
        fields << r.href.mid(QStringLiteral("epub://local/").size());
        out << fields.join(u' ');
    }
    return out;
}
