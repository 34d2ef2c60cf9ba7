#include "app/WrappedText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <cmath>
#include <memory>

WrappedText::WrappedText(Height height, QWidget* parent) : QTextEdit(parent), m_height(height) {
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::ClickFocus);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_height == Height::FitsText) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The layout asks again for the height once the text or the width changed it.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, &QWidget::updateGeometry);
    }
}

bool WrappedText::hasHeightForWidth() const {
    return m_height == Height::FitsText;
}

int WrappedText::heightForWidth(int width) const {
    // Laid out on a copy, so that asking changes nothing on the screen.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    const QMargins margins = contentsMargins() + viewportMargins();
    copy->setTextWidth(std::max(1, width - margins.left() - margins.right()));
    return int(std::ceil(copy->size().height())) + margins.top() + margins.bottom();
}

QSize WrappedText::sizeHint() const {
    const QSize hint = QTextEdit::sizeHint();
    if (m_height == Height::Scrolls)
        return hint;
    return QSize(hint.width(), heightForWidth(width() > 0 ? width() : hint.width()));
}

QSize WrappedText::minimumSizeHint() const {
    // At least one line, however narrow the box gets.
    const int line = fontMetrics().lineSpacing() + int(2 * document()->documentMargin());
    return QSize(fontMetrics().averageCharWidth() * 8, line);
}
