// The ICAO form's pictures: 48 x 48 monochrome, black on white.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "flightplan/IcaoFormLayout.h"
#include "platform/qt/Images.h"

namespace {
constexpr int kSize = 48;

QPixmap Blank()
{
    QPixmap pm(kSize, kSize);
    // A new QPixmap holds undefined pixels, so the white ground has to be laid before anything is
    // drawn.
    pm.fill(Qt::white);
    return pm;
}

// A shield outline with a chequered field.
QPixmap MakeEmblem()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    QPainterPath shield;
    shield.moveTo(6, 4);
    shield.lineTo(42, 4);
    shield.lineTo(42, 24);
    shield.quadTo(42, 38, 24, 45);
    shield.quadTo(6, 38, 6, 24);
    shield.closeSubpath();
    // The squares below are laid over the shield's whole bounding box; the clip cuts them off at
    // its curved lower edge.
    p.setClipPath(shield);
    // Odd rows are shifted by one square: y = 4 gives row 0, starting at x = 6, and y = 10 gives
    // row 1, starting at x = 12.
    for (int y = 4; y < 46; y += 6)
        for (int x = 6 + (y / 6 % 2) * 6; x < 42; x += 12)
            p.fillRect(x, y, 6, 6, Qt::black);
    // With the clip still on, the outer half of the 3-pixel outline would be cut away.
    p.setClipping(false);
    p.setPen(QPen(Qt::black, 3));
    p.drawPath(shield);
    return pm;
}

// Two chevrons pointing left.
QPixmap MakeChevron()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // x is the tip: 8 gives a tip at (8, 24) with arms ending at x = 22.
    for (int x : {8, 26}) {
        const QPoint pts[] = {{x + 14, 8}, {x, 24}, {x + 14, 40}};
        p.drawPolyline(pts, 3);
    }
    return pm;
}

// Three horizontal bars.
QPixmap MakeBars()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    for (int y : {10, 22, 34})
        p.fillRect(6, y, 36, 5, Qt::black);
    return pm;
}

// An arrow pointing right.
QPixmap MakeArrow()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.fillRect(4, 21, 28, 6, Qt::black);
    // The head starts at x = 30 while the shaft reaches 32, so no gap shows between them.
    const QPoint head[] = {{30, 10}, {44, 24}, {30, 38}};
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(head, 3);
    return pm;
}

// The drawing functions are passed, not finished pictures: these objects are built during static
// initialisation, when no QPixmap may be made yet.
const CImageRegistration kEmblem(ImageType::Bitmap, kBitmapEmblem, MakeEmblem);
const CImageRegistration kChevron(ImageType::Bitmap, kBitmapChevron, MakeChevron);
const CImageRegistration kBars(ImageType::Bitmap, kBitmapBars, MakeBars);
const CImageRegistration kArrow(ImageType::Bitmap, kBitmapArrow, MakeArrow);
}  // namespace
