#pragma once

#include <QList>
#include <QString>

/// The colours pages are shown in. Only colours: a theme never changes where a page breaks.
enum class ReadTheme {
    Book,  ///< the book's own colours
    Light, ///< dark text on white
    Sepia, ///< brown text on a warm paper colour
    Dark,  ///< light text on a dark page; pictures keep their colours
};

/// The reader's choice of theme: one of the themes, or the one that follows the desktop.
enum class ReadMode {
    FollowDesktop, ///< Dark when the desktop's colour scheme is dark, else Book
    Book,
    Light,
    Sepia,
    Dark,
};

namespace ReadModes {

/// Every mode, in menu order.
QList<ReadMode> all();
/// The caption the menu shows ("Follow the desktop", "Book", ...).
QString caption(ReadMode mode);
/// The name kept in the settings ("desktop", "book", "light", "sepia", "dark") and back;
/// anything else reads as FollowDesktop.
QString name(ReadMode mode);
ReadMode fromName(const QString& name);
/// The theme `mode` shows, on a desktop whose colour scheme is dark or not.
ReadTheme theme(ReadMode mode, bool desktopIsDark);
/// The theme's name as the layout script takes it ("book", "light", "sepia", "dark") and back;
/// `ok` is set false for an unknown name.
QString themeName(ReadTheme theme);
ReadTheme themeFromName(const QString& name, bool* ok = nullptr);

} // namespace ReadModes
