#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QWheelEvent;

/// Turns pages by keys and by the mouse wheel, for the whole application:
/// - keys aimed at the document view or the page box: Page Up / Up the previous page, Page Down /
///   Down the next one, Ctrl+Home the first, Ctrl+End the last, Ctrl+F the Find command. These
///   keys never reach the view or the box, with or without Ctrl;
/// - in the document view also Left / Shift+Space the previous page, Right / Space the next one,
///   Home the first and End the last (in the page box they edit the text); in a book whose pages
///   turn from right to left, Left goes to the next page and Right to the previous one;
/// - the wheel over the viewer panel turns one page a notch; over the tree it does nothing, and
///   the tree never scrolls by it.
class PageInputFilter : public QObject {
    Q_OBJECT
public:
    struct Targets {
        QPointer<QWidget> view;
        QPointer<QWidget> pageBox;
        QPointer<QWidget> viewerPanel;
        QPointer<QWidget> tree;
    };
    struct Commands {
        std::function<void()> previousPage;
        std::function<void()> nextPage;
        std::function<void()> firstPage;
        std::function<void()> lastPage;
        std::function<void()> find;
        /// True while the open book's pages turn from right to left.
        std::function<bool()> rightToLeft;
    };

    PageInputFilter(Targets targets, Commands commands, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(QWidget* target, QKeyEvent* event);
    /// The keys that turn pages in the document view only; false for any other key.
    bool viewKeyPressed(QKeyEvent* event);
    bool wheelTurned(QWidget* target, QWheelEvent* event);
    static bool within(const QWidget* w, const QWidget* area);

    Targets m_targets;
    Commands m_commands;
    int m_pendingDelta = 0;
};
