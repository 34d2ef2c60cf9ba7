#include "app/AboutBox.h"

#include "book/Book.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps any text from being read as rich-text markup. The object name lets the
// child be found later with findChild.
QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Only styling makes this label look like a link: it is centred, wrapped, italic 15-pixel serif,
// dark green, with a hand cursor. Its text stays plain, and the click is handled by
// AboutBox::eventFilter, not by Qt's link handling.
QLabel* webAddressLabel(QWidget* panel) {
    auto* label = textLabel(AboutBox::WebAddress, QStringLiteral("comments"), panel);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setCursor(Qt::PointingHandCursor);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(15);
    font.setItalic(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::darkGreen);
    label->setPalette(palette);
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget* parent, UrlOpener openUrl)
    : QDialog(parent), m_openUrl(std::move(openUrl)) {
    // Calling an empty std::function in openWebAddress would throw std::bad_function_call, so an
    // empty opener is replaced by the desktop default here.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setWindowTitle(tr("About"));
    // Children inherit this 11-pixel font unless they set their own. productName's bold font is
    // copied from it below so that it keeps the same size.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The panel is never narrower than 281 pixels, even when every text is short.
    panel->setMinimumWidth(281);

    programIcon = new QLabel(panel);
    programIcon->setObjectName(QStringLiteral("programIcon"));
    programIcon->setFixedSize(33, 33);
    // The window icon is drawn at 33 by 33, the fixed size of the label, so the pixmap needs no
    // scaling in the usual case.
    programIcon->setPixmap(QApplication::windowIcon().pixmap(33, 33));
    programIcon->setScaledContents(true);

    productName = textLabel(Book::AppTitle, QStringLiteral("productName"), panel);
    QFont bold = small;
    bold.setBold(true);
    productName->setFont(bold);
    version =
        textLabel(QStringLiteral("Version: " PAGOLIN_VERSION), QStringLiteral("version"), panel);
    copyright = textLabel(tr("Copyright \u00a9 The Pagolin developers"),
                          QStringLiteral("copyright"), panel);
    comments = webAddressLabel(panel);
    // Without this filter, clicks on the label would never reach AboutBox::eventFilter and the
    // address would not open.
    comments->installEventFilter(this);

    // Laid out, not placed: every text is shown whole at any font size.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(productName);
    texts->addWidget(version);
    texts->addWidget(copyright);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 8, 16, 0);
    top->setSpacing(16);
    // AlignTop keeps the icon level with the first text line instead of centring it against all
    // three lines. Stretch 1 lets the text column take the spare width.
    top->addWidget(programIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* inPanel = new QVBoxLayout(panel);
    inPanel->setContentsMargins(4, 8, 4, 8);
    inPanel->setSpacing(16);
    inPanel->addLayout(top);
    inPanel->addWidget(comments);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    okButton->setMinimumSize(75, 25);
    // accept closes the dialog with the Accepted result, which ends exec in showAboutBox.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(panel);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);
    // A dialog border: the box takes the size its texts need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the web-address label is taken. Returning true stops the label
    // from also receiving the event. Every other event, on any object, goes to the base class.
    if (watched == comments && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openWebAddress();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::openWebAddress() {
    // The address comes from the label's displayed text, so changing that text changes what opens.
    // The opener's bool result is ignored, and the box stays open either way.
    m_openUrl(QUrl(comments->text()));
}

void showAboutBox(QWidget* parent, UrlOpener openUrl) {
    // The box lives on the stack: exec blocks until it closes, and the box is destroyed when this
    // function returns.
    AboutBox box(parent, std::move(openUrl));
    box.exec();
}
