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

QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* webAddressLabel(QWidget* panel) {
    auto* label = textLabel(TAboutBox::WebAddress, QStringLiteral("Comments"), panel);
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

TAboutBox::TAboutBox(QWidget* parent, UrlOpener openUrl)
    : QDialog(parent), FOpenUrl(std::move(openUrl)) {
    if (!FOpenUrl)
        FOpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setWindowTitle(QStringLiteral("About"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setMinimumWidth(281);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(33, 33);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(33, 33));
    ProgramIcon->setScaledContents(true);

    ProductName = textLabel(Book::AppTitle, QStringLiteral("ProductName"), panel);
    QFont bold = small;
    bold.setBold(true);
    ProductName->setFont(bold);
    Version =
        textLabel(QStringLiteral("Version: " PAGOLIN_VERSION), QStringLiteral("Version"), panel);
    Copyright = textLabel(QStringLiteral("Copyright \u00a9 The Pagolin developers"),
                          QStringLiteral("Copyright"), panel);
    Comments = webAddressLabel(panel);
    Comments->installEventFilter(this);

    // Laid out, not placed: every text is shown whole at any font size.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Copyright);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 8, 16, 0);
    top->setSpacing(16);
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* inPanel = new QVBoxLayout(panel);
    inPanel->setContentsMargins(4, 8, 4, 8);
    inPanel->setSpacing(16);
    inPanel->addLayout(top);
    inPanel->addWidget(Comments);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setMinimumSize(75, 25);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // A dialog border: the box takes the size its texts need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Comments && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CommentsClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::CommentsClick() {
    FOpenUrl(QUrl(Comments->text()));
}

void showAboutBox(QWidget* parent, UrlOpener openUrl) {
    TAboutBox box(parent, std::move(openUrl));
    box.exec();
}
