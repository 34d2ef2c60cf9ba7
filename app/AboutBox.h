#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

/// Opens a web address in the user's browser; returns whether that worked.
using UrlOpener = std::function<bool(const QUrl&)>;

/// The About box: the program's icon, name, version, the makers' notice and their web address,
/// which opens in the browser when clicked and leaves the box open. Esc closes the box, Enter
/// presses OK.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    /// The makers' web address shown in the box.
    static inline const QString WebAddress = QStringLiteral("https://pagolin.invalid/");

    /// `openUrl` opens the web address; by default QDesktopServices::openUrl.
    explicit TAboutBox(QWidget* parent = nullptr, UrlOpener openUrl = {});

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QPushButton* OKButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CommentsClick();

    UrlOpener FOpenUrl;
};

/// The About command: shows the About box modally over `parent`.
void showAboutBox(QWidget* parent, UrlOpener openUrl = {});
