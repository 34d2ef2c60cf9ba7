#include "app/AboutBox.h"

#include "book/Book.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

QLabel* textLabel(const QString& text, const QString& name, QWidget* parent, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QLabel* webAddressLabel(QWidget* panel) {
    auto* label = textLabel(TAboutBox::WebAddress, QStringLiteral("Comments"), panel,
                            QRect(0, 80, panel->width(), 19));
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
    setFixedSize(295, 178);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(8, 8, 281, 129);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(24, 16, 33, 33);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(33, 33));
    ProgramIcon->setScaledContents(true);

    ProductName =
        textLabel(Book::AppTitle, QStringLiteral("ProductName"), panel, QRect(80, 16, 190, 16));
    QFont bold = small;
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = textLabel(QStringLiteral("Version: " PAGOLIN_VERSION), QStringLiteral("Version"),
                        panel, QRect(80, 32, 190, 16));
    Copyright = textLabel(QStringLiteral("Copyright \u00a9 The Pagolin developers"),
                          QStringLiteral("Copyright"), panel, QRect(80, 48, 190, 16));
    Comments = webAddressLabel(panel);
    Comments->installEventFilter(this);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(110, 143, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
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
