/*
 * Lays out the shown document in pages of `geometry` and reports the script's page count; without
 * a document or a numeric answer, the measure stays empty.
 */
#include "viewer/DocumentMeasure.h"

#include "viewer/HtmlView.h"
#include "viewer/LayoutScripts.h"
#include "viewer/PageLayout.h"

DocumentMeasure MeasureShownDocument(HtmlView& view, const PageGeometry& geometry) {
    DocumentMeasure m;
    if (!view.HasDocument())
        return m;
    bool ok = false;
    const int pages =
        view.evaluate(LayoutScripts::call(QStringLiteral("layout"), geometry)).toInt(&ok);
    if (!ok)
        return m;
    m.hasDocument = true;
    m.pageCount = pages;
    return m;
}
