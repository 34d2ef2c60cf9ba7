#include "viewer/PageBox.h"

#include "util/Utils.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// The box is made for at least this many pages: a short book's box does not grow with the
// first pages counted.
constexpr int LeastWidthCount = 100;
// Qt's line edit keeps this much room beside its text on either side, and draws its cursor one
// pixel wide.
constexpr int LineEditMargin = 2;
constexpr int CursorWidth = 1;

int digitsOf(int count) {
    return int(QString::number(std::max(1, count)).size());
}

} // namespace

QString pageBoxText(int first, int last, int count, bool growing) {
    QString pages = QStringLiteral("-");
    if (first > 0)
        pages =
            last > first ? QStringLiteral("%1-%2").arg(first).arg(last) : QString::number(first);
    return QStringLiteral("%1 / %2%3")
        .arg(pages)
        .arg(count)
        .arg(growing ? QStringLiteral("+") : QString());
}

bool pageBoxAcceptsChar(QChar c) {
    return c.unicode() <= u'9';
}

int pageFromBoxText(const QString& text, int current) {
    QString rest = text;
    QString pages = takeUntil(rest, u'/');
    // "12-13": two pages side by side are asked for by the first.
    const qsizetype dash = pages.indexOf(u'-');
    if (dash > 0)
        pages = pages.left(dash);
    bool ok = false;
    const int page = pages.trimmed().toInt(&ok);
    return ok ? page : current;
}

QString widestPageBoxText(int count) {
    // Every number of as many digits as the count is at most all nines.
    const int largest = QString(digitsOf(count), u'9').toInt();
    return pageBoxText(largest - 1, largest, largest, true);
}

PageBox::PageBox(int leastHeight, QWidget* parent) : QLineEdit(parent), m_leastHeight(leastHeight) {
    m_widthCount = LeastWidthCount;
    fitSize();
}

void PageBox::showPages(int first, int last, int count, bool growing) {
    const int widthCount = std::max(count, LeastWidthCount);
    if (digitsOf(widthCount) != digitsOf(m_widthCount)) {
        m_widthCount = widthCount;
        fitSize();
    }
    setText(pageBoxText(first, last, count, growing));
}

void PageBox::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitSize();
}

void PageBox::fitSize() {
    // Digits are as wide as one another in most fonts, not in all: the widest one stands for
    // every digit of the sample.
    const QFontMetrics metrics(font());
    QChar widestDigit = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    QString sample = widestPageBoxText(m_widthCount);
    std::replace_if(
        sample.begin(), sample.end(), [](QChar c) { return c.isDigit(); }, widestDigit);
    // What a line edit adds around its text, as its own size hint reckons it.
    const QMargins text = textMargins();
    const QMargins contents = contentsMargins();
    const QSize inside(metrics.horizontalAdvance(sample) + 2 * LineEditMargin + CursorWidth +
                           text.left() + text.right() + contents.left() + contents.right(),
                       metrics.height() + text.top() + text.bottom() + contents.top() +
                           contents.bottom());
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize outside = style()->sizeFromContents(QStyle::CT_LineEdit, &option, inside, this);
    setMaxLength(int(sample.size()));
    setFixedSize(outside.width(), std::max(m_leastHeight, outside.height()));
}
