/*
 * Sums up repeated measurements as a median and a range; for [3, 5, 8, 10] the median is (5 + 8) /
 * 2 = 6.5 and the text is "6.5 (3-10)".
 */
#include "bench/Spread.h"

#include <algorithm>

Spread spreadOf(std::vector<qint64> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median =
        n % 2 ? double(values[n / 2]) : double(values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

QString spreadText(const Spread& spread) {
    return QStringLiteral("%1 (%2-%3)")
        .arg(spread.median, 0, 'f', 1)
        .arg(spread.min)
        .arg(spread.max);
}
