#pragma once

#include <QChar>
#include <QString>

/// The page box shows "page / pages" and takes a page number typed by the user.

/// The box's text for page `current` of `count`. While the book is still being counted,
/// `growing` marks the count as the pages known so far ("3 / 57+"), and a page not known yet
/// shows as "-".
QString PageBoxText(int current, int count, bool growing = false);

/// True for the characters the box accepts as typed: none above the digit 9, so letters are
/// dropped while digits, blanks and the slash pass.
bool PageBoxAcceptsChar(QChar c);

/// The page the user asks for with `text` (the part before a "/", blanks trimmed); `current`
/// when that is not a whole number.
int PageFromBoxText(const QString& text, int current);
