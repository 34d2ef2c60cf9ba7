#pragma once

#include <QByteArray>
#include <QString>

/// Shrinks a book image that is taller than the view so that it fits: an entry named ".bmp",
/// ".jpg", ".jpeg", ".gif" or ".png" (any letter case) whose picture is more than `viewHeight`
/// pixels high is scaled smoothly, keeping its proportions, to 20 pixels less than `viewHeight` and
/// re-encoded in the format its name gives (the first frame only for an animated GIF).
///
/// `data` holds the entry's bytes. Returns true when `data` was replaced by the shrunk image;
/// false, with `data` untouched, for every other entry, for pictures that fit, and for pictures
/// that cannot be decoded or encoded, or that declare more pixels than the decoder may allocate.
bool fitImageToViewer(const QString& entryName, QByteArray& data, int viewHeight);
