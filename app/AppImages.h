#pragma once

#include <QIcon>

/// The images of the window's commands, by index: 0 an open tray, 1 a diskette, 2 a printer,
/// 3 an arrow to the right, 4 an arrow to the left, 5 a circular arrow, 6 a house, 7 a magnifier
/// with a plus, 8 a magnifier with a minus, 9 a page with a horizontal double arrow, 10 a page
/// with a bookmark ribbon, 11 a plus sign, 12 a minus sign, 13 an envelope. Each comes from the
/// desktop's icon theme when it has one, else from our own drawing.
QIcon actionImage(int index);
constexpr int ActionImageCount = 14;

/// The program's own icon.
QIcon applicationIcon();
