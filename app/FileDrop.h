#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

/// Takes what is dragged onto a window and dropped there, wherever in the window: the web view,
/// which would otherwise take a dropped file itself and show it, included. Installed on the
/// application; only drags that carry addresses (files, links) are taken.
class FileDropFilter : public QObject {
public:
    using Dropped = std::function<void(const QList<QUrl>&)>;
    /// `dropped` gets the addresses once the drop has ended, so that the program the files
    /// came from is not kept waiting while they are opened.
    FileDropFilter(QWidget* window, Dropped dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Dropped m_dropped;
};

/// The book file a drop of `urls` opens: the first address, when it names a book file on this
/// computer (an extension of bookFileExtensions()); empty when the first thing dropped is no
/// such file (a folder, another kind of file, a web address).
QString droppedBookFile(const QList<QUrl>& urls);
