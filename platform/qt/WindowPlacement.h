#pragma once

#include <QList>
#include <QRect>

// Where a window with a remembered place goes so that the user can see it:
// on the screen it overlaps most (the first screen when it overlaps none),
// no larger than that screen's free area and wholly inside it. An empty
// rectangle or an empty list of screens gives the rectangle back.
QRect KeepOnScreens(const QRect& wanted, const QList<QRect>& screenAreas);

// The same for the screens of the running desktop (their free areas).
QRect KeepOnScreen(const QRect& wanted);

// The place of a window that has none yet: centred on the screen's free
// area and large enough to work in there, four fifths of it each way, never
// smaller than `least` unless the area itself is.
QRect FirstPlacement(const QRect& screenArea, const QSize& least);
// The same on the running desktop's primary screen.
QRect FirstPlacement(const QSize& least);
