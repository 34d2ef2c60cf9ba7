/*
 * The Find box as a modal dialog: a line edit with the starting text selected and two checkboxes
 * for case and whole words. request() gathers their values into a FindRequest, and ask() builds,
 * runs and reads the dialog in one call.
 */
#include "app/FindDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FindDialog::FindDialog(const FindRequest& initial, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("findDialog"));
    setWindowTitle(tr("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(tr("Enter search text"));
    m_text = new QLineEdit(initial.text);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setMinimumWidth(280);
    m_text->selectAll();
    prompt->setBuddy(m_text);
    m_matchCase = new QCheckBox(tr("Match &case"));
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_matchCase->setChecked(initial.options.matchCase);
    m_wholeWords = new QCheckBox(tr("&Whole words"));
    m_wholeWords->setObjectName(QStringLiteral("wholeWords"));
    m_wholeWords->setChecked(initial.options.wholeWords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(m_text);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_wholeWords);
    layout->addWidget(buttons);
    // With a fixed size constraint the dialog takes its layout's size hint, so widening the line
    // edit in fitTitle widens the whole box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Called after setWindowTitle, because it measures the title as it is set.
    fitTitle();
}

void FindDialog::fitTitle() {
    // The window manager shows the title with the program's name after it and its buttons
    // beside: the box is made wide enough that none of it is cut.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const QString shown =
        windowTitle() + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    // Ten line heights of the bold font are kept for the title bar's buttons and window menu.
    const int buttons = 10 * metrics.height();
    // The larger of the 280-pixel minimum and the measured width wins: a title measuring 300
    // pixels with 16-pixel lines gives 460.
    m_text->setMinimumWidth(
        std::max(m_text->minimumWidth(), metrics.horizontalAdvance(shown) + buttons));
}

FindRequest FindDialog::request() const {
    return {m_text->text(), {m_matchCase->isChecked(), m_wholeWords->isChecked()}};
}

std::optional<FindRequest> FindDialog::ask(QWidget* parent, const FindRequest& initial) {
    FindDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}
