#pragma once

#include <QTextEdit>

/// A read-only box of text that wraps its lines, between words where it can and anywhere in a
/// word too long for a line. The text can be selected and copied; a click focuses the box, Tab
/// passes it by. A box that fits its text is exactly as high as its wrapped lines; otherwise it
/// takes the height it is given and scrolls.
class WrappedText : public QTextEdit {
    Q_OBJECT
public:
    enum class Height { FitsText, Scrolls };

    explicit WrappedText(Height height, QWidget* parent = nullptr);

    /// The text shown.
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Height m_height;
};
