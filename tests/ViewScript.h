#pragma once

#include "tests/Waits.h"
#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"

#include <QVariant>
#include <memory>
#include <optional>

/// Runs `js` in the view's script world and waits for its value: tests may wait, the program
/// never does. Invalid when the script did not answer.
inline QVariant evaluate(HtmlView& view, const QString& js) {
    auto value = std::make_shared<std::optional<QVariant>>();
    view.run(js, [value](const QVariant& answer) { *value = answer; });
    waitUntil([&value] { return value->has_value(); }, HtmlView::ScriptLimitMs + 5000);
    return value->value_or(QVariant());
}
inline QVariant evaluate(HtmlView* view, const QString& js) {
    return evaluate(*view, js);
}

/// What tests read of the document shown.
inline bool hasBody(HtmlView& view) {
    return evaluate(view, QStringLiteral("!!document.body")).toBool();
}
inline int viewHeight(HtmlView& view) {
    return evaluate(view, QStringLiteral("window.innerHeight")).toInt();
}
inline int contentHeight(HtmlView& view) {
    return evaluate(view, QStringLiteral("document.body ? document.body.scrollHeight : 0")).toInt();
}
inline int scrollTop(HtmlView& view) {
    return evaluate(view, QStringLiteral("Math.round(window.scrollY)")).toInt();
}
inline int scrollLeft(HtmlView& view) {
    return evaluate(view, QStringLiteral("Math.round(window.scrollX)")).toInt();
}
inline QString selectionText(HtmlView& view) {
    return evaluate(view, QStringLiteral("window.getSelection().toString()")).toString();
}
inline bool scrollToElement(HtmlView& view, const QString& id) {
    return evaluate(view, QStringLiteral("(function (id) {"
                                         "  const e = document.getElementById(id);"
                                         "  if (!e) return false;"
                                         "  e.scrollIntoView(true);"
                                         "  return true;"
                                         "})(%1)")
                              .arg(LayoutScripts::quoted(id)))
        .toBool();
}

/// Writes the document shown to `path` as a PDF file and waits for the answer.
inline bool printedToPdf(HtmlView& view, const QString& path) {
    auto written = std::make_shared<std::optional<bool>>();
    view.printToPdf(path, [written](bool ok) { *written = ok; });
    waitUntil([&written] { return written->has_value(); }, 130000);
    return written->value_or(false);
}
