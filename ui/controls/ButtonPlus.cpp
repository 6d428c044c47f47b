/*
 * Draws an image button from a strip of three equal pictures: normal, pressed and hovered. The
 * small functions at the top draw the strips through MakeStrip and are registered under their
 * bitmap ids. Subclass puts a button in place of a dialog control, LoadBitmapStrip fetches the
 * strip and recolours it for the palette, and paintEvent copies out the picture that CurrentImage
 * picks from the down and hover state.
 */
#include "ui/controls/ButtonPlus.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include "platform/qt/Dialog.h"
#include "platform/qt/Images.h"

namespace {
QPixmap Save()
{
    return CButtonPlus::MakeStrip([](QPainter& p, int x, int y) {
        p.drawRect(x + 2, y + 2, 11, 11);
        p.fillRect(x + 5, y + 3, 6, 4, Qt::black);
    });
}
QPixmap Print()
{
    return CButtonPlus::MakeStrip([](QPainter& p, int x, int y) {
        p.drawRect(x + 2, y + 6, 11, 6);
        p.drawRect(x + 4, y + 2, 7, 4);
    });
}
QPixmap Export()
{
    return CButtonPlus::MakeStrip([](QPainter& p, int x, int y) {
        p.drawLine(x + 3, y + 8, x + 12, y + 8);
        p.drawLine(x + 9, y + 5, x + 12, y + 8);
        p.drawLine(x + 9, y + 11, x + 12, y + 8);
    });
}
// A lower-case i in a circle.
QPixmap Info()
{
    return CButtonPlus::MakeStrip([](QPainter& p, int x, int y) {
        p.drawEllipse(x + 1, y + 1, 13, 13);
        p.fillRect(x + 7, y + 4, 2, 2, Qt::black);
        p.fillRect(x + 7, y + 7, 2, 5, Qt::black);
    });
}
const CImageRegistration kSaveImage(ImageType::Bitmap, kBitmapSave, Save);
const CImageRegistration kPrintImage(ImageType::Bitmap, kBitmapPrint, Print);
const CImageRegistration kExportImage(ImageType::Bitmap, kBitmapExport, Export);
const CImageRegistration kInfoImage(ImageType::Bitmap, kBitmapInfo, Info);
}  // namespace

CButtonPlus::CButtonPlus(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

CButtonPlus::~CButtonPlus() = default;

// Swaps four exact colours, black, two greys and white, for palette colours; other shades and
// pixels not fully opaque stay as they are.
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
                    // Without the break a new colour could be matched again: black turned into
                    // white would go on to become Light.
                    break;
                }
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap CButtonPlus::MakeStrip(const std::function<void(QPainter&, int, int)>& draw)
{
    QPixmap pm(48, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Picture 1 is drawn one pixel right and down, starting at (17, 1), to look pressed; pictures
    // 1 and 2 get a grey frame, which covers 16 pixels with a size of 15.
    for (int image = 0; image < 3; ++image) {
        // Set on each pass, since the frame leaves the pen grey.
        p.setPen(Qt::black);
        draw(p, image * 16 + (image == 1 ? 1 : 0), image == 1 ? 1 : 0);
        if (image > 0) {
            p.setPen(QColor(128, 128, 128));
            p.drawRect(image * 16, 0, 15, 15);
        }
    }
    return pm;
}

CButtonPlus* CButtonPlus::Subclass(CDialog& dlg, int id, unsigned bitmapId, const char* tip)
{
    // Checked first so that no button is made for an id the dialog doesn't have.
    if (!dlg.GetDlgItem(id))
        return nullptr;
    auto* button = new CButtonPlus;
    if (!dlg.SubclassDlgItem(id, button))
        return nullptr;
    // A button whose bitmap is missing is still returned; paintEvent then draws nothing.
    button->LoadBitmapStrip(bitmapId);
    button->SetToolTipText(tip, true);
    return button;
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
    // Down is tested before hover, because a pressed button is usually hovered as well.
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
    // With pictures 16 pixels wide, the copy for picture 2 starts at x = 32.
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
