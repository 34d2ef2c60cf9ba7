#pragma once

class QImage;
class QIODevice;

/// Writes `image` to `device` as a GIF image of one frame. The colours are reduced to a palette of
/// at most 256 entries (with dithering); pixels that are more than half transparent become the
/// frame's one transparent colour. Returns false when the image is null, larger than GIF allows
/// (65535 pixels a side), or when writing fails; bytes already written then stay in `device`.
bool writeGif(const QImage& image, QIODevice& device);
