#pragma once

#include <string>
#include <vector>

// One printed page as drawing steps in device pixels (origin top left, y
// downwards), laid out without a display and replayed by a painter. Text
// positions are the top left of the text's cell.

enum class EPrintFace {
    serif,  // "Times New Roman"
    sans,   // "Arial"
    fixed,  // "Courier New"
};

struct CPrintFont {
    EPrintFace face = EPrintFace::fixed;
    int height = 0;    // cell height, pixels
    int weight = 400;  // 400 normal, 700 bold
    bool operator==(const CPrintFont&) const = default;
};

// What the layout needs to know of the device's fonts.
class IPrintMetrics {
public:
    virtual ~IPrintMetrics() = default;
    virtual int TextWidth(const CPrintFont& font, const std::string& text) const = 0;
    // Cell height plus external leading.
    virtual int LineHeight(const CPrintFont& font) const = 0;
    virtual int AveCharWidth(const CPrintFont& font) const = 0;
};

// The device: resolution and printable area in pixels.
struct CPageGeometry {
    int dpiX = 600;  // LOGPIXELSX
    int dpiY = 600;  // LOGPIXELSY
    int width = 0;   // HORZRES
    int height = 0;  // VERTRES
};

struct CPrintOp {
    enum Kind {
        kText,    // text in font at (x, y)
        kLine,    // from (x, y) to (x2, y2), pen width pen
        kRect,    // outline from (x, y) to (x2, y2), pen width pen
        kBox,     // filled with the background colour and outlined
        kBitmap,  // picture id stretched onto (x, y)-(x2, y2)
    };
    Kind kind = kText;
    int x = 0, y = 0, x2 = 0, y2 = 0;
    int font = -1;             // index into the page's fonts (text)
    int pen = 1;               // pen width, pixels (0: thinnest)
    int id = 0;                // bitmap id
    bool transparent = false;  // text: no background fill
    std::string text;
};

class CPrintPage {
public:
    int AddFont(const CPrintFont& font);
    const CPrintFont& Font(int index) const { return m_fonts[static_cast<std::size_t>(index)]; }
    const std::vector<CPrintFont>& Fonts() const { return m_fonts; }
    const std::vector<CPrintOp>& Ops() const { return m_ops; }

    void Text(int font, int x, int y, const std::string& text, bool transparent = false);
    void Line(int x, int y, int x2, int y2, int pen = 1);
    void Rect(int x, int y, int x2, int y2, int pen = 1);
    void Box(int x, int y, int x2, int y2);
    void Bitmap(int id, int x, int y, int x2, int y2);

    // The first text step with exactly that text; null when none.
    const CPrintOp* FindText(const std::string& text) const;
    // Every text step, in drawing order.
    std::vector<const CPrintOp*> Texts() const;

private:
    std::vector<CPrintFont> m_fonts;
    std::vector<CPrintOp> m_ops;
};
