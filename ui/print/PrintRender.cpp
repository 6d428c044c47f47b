/*
 * Draws the operations of a laid-out page with QPainter and gives the layout its text and page
 * measures in device pixels. Measuring and painting both get their fonts from PrintQFont, so a
 * text is drawn as wide as it was measured; a change there moves both. For this to hold, the
 * metrics, the geometry and the painter have to belong to the same device.
 */
#include "ui/print/PrintRender.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <vector>

#include "platform/qt/Images.h"
#include "platform/qt/QtText.h"

// The pixel size is computed in whole numbers: a cell height of 64 gives 64 * 7 / 8 = 56. A height
// of 1 would give 0, which QFont does not accept, hence the lower bound of 1.
QFont PrintQFont(const CPrintFont& font, QPaintDevice* device)
{
    QFont q;
    switch (font.face) {
        case EPrintFace::serif:
            q.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                           QStringLiteral("DejaVu Serif")});
            q.setStyleHint(QFont::Serif);
            break;
        case EPrintFace::sans:
            q.setFamilies(
                {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
            q.setStyleHint(QFont::SansSerif);
            break;
        case EPrintFace::fixed:
            q.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("DejaVu Sans Mono")});
            q.setStyleHint(QFont::TypeWriter);
            q.setFixedPitch(true);
            break;
    }
    // Weights fall into two classes: 600 and above print bold, 400 or 500 print normal.
    q.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    // A cell height holds the ascent, the descent and the internal leading:
    // the em is about seven eighths of it.
    q.setPixelSize(std::max(1, font.height * 7 / 8));
    // Without kerning, the space between two letters does not depend on which letters meet.
    q.setKerning(false);
    // Binding the font to the device makes its measures follow that device's resolution instead of
    // the screen's.
    if (device)
        q = QFont(q, device);
    return q;
}

int CQtPrintMetrics::TextWidth(const CPrintFont& font, const std::string& text) const
{
    return QFontMetrics(PrintQFont(font, m_pDevice), m_pDevice).horizontalAdvance(FromUtf8(text));
}

int CQtPrintMetrics::LineHeight(const CPrintFont& font) const
{
    const QFontMetrics m(PrintQFont(font, m_pDevice), m_pDevice);
    // Some fonts report a negative leading; it counts as 0, so lines never move closer than the
    // font's height.
    return m.height() + std::max(0, m.leading());
}

int CQtPrintMetrics::AveCharWidth(const CPrintFont& font) const
{
    return QFontMetrics(PrintQFont(font, m_pDevice), m_pDevice).averageCharWidth();
}

CPageGeometry PageGeometryOf(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    CPageGeometry g;
    // A painter that is not active has no device; the caller then gets the default geometry.
    if (!device)
        return g;
    g.dpiX = device->logicalDpiX();
    g.dpiY = device->logicalDpiY();
    g.width = device->width();
    g.height = device->height();
    return g;
}

void PaintPrintPage(QPainter& painter, const CPrintPage& page)
{
    painter.save();
    QPaintDevice* device = painter.device();
    // The fonts are built once a page and keep the order of page.Fonts(), so that op.font can
    // index them directly.
    std::vector<QFont> fonts;
    for (const CPrintFont& f : page.Fonts())
        fonts.push_back(PrintQFont(f, device));
    for (const CPrintOp& op : page.Ops()) {
        switch (op.kind) {
            case CPrintOp::kText: {
                // A text with an unknown font index is skipped, and the rest of the page is still
                // drawn.
                if (op.font < 0 || static_cast<std::size_t>(op.font) >= fonts.size())
                    break;
                const QFont& font = fonts[static_cast<std::size_t>(op.font)];
                painter.setFont(font);
                painter.setPen(Qt::black);
                const QFontMetrics m(font, device);
                const QString text = FromUtf8(op.text);
                // An opaque text first whitens its cell and so covers what earlier operations drew
                // there; the order of the operations matters.
                if (!op.transparent)
                    painter.fillRect(QRect(op.x, op.y, m.horizontalAdvance(text), m.height()), Qt::white);
                // drawText expects the baseline, while op.y is the top of the cell: a top of 100
                // and an ascent of 20 put the baseline at 120.
                painter.drawText(op.x, op.y + m.ascent(), text);
                break;
            }
            case CPrintOp::kLine:
                // Width 0 is raised to 1. The flat cap ends a thick line exactly at its end
                // points, where Qt's default square cap would lengthen it.
                painter.setPen(QPen(Qt::black, std::max(op.pen, 1), Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(op.x, op.y, op.x2, op.y2);
                break;
            case CPrintOp::kRect:
            case CPrintOp::kBox:
                painter.setPen(QPen(Qt::black, std::max(op.pen, 1)));
                painter.setBrush(op.kind == CPrintOp::kBox ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
                // A QRect made from two points includes both corners: x from 10 to 20 is 11 pixels
                // wide.
                painter.drawRect(QRect(QPoint(op.x, op.y), QPoint(op.x2, op.y2)));
                painter.setBrush(Qt::NoBrush);
                break;
            case CPrintOp::kBitmap: {
                const QPixmap picture = LoadBitmap(static_cast<unsigned>(op.id));
                // A picture that cannot be loaded leaves its place empty instead of stopping the
                // page.
                if (!picture.isNull())
                    painter.drawPixmap(QRect(QPoint(op.x, op.y), QPoint(op.x2, op.y2)), picture);
                break;
            }
        }
    }
    painter.restore();
}
