#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

class HtmlView;

/// The picture of what a view shows, taken once the engine has painted it. The engine paints a
/// page in pieces, and on a busy machine a long document's page may reach the widget blank for
/// seconds after its animation frames have passed: so the picture is checked against what the
/// page holds (letters in view must show as something other than one plain colour, and a
/// document still hidden until its page is shown is not ready), and one that does not hold it
/// is taken again after the next drawing, until the limit has passed.
class PagePicture : public QObject {
    Q_OBJECT
public:
    /// How long a page may take to be painted before a picture written for the reader is given
    /// up.
    static constexpr int LimitMs = 120000;
    /// How often a picture that did not show the page yet is looked at again, besides each
    /// time the widget is painted.
    static constexpr int LookAgainMs = 100;

    /// Takes the picture of `view`, giving up after `limitMs`.
    explicit PagePicture(HtmlView& view, int limitMs = LimitMs, QObject* parent = nullptr);

    /// Starts taking the picture; taken or failed follows, once.
    void take();

    /// True when `picture` shows more than one plain colour: at least a few pixels differ from
    /// the first one.
    static bool showsSomething(const QImage& picture);

signals:
    void taken(const QImage& picture);
    /// The page was not painted within the limit, or the view went away.
    void failed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchPaints(QObject* widget);
    void askWhenDrawn();
    void expectationKnown(const QVariantMap& page);
    void look();
    void fail();

    QPointer<HtmlView> m_view;
    int m_limitMs;
    QElapsedTimer m_clock;
    QTimer m_again;
    bool m_letters = false;
    bool m_done = false;
};
