#include "viewer/NotePopup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Room between the link and the pop-up, and between the pop-up and the view's edges.
constexpr int Gap = 6;

} // namespace

NotePopup::NotePopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("notePopup"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("noteText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Selectable with the mouse, without a caret blinking in a text that cannot be edited.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->document()->setDocumentMargin(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_text);
}

QString NotePopup::text() const {
    return m_text->toPlainText();
}

void NotePopup::showNote(const QString& html, const QRect& link, QWidget* view) {
    // The document takes the box's font only once the box is shown; it is measured before.
    m_text->ensurePolished();
    m_text->document()->setDefaultFont(m_text->font());
    m_text->setHtml(html);
    const QRect area = view->rect().adjusted(Gap, Gap, -Gap, -Gap);
    const int em = m_text->fontMetrics().horizontalAdvance(u'M');
    const int width = std::min(area.width(), std::clamp(view->width() * 2 / 3, 16 * em, 32 * em));
    // As high as the note, up to half the view; a longer note scrolls. Measured on a copy: the
    // box lays its own document out again for the width it gets.
    const std::unique_ptr<QTextDocument> copy(m_text->document()->clone());
    copy->setDefaultFont(m_text->font());
    copy->setTextWidth(width - 2 * lineWidth() - m_text->verticalScrollBar()->sizeHint().width());
    const int wanted = int(std::ceil(copy->size().height())) + 2 * lineWidth() + 2;
    const int lines = m_text->fontMetrics().lineSpacing() * 3;
    const int height = std::min(wanted, std::max(lines, area.height() / 2));

    const int below = area.bottom() - link.bottom() - Gap;
    const int above = link.top() - area.top() - Gap;
    int top = below >= height || below >= above ? link.bottom() + Gap : link.top() - Gap - height;
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() - height));
    const int left =
        std::clamp(link.left(), area.left(), std::max(area.left(), area.right() - width));
    QRect placed(view->mapToGlobal(QPoint(left, top)), QSize(width, height));
    if (const QScreen* screen = view->screen()) {
        const QRect free = screen->availableGeometry();
        placed.moveLeft(
            std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() - width)));
        placed.moveTop(
            std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() - height)));
    }
    setGeometry(placed);
    m_text->verticalScrollBar()->setValue(0);
    show();
    m_text->setFocus();
}

void NotePopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
