#pragma once

#include <QString>
#include <cstdint>

/// One row of the page table: page `Page` of the book is page `RelPage` of the document `href`,
/// whose top lies `PageDocStart` pixels below the document's top.
struct TPageInfo {
    int32_t Page = 0;
    int32_t RelPage = 0;
    int32_t PageDocStart = 0;
    QString href;

    bool operator==(const TPageInfo&) const = default;
};
