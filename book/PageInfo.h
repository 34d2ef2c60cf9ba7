#pragma once

#include <QString>
#include <cstdint>

/// One row of the page table: page `page` of the book is page `relPage` of the document `href`,
/// whose top lies `docTop` pixels below the document's top. `textPlace` is the place (see
/// ReaderText) of the first text on the page, or of the text after it when the page holds none;
/// -1 when it is not known.
struct PageInfo {
    int32_t page = 0;
    int32_t relPage = 0;
    int32_t docTop = 0;
    QString href;
    int32_t textPlace = -1;

    bool operator==(const PageInfo&) const = default;
};
