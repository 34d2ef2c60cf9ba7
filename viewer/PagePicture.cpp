#include "viewer/PagePicture.h"

#include "viewer/HtmlView.h"
#include "viewer/PaintTrace.h"

#include <QChildEvent>
#include <QEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// What the view must show: whether the document is still hidden until its page is shown, and
// how many letters stand in view. Letters are found where a reader would look,
// on a grid over the view, so that a page of a long document costs a few hit tests.
const QString ExpectedScript = QStringLiteral(R"js(
(function () {
  const held = typeof window.pagolinReveal === 'function';
  const width = innerWidth, height = innerHeight;
  const inView = function (r) {
    return r.width > 0 && r.height > 0 && r.right > 0 && r.bottom > 0 && r.left < width &&
           r.top < height;
  };
  let letters = 0;
  const range = document.createRange();
  const steps = 12;
  for (let i = 1; i < steps; ++i) {
    for (let j = 1; j < steps; ++j) {
      const caret = document.caretRangeFromPoint(width * i / steps, height * j / steps);
      if (!caret || caret.startContainer.nodeType !== Node.TEXT_NODE) continue;
      const text = caret.startContainer;
      for (const at of [caret.startOffset, caret.startOffset - 1]) {
        if (at < 0 || at >= text.length || /\s/.test(text.data[at])) continue;
        range.setStart(text, at);
        range.setEnd(text, at + 1);
        if (inView(range.getBoundingClientRect())) ++letters;
        break;
      }
    }
  }
  return { held: held, letters: letters };
})()
)js");

// Pixels that must differ from the first one in a picture that shows something: a short line of
// text has hundreds.
constexpr int MinInkPixels = 16;
// How far apart (the channels' differences added up) two colours must be to count as two.
constexpr int MinColourDistance = 24;

int distance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

PagePicture::PagePicture(HtmlView& view, int limitMs, QObject* parent)
    : QObject(parent), m_view(&view), m_limitMs(limitMs) {
    m_again.setInterval(LookAgainMs);
    connect(&m_again, &QTimer::timeout, this, &PagePicture::look);
}

void PagePicture::take() {
    m_clock.start();
    // A page that goes away, or a render process busy for good, never answers: the limit ends
    // the wait all the same.
    QTimer::singleShot(m_limitMs, this, &PagePicture::fail);
    watchPaints(m_view->webView());
    askWhenDrawn();
}

bool PagePicture::showsSomething(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (distance(line[x], ground) >= MinColourDistance && ++ink >= MinInkPixels)
                return true;
    }
    return false;
}

bool PagePicture::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watchPaints(child);
    } else if (event->type() == QEvent::Paint && m_again.isActive()) {
        // A new drawing reached the widget: looked at once it has been painted.
        QTimer::singleShot(0, this, &PagePicture::look);
    }
    return QObject::eventFilter(watched, event);
}

void PagePicture::watchPaints(QObject* widget) {
    widget->installEventFilter(this);
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            watchPaints(child);
}

void PagePicture::askWhenDrawn() {
    if (!m_view)
        return fail();
    QPointer<PagePicture> self(this);
    m_view->whenDrawn([self] {
        if (!self || !self->m_view)
            return;
        self->m_view->page()->runJavaScript(ExpectedScript, QWebEngineScript::ApplicationWorld,
                                            [self](const QVariant& expected) {
                                                // Not from inside the engine's callback: the
                                                // picture is taken from the event loop.
                                                QTimer::singleShot(0, self, [self, expected] {
                                                    if (self)
                                                        self->expectationKnown(expected.toMap());
                                                });
                                            });
    });
}

void PagePicture::expectationKnown(const QVariantMap& page) {
    if (m_done)
        return;
    if (page.isEmpty() || page.value(QStringLiteral("held")).toBool()) {
        // Not shown yet (or the script found no document): asked again after the next drawing.
        QTimer::singleShot(LookAgainMs, this, &PagePicture::askWhenDrawn);
        return;
    }
    // Only letters say what must show: a picture may be one plain colour (a blank page of a
    // comic), and so may a page that holds nothing.
    m_letters = page.value(QStringLiteral("letters")).toInt() > 0;
    look();
}

void PagePicture::look() {
    if (m_done)
        return;
    if (!m_view)
        return fail();
    const QImage picture = m_view->webView()->grab().toImage();
    if (!m_letters || showsSomething(picture)) {
        m_done = true;
        m_again.stop();
        PaintTrace::mark("picture", QString::number(m_clock.elapsed()));
        emit taken(picture);
        return;
    }
    // The engine paints the rest over a while: looked at again when the widget is painted, and
    // now and then all the same, as a frozen widget is not painted.
    if (!m_again.isActive())
        m_again.start();
}

void PagePicture::fail() {
    if (m_done)
        return;
    m_done = true;
    m_again.stop();
    PaintTrace::mark("picture-failed", QString::number(m_clock.elapsed()));
    emit failed();
}
