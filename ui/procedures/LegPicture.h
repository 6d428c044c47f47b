#pragma once

#include <QPixmap>
#include <QSize>

// A sketch of a leg type's path (fixes, navaids, course lines, arcs, holds)
// with its two-letter name, as the leg select buttons and the leg input show it.
QPixmap LegPicture(int legType, QSize size);
