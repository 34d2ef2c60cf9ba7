#pragma once

#include <QChar>
#include <QString>

/// The page box shows "page / pages" and takes a page number typed by the user.

/// The box's text for the pages `first` to `last` shown (one page when they are equal, "12-13"
/// for two side by side) of `count`. A page that has no number (not counted yet, or outside the
/// reading order) shows as "-". While the book is still being counted, `growing` marks the
/// count as the pages known so far ("3 / 57+").
QString pageBoxText(int first, int last, int count, bool growing = false);

/// True for the characters the box accepts as typed: none above the digit 9, so letters are
/// dropped while digits, blanks and the slash pass.
bool pageBoxAcceptsChar(QChar c);

/// The page the user asks for with `text` (the first number before a "/" or a "-", blanks
/// trimmed); `current` when that is not a whole number.
int pageFromBoxText(const QString& text, int current);
