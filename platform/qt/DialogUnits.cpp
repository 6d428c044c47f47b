/*
 * Measures a font once for two base sizes, then scales dialog units to pixels from them with
 * rounded integer arithmetic.
 */
#include "platform/qt/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>

namespace {
// Rounded a * b / c, as the window system scales dialog units.
int MulDiv(int a, int b, int c)
{
    // The 64-bit product cannot overflow before the division. Half of c is added away from zero: 5
    // * 6 / 4 is 7.5 and gives 8, -5 gives -8.
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}
}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int width =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of the 52 letters, rounds to nearest: a width of 340 gives 7, not 6.
    m_baseX = (width + 26) / 52;
    m_baseY = fm.height();
    if (m_baseX < 1)
        m_baseX = 1;
    if (m_baseY < 1)
        m_baseY = 1;
}

QFont CDialogUnits::DesktopFont()
{
    return QApplication::font("QMenu");
}

QFont CDialogUnits::TemplateFont(const char*, int points)
{
    QFont font = DesktopFont();
    // Qt reports -1 as the point size of a font set in pixels, hence the two ways of scaling
    // below.
    if (points <= 0 || points == kTemplatePoints)
        return font;
    // Other sizes keep their proportion to the template's usual size.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * points / kTemplatePoints);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, MulDiv(font.pixelSize(), points, kTemplatePoints)));
    return font;
}

int CDialogUnits::ToPixelsX(int units) const
{
    return MulDiv(units, m_baseX, 4);
}

int CDialogUnits::ToPixelsY(int units) const
{
    return MulDiv(units, m_baseY, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    // Position and size are rounded apart: with a base of 6, x = 1 and cx = 1 become 2 each and
    // end at 4, though ToPixelsX(2) is 3.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}
