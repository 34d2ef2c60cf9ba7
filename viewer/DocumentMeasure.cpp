#include "viewer/DocumentMeasure.h"

#include "viewer/DocumentScripts.h"
#include "viewer/HtmlView.h"

DocumentMeasure MeasureShownDocument(HtmlView& view) {
    DocumentMeasure m;
    if (!view.HasDocument())
        return m;
    const QVariantList values =
        view.evaluate(DocumentScripts::onDocument(DocumentScripts::measure())).toList();
    if (values.size() != 2)
        return m;
    m.hasDocument = true;
    m.viewHeight = values.at(0).toInt();
    m.contentHeight = values.at(1).toInt();
    return m;
}
