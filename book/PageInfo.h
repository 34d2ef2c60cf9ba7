#pragma once

#include <QString>
#include <cstdint>

/// One row of the page table: page `Page` of the book is page `RelPage` of the document `href`,
/// whose top lies `PageDocStart` pixels below the document's top. `TextPlace` is the place (see
/// ReaderText) of the first text on the page, or of the text after it when the page holds none;
/// -1 when it is not known.
struct TPageInfo {
    int32_t Page = 0;
    int32_t RelPage = 0;
    int32_t PageDocStart = 0;
    QString href;
    int32_t TextPlace = -1;

    bool operator==(const TPageInfo&) const = default;
};
