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
class AboutBox : public QDialog {
    Q_OBJECT
public:
    /// The makers' web address shown in the box.
    static inline const QString WebAddress = QStringLiteral("https://pagolin.invalid/");

    /// `openUrl` opens the web address; by default QDesktopServices::openUrl.
    explicit AboutBox(QWidget* parent = nullptr, UrlOpener openUrl = {});

    QLabel* programIcon;
    QLabel* productName;
    QLabel* version;
    QLabel* copyright;
    QLabel* comments;
    QPushButton* okButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWebAddress();

    UrlOpener m_openUrl;
};

/// The About command: shows the About box modally over `parent`.
void showAboutBox(QWidget* parent, UrlOpener openUrl = {});
