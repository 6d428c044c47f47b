#pragma once

#include <QFont>
#include <QRect>

// Dialog units of a template font. One horizontal unit is a quarter of the
// average width of the letters A-Z and a-z, one vertical unit an eighth of
// the font's height, as dialog templates expect.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    // The desktop's default user-interface font: the one its menus use.
    static QFont DesktopFont();
    // The font a template names: every face at the templates' usual size
    // (8 points, kTemplatePoints) is the desktop font as it is; other sizes
    // are scaled from it in proportion.
    static QFont TemplateFont(const char* faceName, int points);
    static constexpr int kTemplatePoints = 8;

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int m_baseX;
    int m_baseY;
};
