/*
 * Turns a remembered window placement into one that fits the current screens, and reads and writes
 * that placement as text values under one settings key. fitWindowArea works on the outer
 * rectangle, frame included: it picks a screen by overlap, shrinks and moves the rectangle, then
 * removes the frame again. loadWindowPlacement rejects a placement that lacks any of the four area
 * values or has no size.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

// The names of the values under WindowSettingsKey.
const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
const QString Width = QStringLiteral("Width");
const QString Height = QStringLiteral("Height");
const QString FrameLeft = QStringLiteral("FrameLeft");
const QString FrameTop = QStringLiteral("FrameTop");
const QString FrameRight = QStringLiteral("FrameRight");
const QString FrameBottom = QStringLiteral("FrameBottom");
const QString Maximized = QStringLiteral("Maximized");
const QString ContentsWidth = QStringLiteral("ContentsWidth");

// The area of the shared part, computed as a 64-bit product because width times height of a large
// rectangle can pass the int range.
qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// `start` moved so that a run of `length` lies within [low, low + room), at `low` when it is
// longer than the room.
int keepInside(int start, int length, int low, int room) {
    // With start 1800, length 400, low 0 and room 1920, min(1800, 1520) gives 1520. With length
    // 2000, min gives -80 and max lifts it to 0, so the start stays on the screen.
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

QRect firstWindowArea(const QRect& available) {
    // A free area of 1920x1080 gives a 1280x720 window; the integer division rounds down.
    QRect area(0, 0, available.width() * 2 / 3, available.height() * 2 / 3);
    area.moveCenter(available.center());
    return area;
}

QRect fitWindowArea(const QRect& area, const QMargins& frame, const QList<QRect>& screens,
                    int primary) {
    if (screens.isEmpty())
        return area;
    // Screens are compared against the window with its frame, so a title bar that stands out of a
    // screen still counts.
    const QRect outer = area.marginsAdded(frame);
    int best = -1;
    qint64 bestOverlap = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 o = overlap(outer, screens.at(i));
        // Only a strictly larger overlap wins, so of two screens holding equal parts the first
        // listed is chosen; a screen with no overlap is never chosen.
        if (o > bestOverlap) {
            best = i;
            bestOverlap = o;
        }
    }
    const bool held = best >= 0;
    // With no screen overlapping, primary is clamped into the list, so -1 or an index past the end
    // still picks a screen.
    const QRect screen = screens.at(held ? best : std::clamp(primary, 0, int(screens.size()) - 1));
    // Each side is capped separately at the screen's size; the position is set in the steps below.
    QRect fitted(outer.topLeft(), outer.size().boundedTo(screen.size()));
    if (held) {
        fitted.moveLeft(keepInside(fitted.left(), fitted.width(), screen.left(), screen.width()));
        fitted.moveTop(keepInside(fitted.top(), fitted.height(), screen.top(), screen.height()));
    } else {
        // The screen it stood on is gone.
        fitted.moveCenter(screen.center());
    }
    // The frame comes off again, so the caller gets an inner area like the one it passed in.
    return fitted.marginsRemoved(frame);
}

std::optional<WindowPlacement> loadWindowPlacement(const QString& settingsFile) {
    const std::optional<SettingsKey> key = SettingsStore(settingsFile).readKey(WindowSettingsKey);
    if (!key || !key->exists)
        return std::nullopt;
    bool whole = true;
    // A required value that is absent or not a number marks the placement as not whole; an
    // optional one just reads as 0.
    const auto number = [&](const QString& name, bool required = true) {
        bool ok = false;
        const int value = key->values.value(name).toInt(&ok);
        if (!ok && required)
            whole = false;
        return ok ? value : 0;
    };
    WindowPlacement p;
    p.area = QRect(number(Left), number(Top), number(Width), number(Height));
    p.frame =
        QMargins(std::max(0, number(FrameLeft, false)), std::max(0, number(FrameTop, false)),
                 std::max(0, number(FrameRight, false)), std::max(0, number(FrameBottom, false)));
    // Any text other than exactly "true", an absent value included, reads as not maximized.
    p.maximized = key->values.value(Maximized) == QStringLiteral("true");
    p.contentsWidth = std::max(0, number(ContentsWidth, false));
    if (!whole || p.area.width() <= 0 || p.area.height() <= 0)
        return std::nullopt;
    return p;
}

void saveWindowPlacement(const WindowPlacement& placement, const QString& settingsFile) {
    const auto text = [](int n) { return QString::number(n); };
    SettingsValues values;
    values.insert(Left, text(placement.area.left()));
    values.insert(Top, text(placement.area.top()));
    values.insert(Width, text(placement.area.width()));
    values.insert(Height, text(placement.area.height()));
    values.insert(FrameLeft, text(placement.frame.left()));
    values.insert(FrameTop, text(placement.frame.top()));
    values.insert(FrameRight, text(placement.frame.right()));
    values.insert(FrameBottom, text(placement.frame.bottom()));
    values.insert(Maximized,
                  placement.maximized ? QStringLiteral("true") : QStringLiteral("false"));
    // A width of zero is left out, and loading reads the absent value as 0 again.
    if (placement.contentsWidth > 0)
        values.insert(ContentsWidth, text(placement.contentsWidth));
    SettingsStore(settingsFile).writeKey(WindowSettingsKey, values);
}
