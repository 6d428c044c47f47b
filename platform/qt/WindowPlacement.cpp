/*
 * Computes window rectangles that fit a screen's free area, for remembered places and for first
 * ones. The overloads without a screen argument only ask Qt for the areas and pass them on, so the
 * arithmetic runs without a desktop.
 */
#include "platform/qt/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

QRect KeepOnScreens(const QRect& wanted, const QList<QRect>& screenAreas)
{
    if (wanted.isEmpty() || screenAreas.isEmpty())
        return wanted;
    QRect area = screenAreas.front();
    long long best = 0;
    for (const QRect& screen : screenAreas) {
        const QRect common = screen.intersected(wanted);
        const long long size =
            common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        // Strictly greater, so the earlier screen wins a tie and the first one stays chosen when
        // nothing overlaps.
        if (size > best) {
            best = size;
            area = screen;
        }
    }
    if (area.isEmpty())
        return wanted;
    QRect placed(wanted.topLeft(),
                 QSize(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height())));
    // The size was cut to the area first, so the upper bound cannot fall below the lower one,
    // which std::clamp requires. QRect::right() is left + width - 1, hence the + 1: with an area 0
    // to 1919 and a width of 800, left is at most 1120.
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    return placed;
}

QRect KeepOnScreen(const QRect& wanted)
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return KeepOnScreens(wanted, areas);
}

QRect FirstPlacement(const QRect& screenArea, const QSize& least)
{
    if (screenArea.isEmpty())
        return QRect(QPoint(0, 0), least);
    // An area of 1920 x 1080 with a least size of 800 x 600 gives 1536 x 864, placed 192 and 108
    // in from its corner.
    const int w = std::min(screenArea.width(), std::max(least.width(), screenArea.width() * 4 / 5));
    const int h = std::min(screenArea.height(), std::max(least.height(), screenArea.height() * 4 / 5));
    return QRect(screenArea.left() + (screenArea.width() - w) / 2,
                 screenArea.top() + (screenArea.height() - h) / 2, w, h);
}

QRect FirstPlacement(const QSize& least)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return FirstPlacement(screen ? screen->availableGeometry() : QRect(), least);
}
