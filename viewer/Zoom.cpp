#include "viewer/Zoom.h"

#include <algorithm>
#include <cmath>

namespace {

// Values within a relative 1E-16 (at least 1E-16 absolute) of each other count as equal, so a
// zoom that only misses a limit by rounding noise is treated as at the limit.
bool sameValue(long double a, long double b) {
    const long double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-16L, 1e-16L);
    return std::fabs(a - b) <= tolerance;
}

} // namespace

float zoomStep(float zoom, float factor) {
    const long double product = static_cast<long double>(zoom) * static_cast<long double>(factor);
    // nearbyint rounds in the default mode, to nearest with halves to even.
    const long double thousandths = std::nearbyint(product * 1000.0L);
    float result = static_cast<float>(0.001L * thousandths);
    if (result > ZoomMax)
        result = ZoomMax;
    if (static_cast<long double>(result) < ZoomMin)
        result = ZoomMinStored;
    return result;
}

bool zoomInEnabled(float zoom) {
    return zoom < ZoomMax && !sameValue(zoom, ZoomMax);
}

bool zoomOutEnabled(float zoom) {
    const long double z = zoom;
    return z > ZoomMin && !sameValue(z, ZoomMin);
}
