#pragma once

#include <QFont>
#include <QRect>

// Dialog units of a template font. One horizontal unit is a quarter of the
// average width of the letters A-Z and a-z, one vertical unit an eighth of
// the font's height, as dialog templates expect.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    // The font a template names: every face maps to the desktop's default
    // font at the template's point size.
    static QFont TemplateFont(const char* faceName, int points);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int m_baseX;
    int m_baseY;
};
