#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

/// The commands of the main window, in their declared order.
enum class Command {
    Open,
    Save,
    Print,
    PreviousPage,
    NextPage,
    Home,
    ShowContents,
    AddBookmark,
    RemoveBookmark,
    ZoomIn,
    ZoomOut,
    Properties,
    RecentFiles,
    MailBook,
    FullScreen,
    Copy,
    Find,
    FindNext,
    FindPrevious,
    Preferences,
    Exit,
};
inline constexpr int CommandCount = int(Command::Exit) + 1;

/// One command of the main window as it is declared: the command, its object name, the caption
/// shown on menus, the hint shown as tool tip and status tip, its image (-1 for none) and
/// shortcut.
struct ActionInfo {
    Command command;
    QString name;
    /// The caption and the hint as written; the window shows them translated.
    const char* caption;
    const char* hint;
    int image = -1;
    QKeySequence shortcut;
    bool checkable = false;
    bool visible = true;
};

/// The main window's commands in their declared order: the entry of a command is at its index.
const std::vector<ActionInfo>& mainActions();
