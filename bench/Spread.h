#pragma once

// The middle and the range of a benchmark's repeated measurements.

#include <QString>
#include <vector>

struct Spread {
    double median = 0;
    qint64 min = 0;
    qint64 max = 0;
};

/// The median, smallest and largest of `values`; all 0 when there are none.
Spread spreadOf(std::vector<qint64> values);
/// "median (min-max)", the median with one decimal.
QString spreadText(const Spread& spread);
