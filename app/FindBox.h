#pragma once

#include <QString>
#include <optional>

class QInputDialog;
class QWidget;

/// The Find box: asks for the text to find, starting with `initial`. Returns nothing when the
/// user cancels.
std::optional<QString> showFindBox(QWidget* parent, const QString& initial);

/// Makes `dialog` wide enough for its whole title as the window manager shows it: the title,
/// the program's name after it and the title bar's buttons.
void fitTitle(QInputDialog& dialog);
