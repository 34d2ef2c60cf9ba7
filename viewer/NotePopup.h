#pragma once

#include <QFrame>

class QTextEdit;

/// A small pop-up that shows a note of the book beside the link to it, over the page, which
/// stays where it is. It has no title bar, scrolls a note too long for it, and closes on a
/// click elsewhere or on Esc.
class NotePopup : public QFrame {
    Q_OBJECT
public:
    explicit NotePopup(QWidget* parent = nullptr);

    /// Shows the note `html` (simple markup: paragraphs, emphasis, line breaks) beside `link`,
    /// an area of `view` in its own coordinates: below it, or above it when there is more room
    /// there, and within the view.
    void showNote(const QString& html, const QRect& link, QWidget* view);

    /// The note shown, as text.
    QString text() const;
    QTextEdit* textBox() const { return m_text; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextEdit* m_text;
};
