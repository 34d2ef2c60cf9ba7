#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

/// One command of the main window as it is declared: its object name, the caption shown on
/// menus, the hint shown as tool tip and status tip, its image (-1 for none) and shortcut.
struct ActionInfo {
    QString name;
    QString caption;
    QString hint;
    int image = -1;
    QKeySequence shortcut;
    bool checkable = false;
    bool visible = true;
};

/// The main window's commands in their declared order.
const std::vector<ActionInfo>& mainActions();
