#pragma once

#include "app/SettingsStore.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <optional>

/// Where the main window stands and how large it is, as kept in the settings between runs.
struct WindowPlacement {
    /// The window's own area (without the frame the window manager draws), in the coordinates
    /// of the whole desktop, as it is when neither maximized nor full screen.
    QRect area;
    /// The frame around the area when it was kept (title bar, borders); none when unknown.
    QMargins frame;
    bool maximized = false;
    /// The width of the table of contents' panel; 0 when none is kept.
    int contentsWidth = 0;
};

/// The key of the settings file that keeps the window's placement.
inline const QString WindowSettingsKey = QStringLiteral("Software/EPub/Window");

/// The window's area at its first start on a screen whose free area is `available`: two thirds
/// of it in each direction, centred.
QRect firstWindowArea(const QRect& available);

/// Where a window remembered at `area` (with `frame` around it) goes on screens whose free areas
/// are `screens`: on the screen that holds most of it, moved inside that screen where it stands
/// out of it; on the screen `primary` (an index into `screens`), centred, when no screen holds
/// any of it. Never larger than the screen, frame included. The area is returned unchanged when
/// there is no screen.
QRect fitWindowArea(const QRect& area, const QMargins& frame, const QList<QRect>& screens,
                    int primary);

/// The placement kept in `settingsFile`; nothing when none is kept (or it is not whole) or the
/// file cannot be read.
std::optional<WindowPlacement>
loadWindowPlacement(const QString& settingsFile = SettingsStore::defaultFileName());
/// Keeps `placement` in `settingsFile`; other settings stay as they are.
void saveWindowPlacement(const WindowPlacement& placement,
                         const QString& settingsFile = SettingsStore::defaultFileName());
