/*
 * Shows a modal text prompt for the Find box, widened by fitTitle so that the title bar's text is
 * not cut.
 */
#include "app/FindBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>

void fitTitle(QInputDialog& dialog) {
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const QString shown = dialog.windowTitle() + QStringLiteral(" \u2014 ") +
                          QGuiApplication::applicationDisplayName();
    // Room for the close, maximize and minimize buttons and the window menu beside the title.
    const int buttons = 10 * metrics.height();
    dialog.setMinimumWidth(
        std::max(dialog.minimumSizeHint().width(), metrics.horizontalAdvance(shown) + buttons));
}

std::optional<QString> showFindBox(QWidget* parent, const QString& initial) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Find"));
    dialog.setLabelText(QStringLiteral("Enter search text"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(initial);
    fitTitle(dialog);
    // Cancelling or closing the box gives nullopt; an accepted empty text comes back as an empty
    // string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
