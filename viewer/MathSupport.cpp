#include "viewer/MathSupport.h"

#include "protocol/ReaderFiles.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>

// Resources of a static library are registered only when asked for, from outside any
// namespace.
static void initMathResources() {
    Q_INIT_RESOURCE(math);
}

namespace {

const QString ScriptName = QStringLiteral("pagolin-math");
// How often the typesetter is asked whether it has drawn every formula.
constexpr int PollMs = 20;

const QString& source() {
    static const QString code = [] {
        initMathResources();
        QFile file(QStringLiteral(":/pagolin/math.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the script math.js is missing from the program");
        return QString::fromUtf8(file.readAll());
    }();
    return code;
}

const QString StateScript =
    QStringLiteral("(document.documentElement ? "
                   "document.documentElement.getAttribute('data-pagolin-math') : null)");

/// A wait for the typesetter of a document, which marks the root while it draws: it is asked
/// again a little later until it has done, or the time is up.
struct DrawingWait {
    QPointer<HtmlView> view;
    QElapsedTimer clock;
    int timeoutMs = 0;
    std::function<void()> then;
};

void askWhetherDrawn(const std::shared_ptr<DrawingWait>& wait) {
    if (!wait->view)
        return;
    wait->view->run(StateScript, [wait](const QVariant& state) {
        if (!wait->view)
            return;
        if (state.toString() != u"drawing" || wait->clock.hasExpired(wait->timeoutMs)) {
            wait->then();
            return;
        }
        QTimer::singleShot(PollMs, wait->view, [wait] { askWhetherDrawn(wait); });
    });
}

} // namespace

namespace MathSupport {

void install(QWebEngineScriptCollection& scripts, bool inFrames) {
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setSourceCode(QStringLiteral("%1(%2, %3);")
                             .arg(source(), LayoutScripts::quoted(ReaderFiles::MathRootUrl),
                                  inFrames ? u"true"_qs : u"false"_qs));
    // When the document is parsed, so that every formula is there.
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(inFrames);
    for (const QWebEngineScript& old : scripts.find(ScriptName))
        scripts.remove(old);
    scripts.insert(script);
}

void whenDrawn(HtmlView& view, std::function<void()> then, int timeoutMs) {
    auto wait = std::make_shared<DrawingWait>();
    wait->view = &view;
    wait->clock.start();
    wait->timeoutMs = timeoutMs;
    wait->then = std::move(then);
    askWhetherDrawn(wait);
}

QByteArray cacheTag() {
    return ReaderFiles::hasMath() ? QByteArrayLiteral("math") : QByteArrayLiteral("no-math");
}

} // namespace MathSupport
