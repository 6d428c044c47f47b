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
        if (size > best) {
            best = size;
            area = screen;
        }
    }
    if (area.isEmpty())
        return wanted;
    QRect placed(wanted.topLeft(),
                 QSize(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height())));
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
