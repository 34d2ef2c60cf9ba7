#pragma once

// Zoom arithmetic of the viewer. The factor applied to every document is a single-precision float
// kept to three decimals; products and comparisons are made at extended precision so that the
// sequence of zoom steps is the same on every machine.

/// Zoom-in factor (single precision, 1.149999976…).
inline constexpr float ZoomInFactor = 1.15f;
/// Zoom-out factor (single precision, 0.870000004…).
inline constexpr float ZoomOutFactor = 0.87f;
/// Largest zoom.
inline constexpr float ZoomMax = 5.0f;
/// Smallest zoom as compared; the stored value is ZoomMinStored, which lies just above it.
inline constexpr long double ZoomMin = 0.1L;
/// Smallest zoom as stored.
inline constexpr float ZoomMinStored = 0.1f;

/// The zoom after applying `factor` to `zoom`: the product rounded to three decimals (an exact
/// half goes to the even neighbour), then limited to ZoomMax and ZoomMinStored.
float zoomStep(float zoom, float factor);

/// True when zooming in can still change `zoom` (it is below ZoomMax).
bool zoomInEnabled(float zoom);

/// True when `zoom` is above ZoomMin. The stored lower limit counts as above it, so zooming out
/// stays enabled there (and leaves the zoom at the limit).
bool zoomOutEnabled(float zoom);
