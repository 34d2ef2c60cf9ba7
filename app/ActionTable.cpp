#include "app/ActionTable.h"

namespace {

QKeySequence keypad(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
}

} // namespace

const std::vector<ActionInfo>& mainActions() {
    static const std::vector<ActionInfo> actions = {
        {"actOpen", "Open", "Open new book", 0, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actSave", "actSave", "Save book", 1, QKeySequence(Qt::CTRL | Qt::Key_S), false, false},
        {"actPrint", "Print", "Print document or individual pages", 2,
         QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"actPrevPage", "actPrevPage", "Go to previous page", 4, {}},
        {"actNextPage", "actNextPage", "Go to next page", 3, {}},
        {"actHome", "actHome", "Go to home page", 6, {}},
        {"actShowTOC", "Show TOC", "Table of contents", 10, {}, true},
        {"actAddBookmark", "Add bookmark", "Add a bookmark at the page shown", 11,
         QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"actDelBookmark", "Remove bookmark", "Remove the selected bookmark", 12, {}},
        {"actZoomIn", "actZoomIn", "Zoom in", 7, keypad(Qt::Key_Plus)},
        {"actZoomOut", "actZoomOut", "Zoom out", 8, keypad(Qt::Key_Minus)},
        {"actProperties", "Properties", "", -1, {}},
        {"actRecentFiles", "Recently opened ePub files", "", -1, {}},
        {"actEmail", "eMail", "", 13, {}},
        {"actFullScreen", "Full screen", "", -1, QKeySequence(Qt::Key_F11), true},
        {"actCopy", "Copy", "", -1, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"actFind", "Find", "", -1, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"actFindNext", "Find next...", "", -1, QKeySequence(Qt::Key_F3)},
        {"actFindPrevious", "Find previous", "", -1, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"actPreferences", "Preferences...", "Font, size, line spacing and margins of the text", -1,
         QKeySequence::Preferences},
        {"actExit", "E&xit", "", -1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    return actions;
}
