/*
 * Holds the main window's command table as one vector, built on first use and kept for the
 * program's life. Entries are listed in the order of Command, so the entry of a command is at
 * index int(command). Each entry gives the object name, the untranslated caption and hint, an
 * image number or -1, and a shortcut, plus optional checkable and visible flags.
 */
#include "app/ActionTable.h"

namespace {

// Adding Qt::KeypadModifier makes the shortcut match only the plus and minus keys of the numeric
// keypad, not those on the main keyboard.
QKeySequence keypad(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
}

} // namespace

const std::vector<ActionInfo>& mainActions() {
    // A function-local static is initialised once, on the first call. A new Command needs its
    // entry at the same position as in the enum, or lookups by index pick the wrong entry. Save is
    // the one entry with visible false; ShowContents and FullScreen are the checkable ones.
    static const std::vector<ActionInfo> actions = {
        {Command::Open, "open", "Open", "Open new book", 0, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {Command::Save, "save", "Save", "Save book", 1, QKeySequence(Qt::CTRL | Qt::Key_S), false,
         false},
        {Command::Print, "print", "Print", "Print document or individual pages", 2,
         QKeySequence(Qt::CTRL | Qt::Key_P)},
        {Command::PreviousPage, "previousPage", "Previous page", "Go to previous page", 4, {}},
        {Command::NextPage, "nextPage", "Next page", "Go to next page", 3, {}},
        {Command::Home, "home", "Home", "Go to home page", 6, {}},
        {Command::ShowContents, "showContents", "Show TOC", "Table of contents", 10, {}, true},
        {Command::AddBookmark, "addBookmark", "Add bookmark", "Add a bookmark at the page shown",
         11, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {Command::RemoveBookmark,
         "removeBookmark",
         "Remove bookmark",
         "Remove the selected bookmark",
         12,
         {}},
        {Command::ZoomIn, "zoomIn", "Zoom in", "Zoom in", 7, keypad(Qt::Key_Plus)},
        {Command::ZoomOut, "zoomOut", "Zoom out", "Zoom out", 8, keypad(Qt::Key_Minus)},
        {Command::Properties, "properties", "Properties", "", -1, {}},
        {Command::RecentFiles, "recentFiles", "Recently opened ePub files", "", -1, {}},
        {Command::MailBook, "mailBook", "eMail", "", 13, {}},
        {Command::FullScreen, "fullScreen", "Full screen", "", -1, QKeySequence(Qt::Key_F11), true},
        {Command::Copy, "copy", "Copy", "", -1, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {Command::Find, "find", "Find", "", -1, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {Command::FindNext, "findNext", "Find next...", "", -1, QKeySequence(Qt::Key_F3)},
        {Command::FindPrevious, "findPrevious", "Find previous", "", -1,
         QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {Command::Preferences, "preferences", "Preferences...",
         "Font, size, line spacing and margins of the text", -1, QKeySequence::Preferences},
        {Command::Exit, "exit", "E&xit", "", -1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    // The reference stays valid for the whole run, since it refers to the static vector.
    return actions;
}
