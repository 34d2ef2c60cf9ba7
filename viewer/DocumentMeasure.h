#pragma once

#include <QString>

class HtmlView;

/// What pagination needs to know of one document.
struct DocumentMeasure {
    bool hasDocument = false; ///< false when the view could not show the document
    int viewHeight = 0;       ///< the height of one page, in pixels
    int contentHeight = 0;    ///< the height of the document's content, in pixels
};

/// Reads the page height and the content height of the document the view shows. Documents
/// without a body (an SVG page) are measured by their root element.
DocumentMeasure MeasureShownDocument(HtmlView& view);
