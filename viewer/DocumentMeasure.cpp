#include "viewer/DocumentMeasure.h"

#include "viewer/HtmlView.h"

DocumentMeasure MeasureShownDocument(HtmlView& view) {
    DocumentMeasure m;
    if (!view.HasDocument())
        return m;
    const QVariantList values =
        view.evaluate(QStringLiteral("(function(){var b=document.body,r=document.documentElement;"
                                     "return [window.innerHeight, b ? b.scrollHeight : "
                                     "(r ? Math.ceil(r.getBoundingClientRect().height) : 0)];})()"))
            .toList();
    if (values.size() != 2)
        return m;
    m.hasDocument = true;
    m.viewHeight = values.at(0).toInt();
    m.contentHeight = values.at(1).toInt();
    return m;
}
