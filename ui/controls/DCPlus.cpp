/*
 * Thin drawing helpers over a borrowed painter; the check box takes its size from the painter's
 * current font, so the font must be set before drawing.
 */
#include "ui/controls/DCPlus.h"

#include <QPainter>

void CDCPlus::DrawLine(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(x1, y1, x2, y2);
}

int CDCPlus::GetTextHeight() const
{
    return m_painter.fontMetrics().height();
}

void CDCPlus::DrawCheckBox(int left, int top, bool checked)
{
    const int s = GetTextHeight() * 7 / 8;
    m_painter.save();
    m_painter.setPen(Qt::black);
    m_painter.setBrush(Qt::white);
    // drawRect with a one-pixel pen covers one pixel more than the width given, so s - 1 fills
    // exactly s pixels: text height 16 gives s = 14.
    m_painter.drawRect(left, top, s - 1, s - 1);
    if (checked) {
        // A bold cross of six lines.
        DrawLine(left + 3, top + 2, left + s - 2, top + s - 3);
        DrawLine(left + 2, top + 2, left + s - 2, top + s - 2);
        DrawLine(left + 2, top + 3, left + s - 3, top + s - 2);
        DrawLine(left + s - 4, top + 2, left + 1, top + s - 3);
        DrawLine(left + s - 3, top + 2, left + 1, top + s - 2);
        DrawLine(left + s - 3, top + 3, left + 2, top + s - 2);
    }
    m_painter.restore();
}
