#include "book/Spreads.h"

std::vector<SpreadPlace> pairSpreads(const std::vector<PageSpread>& spreads, bool rightToLeft) {
    const PageSpread firstSide = rightToLeft ? PageSpread::Right : PageSpread::Left;
    const PageSpread secondSide = rightToLeft ? PageSpread::Left : PageSpread::Right;
    std::vector<SpreadPlace> places(spreads.size());
    int open = -1; // a page waiting in the first half of a spread for its partner
    for (int i = 0; i < int(spreads.size()); ++i) {
        const PageSpread asked = spreads[size_t(i)];
        if (asked == PageSpread::Center) {
            places[size_t(i)] = {i, -1, PageSpread::Center};
            open = -1;
            continue;
        }
        const PageSpread side =
            asked == PageSpread::Auto ? (open >= 0 ? secondSide : firstSide) : asked;
        if (open >= 0 && side == secondSide) {
            places[size_t(open)].partner = i;
            places[size_t(i)] = {open, open, side};
            open = -1;
            continue;
        }
        // A new spread: the page before, if it waits, keeps its half and an empty other one.
        places[size_t(i)] = {i, -1, side};
        open = side == firstSide ? i : -1;
    }
    return places;
}
