/*
 * Draws a progress bar by hand: gradient stripes over the filled part, plain background over the
 * rest, then the percentage on top. paintEvent gets the width and the text from two static
 * functions that depend on their arguments alone. The text is drawn twice under clips that meet at
 * the edge of the filled part, so its colour changes exactly there, even inside a digit.
 */
#include "ui/GradProgressCtrl.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

CGradProgressCtrl::CGradProgressCtrl(QWidget* parent) : QProgressBar(parent)
{
    m_clrBkGround = palette().color(QPalette::Button);
    setTextVisible(false);
}

int CGradProgressCtrl::FilledWidth(int position, int lower, int upper, int width)
{
    if (upper <= 0 || width <= 0)
        return 0;  // an empty or negative range has nothing to fill
    // std::clamp needs its bounds in order, hence the min. The result is cut to whole pixels:
    // position 50 in 0..200 over 300 pixels fills 75.
    const int pos = std::clamp(position, std::min(lower, upper), upper);
    const double filled = static_cast<double>(pos) / upper * width;
    return std::clamp(static_cast<int>(filled), 0, width);
}

QString CGradProgressCtrl::PercentText(int position, int lower, int upper)
{
    // Equal bounds would divide by zero below.
    if (upper == lower)
        return QStringLiteral("0%");
    // Reversed ranges work too: with lower 100 and upper 0, position 25 gives -75 * 100 / -100,
    // shown as 75%.
    const int pos = std::clamp(position, std::min(lower, upper), std::max(lower, upper));
    const double percent = static_cast<double>(pos - lower) * 100.0 / (upper - lower);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", percent);
    return QString::fromLatin1(text);
}

void CGradProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int width = this->width();
    const int height = this->height();
    const int lower = minimum();
    const int upper = maximum();
    const int filled = FilledWidth(value(), lower, upper, width);

    // Stripes of one colour each, from the start to the end colour, spread
    // over the filled part.
    const int r1 = m_clrStart.red(), g1 = m_clrStart.green(), b1 = m_clrStart.blue();
    const int dr = m_clrEnd.red() - r1, dg = m_clrEnd.green() - g1, db = m_clrEnd.blue() - b1;
    // One stripe per unit of the largest channel difference: the default colours differ by 127 in
    // blue, so 254 filled pixels give 127 stripes of 2 pixels. Each right edge uses the formula of
    // the next left edge, which leaves no gaps.
    const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    int right = 0;
    if (steps >= 1) {
        for (int i = 0; i < steps; ++i) {
            const int left = static_cast<int>(static_cast<double>(i) * filled / steps);
            right = static_cast<int>(static_cast<double>(i + 1) * filled / steps);
            const QColor colour(r1 + i * dr / steps, g1 + i * dg / steps, b1 + i * db / steps);
            p.fillRect(QRect(left, 0, right - left, height + 1), colour);
            if (right >= filled)
                break;
        }
    }
    p.fillRect(QRect(right, 0, width - right, height + 1), m_clrBkGround);

    const QString text = PercentText(value(), lower, upper);
    if (parentWidget())
        p.setFont(parentWidget()->font());
    p.setClipRect(QRect(0, 0, filled, height));
    p.setPen(m_clrTextOnBar);
    p.drawText(rect(), Qt::AlignCenter, text);
    p.setClipRect(QRect(filled, 0, width - filled, height));
    p.setPen(m_clrTextOnBkGround);
    p.drawText(rect(), Qt::AlignCenter, text);
}
