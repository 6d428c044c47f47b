#include "ui/controls/ButtonPlus.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include "platform/qt/Images.h"

CButtonPlus::CButtonPlus(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

CButtonPlus::~CButtonPlus() = default;

QPixmap CButtonPlus::MapSysColors(const QPixmap& strip, const QPalette& palette)
{
    if (strip.isNull())
        return strip;
    QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    const struct {
        QRgb from;
        QRgb to;
    } map[] = {
        {qRgb(0, 0, 0), palette.color(QPalette::ButtonText).rgb()},
        {qRgb(128, 128, 128), palette.color(QPalette::Dark).rgb()},
        {qRgb(192, 192, 192), palette.color(QPalette::Button).rgb()},
        {qRgb(255, 255, 255), palette.color(QPalette::Light).rgb()},
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                continue;
            for (const auto& m : map)
                if (line[x] == m.from) {
                    line[x] = m.to;
                    break;
                }
        }
    }
    return QPixmap::fromImage(image);
}

bool CButtonPlus::LoadBitmapStrip(unsigned id)
{
    const QPixmap strip = LoadBitmap(id);
    if (strip.isNull())
        return false;
    m_strip = MapSysColors(strip, palette());
    m_nWidth = m_strip.width() / 3;
    m_nHeight = m_strip.height();
    resize(m_nWidth, m_nHeight);
    update();
    return true;
}

void CButtonPlus::SetToolTipText(const char* text, bool activate)
{
    if (!text)
        return;
    m_strTip = QString::fromLatin1(text);
    m_bTipActive = activate;
    setToolTip(activate ? m_strTip : QString());
}

int CButtonPlus::CurrentImage() const
{
    if (isDown())
        return 1;
    return m_bHover ? 2 : 0;
}

QSize CButtonPlus::sizeHint() const
{
    return m_strip.isNull() ? QAbstractButton::sizeHint() : QSize(m_nWidth, m_nHeight);
}

void CButtonPlus::paintEvent(QPaintEvent*)
{
    if (m_strip.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_strip, CurrentImage() * m_nWidth, 0, m_nWidth, m_nHeight);
}

void CButtonPlus::enterEvent(QEnterEvent* event)
{
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CButtonPlus::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
