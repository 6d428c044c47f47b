// The application's bitmaps and icon, drawn rather than stored.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <utility>

#include "app/Resource.h"
#include "platform/qt/Images.h"

namespace {
// A globe with meridians and parallels.
QPixmap MakeGlobe(int size)
{
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outline: size 32 gives a circle from 1.5 to 30.5, and the pen
    // adds half a pixel on each side.
    const QRectF r(1.5, 1.5, size - 3.0, size - 3.0);
    // Moving the bright centre a sixth of the size up and left makes the globe look lit from
    // there.
    QRadialGradient fill(r.center() - QPointF(size / 6.0, size / 6.0), size * 0.7);
    fill.setColorAt(0, QColor(90, 160, 255));
    fill.setColorAt(1, QColor(0, 30, 120));
    p.setBrush(fill);
    p.setPen(QPen(QColor(200, 220, 255), 1.0));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 220, 255, 160), 0.8));
    // Ellipses of full height but reduced width pass through both poles and read as meridians.
    for (const double k : {0.25, 0.6})
        p.drawEllipse(QRectF(r.center().x() - r.width() * k / 2, r.top(), r.width() * k, r.height()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    for (const double f : {0.3, 0.5, 0.7}) {
        const double y = r.top() + r.height() * f;
        // Half the chord of the circle at this height, so the line ends on the outline. For size
        // 32 and f = 0.3 it is sqrt(0.21) * 29, about 13.3 pixels; at f = 0.5 it is the radius,
        // 14.5.
        const double half = std::sqrt(0.25 - (f - 0.5) * (f - 0.5)) * r.width();
        p.drawLine(QPointF(r.center().x() - half, y), QPointF(r.center().x() + half, y));
    }
    return pm;
}

QPixmap MakeProduct()
{
    return MakeGlobe(32);
}

QPixmap MakeAppIcon()
{
    return MakeGlobe(48);
}

// The product name as a logo, light on the splash's black.
QPixmap MakeLogo()
{
    QPixmap pm(180, 30);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPixelSize(24);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    QLinearGradient g(0, 0, 0, 30);
    g.setColorAt(0, QColor(230, 240, 255));
    g.setColorAt(1, QColor(90, 150, 255));
    QPainterPath path;
    // The text becomes a path so that the gradient can fill it; 24 is the baseline, not the top.
    path.addText(4, 24, font, QStringLiteral("Meridane"));
    p.fillPath(path, g);
    return pm;
}

// One 16 x 15 toolbar image.
void DrawFolder(QPainter& p, int x, QChar letter, QColor colour)
{
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(250, 210, 80));
    // Without antialiasing the one-pixel pen adds a column and a row: width 13 covers x + 1 to x +
    // 14, which leaves one free column on each side of the cell.
    p.drawRect(x + 1, 4, 13, 9);
    p.drawRect(x + 1, 2, 5, 2);
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(x + 1, 4, 14, 10), Qt::AlignCenter, QString(letter));
}

QPixmap MakeToolbar()
{
    // Seven cells of 16 pixels in one strip; each image must stay inside its own cell, which
    // starts at a multiple of 16.
    QPixmap pm(7 * 16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawFolder(p, 0, QLatin1Char('P'), QColor(0, 0, 160));
    DrawFolder(p, 16, QLatin1Char('C'), QColor(160, 0, 0));
    DrawFolder(p, 32, QLatin1Char('G'), QColor(0, 110, 0));
    // Save: a disk.
    p.setPen(QColor(20, 20, 60));
    p.setBrush(QColor(40, 60, 140));
    p.drawRect(48 + 1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(48 + 4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(48 + 3, 9, 9, 5);
    // Print: a printer with a sheet.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(64 + 4, 1, 7, 6);
    p.setBrush(QColor(170, 170, 170));
    // Painted over the lower edge of the sheet, so the paper seems to go into the printer.
    p.drawRect(64 + 1, 6, 13, 5);
    p.setBrush(Qt::white);
    p.drawRect(64 + 4, 10, 7, 4);
    // About and help: a letter in a disc.
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    // Switched on only now, so the rectangles before it keep hard pixel edges while the discs come
    // out round.
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& [x, letter] : {std::pair{80, QLatin1Char('i')}, std::pair{96, QLatin1Char('?')}}) {
        p.setPen(QColor(0, 40, 120));
        p.setBrush(QColor(60, 120, 220));
        p.drawEllipse(QRectF(x + 1.5, 0.5, 13, 13));
        p.setPen(Qt::white);
        p.drawText(QRect(x + 1, 0, 14, 14), Qt::AlignCenter, QString(letter));
    }
    return pm;
}

// The drawing functions are handed over, not called: these objects are set up during static
// initialization, while a QPixmap needs a running QGuiApplication.
const CImageRegistration kProduct(ImageType::Bitmap, IDB_PRODUCT, MakeProduct);
const CImageRegistration kLogo(ImageType::Bitmap, IDB_LOGO, MakeLogo);
const CImageRegistration kToolbar(ImageType::Bitmap, IDB_TOOLBAR, MakeToolbar);
const CImageRegistration kAppIcon(ImageType::Icon, IDI_MAINFRAME, MakeAppIcon);
}  // namespace
