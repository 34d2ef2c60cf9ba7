#include "viewer/MathSupport.h"

#include "protocol/ReaderFiles.h"
#include "viewer/EventWait.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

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
// How often a wait looks whether the drawing is done.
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

bool waitForDrawing(HtmlView& view, int timeoutMs) {
    const QString state = view.evaluate(StateScript).toString();
    if (state != u"drawing")
        return !state.isEmpty();
    // The answers arrive from the engine, possibly after the wait has ended.
    auto drawing = std::make_shared<bool>(true);
    QPointer<QWebEnginePage> page(view.page());
    QTimer poll;
    poll.setInterval(PollMs);
    QObject::connect(&poll, &QTimer::timeout, [page, drawing] {
        if (!page)
            return;
        page->runJavaScript(StateScript, QWebEngineScript::ApplicationWorld,
                            [drawing](const QVariant& state) {
                                if (state.toString() != u"drawing")
                                    *drawing = false;
                            });
    });
    poll.start();
    processEventsUntil([&] { return !*drawing || !page; }, timeoutMs);
    return true;
}

QByteArray cacheTag() {
    return ReaderFiles::hasMath() ? QByteArrayLiteral("math") : QByteArrayLiteral("no-math");
}

} // namespace MathSupport
