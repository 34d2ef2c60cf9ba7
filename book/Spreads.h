#pragma once

#include "book/Rendition.h"

#include <vector>

/// Where one page laid out at a fixed size stands when two pages are shown side by side.
struct SpreadPlace {
    int first = 0;    ///< the first page (lowest index) of its view
    int partner = -1; ///< the other page of its view; -1 when it stands alone
    /// The half it takes: Left or Right, or Center when it stands alone in the middle.
    PageSpread side = PageSpread::Center;

    bool operator==(const SpreadPlace&) const = default;
};

/// Pairs a run of consecutive pages laid out at a fixed size into spreads, given the side each
/// asks for (`spreads`, indexes from 0). A spread starts on the left, or on the right when pages
/// turn from right to left; a page that asks for the side a spread starts on begins a new one,
/// leaving the other half of the spread before it empty; a page that asks for the middle stands
/// alone.
std::vector<SpreadPlace> pairSpreads(const std::vector<PageSpread>& spreads, bool rightToLeft);
