#pragma once

class HtmlView;
struct PageGeometry;

/// What pagination needs to know of one document.
struct DocumentMeasure {
    bool hasDocument = false; ///< false when the view could not show the document
    int pageCount = 0;        ///< the pages the document fills, laid out in pages
};

/// Lays out the document the view shows in pages of `geometry` and counts them.
DocumentMeasure MeasureShownDocument(HtmlView& view, const PageGeometry& geometry);
