#pragma once

#include <vector>

/// What pagination needs to know of one document.
struct DocumentMeasure {
    bool hasDocument = false; ///< false when the view could not show the document
    int pageCount = 0;        ///< the pages the document fills, laid out in pages
    /// true when the document did not load in time: it stands as one page
    bool unfinished = false;
    /// The place (see ReaderText) of the text at the top of each page; empty when not known.
    std::vector<int> textPlaces;
};

/// A document laid out at the size it asks for and scaled into the view: one page whatever the
/// view, known without loading it.
inline DocumentMeasure fixedLayoutMeasure() {
    DocumentMeasure m;
    m.hasDocument = true;
    m.pageCount = 1;
    m.textPlaces = {0};
    return m;
}
