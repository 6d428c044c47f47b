/*
 * Paints one bitmap on a sunken panel; SetBitmap loads it and records the size that sizeHint and
 * paintEvent work from.
 */
#include "ui/DialogBitmap.h"

#include <QPainter>
#include <qdrawutil.h>

#include "platform/qt/Images.h"

CDialogBitmap::CDialogBitmap(QWidget* parent) : QAbstractButton(parent) {}

bool CDialogBitmap::SetBitmap(unsigned id)
{
    m_bitmap = LoadBitmap(id);
    m_nWidth = m_bitmap.width();
    m_nHeight = m_bitmap.height();
    // The earlier bitmap is already gone here, but the control keeps its size.
    if (m_bitmap.isNull())
        return false;
    resize(m_nWidth + 8, m_nHeight + 8);
    update();
    return true;
}

QSize CDialogBitmap::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(8, 8) : QSize(m_nWidth + 8, m_nHeight + 8);
}

void CDialogBitmap::paintEvent(QPaintEvent*)
{
    // Nothing is erased: the edge and the bitmap cover what is drawn.
    QPainter p(this);
    qDrawShadePanel(&p, rect(), palette(), true, 2);
    // Centred by halves: a bitmap 32 wide in a control 40 wide starts at 20 - 16 = 4.
    if (!m_bitmap.isNull())
        p.drawPixmap(width() / 2 - m_nWidth / 2, height() / 2 - m_nHeight / 2, m_bitmap);
}
