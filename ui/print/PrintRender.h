#pragma once

#include <QFont>

#include "flightplan/PrintPage.h"

class QPainter;
class QPaintDevice;

// The desktop's face of a report font: "Times New Roman", "Arial" or
// "Courier New" where installed, else a serif, sans or fixed-pitch face;
// the height is the font's cell height in the device's pixels.
QFont PrintQFont(const CPrintFont& font, QPaintDevice* device);

// Font measures of a paint device for the layouts.
class CQtPrintMetrics : public IPrintMetrics {
public:
    explicit CQtPrintMetrics(QPaintDevice* device) : m_pDevice(device) {}
    int TextWidth(const CPrintFont& font, const std::string& text) const override;
    int LineHeight(const CPrintFont& font) const override;
    int AveCharWidth(const CPrintFont& font) const override;

private:
    QPaintDevice* m_pDevice;
};

// The page of a painter's device: resolution and printable area in pixels.
CPageGeometry PageGeometryOf(QPainter& painter);

// Draws a laid-out page: text cells from their top left corner, black
// pens, white boxes, the form's pictures stretched onto their places.
void PaintPrintPage(QPainter& painter, const CPrintPage& page);
