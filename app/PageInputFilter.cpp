/*
 * Filters key presses and wheel turns for the widgets it watches and maps them to the page
 * commands it was given. eventFilter sorts events by type. keyPressed handles keys aimed at the
 * view or the page box, and tries viewKeyPressed first for keys without Ctrl in the view.
 * wheelTurned turns pages for the wheel over the viewer panel. The only state kept between events
 * is m_pendingDelta, the touchpad scroll that has not yet added up to a page.
 */
#include "app/PageInputFilter.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace {

// One notch of a common mouse wheel in angleDelta units, which are eighths of a degree, so 15
// degrees.
constexpr int WheelNotch = 120;

void run(const std::function<void()>& command) {
    // Every command is optional: an empty std::function is skipped, since calling it would throw
    // std::bad_function_call.
    if (command)
        command();
}

} // namespace

PageInputFilter::PageInputFilter(Targets targets, Commands commands, QObject* parent)
    : QObject(parent), m_targets(std::move(targets)), m_commands(std::move(commands)) {}

bool PageInputFilter::within(const QWidget* w, const QWidget* area) {
    // A QPointer whose widget was deleted converts to null, so a target that is gone never
    // matches.
    return w && area && (w == area || area->isAncestorOf(w));
}

bool PageInputFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    // Returning false lets events of objects that are not widgets reach their receiver unchanged.
    if (!target)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(target, static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        return wheelTurned(target, static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool PageInputFilter::keyPressed(QWidget* target, QKeyEvent* event) {
    const bool inView = within(target, m_targets.view);
    // Keys aimed at any other widget pass on, so typing elsewhere in the window is left alone.
    if (!inView && target != m_targets.pageBox)
        return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // With Ctrl held, keys in the view skip viewKeyPressed and fall to the switch below, so
    // Ctrl+Home means the first page in both targets, and Ctrl+Left passes on.
    if (inView && !ctrl && viewKeyPressed(event))
        return true;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        run(m_commands.previousPage);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        run(m_commands.nextPage);
        return true;
    case Qt::Key_End:
        if (ctrl)
            run(m_commands.lastPage);
        return true;
    case Qt::Key_Home:
        if (ctrl)
            run(m_commands.firstPage);
        return true;
    case Qt::Key_F:
        if (ctrl)
            run(m_commands.find);
        return true;
    default:
        return false;
    }
}

bool PageInputFilter::viewKeyPressed(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The next page lies the way the pages turn: to the left in a right-to-left book.
    const bool rightToLeft = m_commands.rightToLeft && m_commands.rightToLeft();
    switch (event->key()) {
    case Qt::Key_Left:
        run(rightToLeft ? m_commands.nextPage : m_commands.previousPage);
        return true;
    case Qt::Key_Right:
        run(rightToLeft ? m_commands.previousPage : m_commands.nextPage);
        return true;
    case Qt::Key_Space:
        run(shift ? m_commands.previousPage : m_commands.nextPage);
        return true;
    case Qt::Key_Home:
        run(m_commands.firstPage);
        return true;
    case Qt::Key_End:
        run(m_commands.lastPage);
        return true;
    default:
        return false;
    }
}

bool PageInputFilter::wheelTurned(QWidget* target, QWheelEvent* event) {
    if (within(target, m_targets.tree))
        return true; // the pointer is over the tree: no page turns, and the tree stays put
    QWidget* panel = m_targets.viewerPanel;
    if (!within(target, panel) && !(panel && target == panel->window()))
        return false;
    // Tested by pointer position rather than by target, because the event may be aimed at the
    // whole window; a hidden panel never turns pages.
    const bool overPanel =
        panel && panel->isVisible() &&
        panel->rect().contains(panel->mapFromGlobal(event->globalPosition().toPoint()));
    if (overPanel) {
        // A wheel turns one page a notch. Touchpads send many small steps; they turn a page
        // once they add up to a notch.
        int delta = event->angleDelta().y();
        // Touchpad events carry a scroll phase or a pixel delta; a classic wheel has neither and
        // turns one page per event. Three touchpad steps of -50 leave pending at -50, then -100,
        // then -150; the third reaches 120 in size, so delta becomes -150, the next page turns,
        // and pending goes back to 0.
        if (event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull()) {
            m_pendingDelta += delta;
            delta = qAbs(m_pendingDelta) >= WheelNotch ? m_pendingDelta : 0;
            if (delta != 0)
                m_pendingDelta = 0;
        }
        // A positive y means the wheel turned away from the user, which goes back a page.
        if (delta > 0)
            run(m_commands.previousPage);
        else if (delta < 0)
            run(m_commands.nextPage);
    }
    // A wheel event that reaches here is consumed even when no page turns, so nothing under the
    // panel or the window scrolls by it.
    return true;
}
