/*
 * Records a page as a list of steps instead of drawing it. Steps are appended to m_ops and
 * replayed in that order, so a filled box has to be added before the text it carries. Fonts live
 * in a list of their own, and text steps refer to them by index.
 */
#include "flightplan/PrintPage.h"

// Returns the index of an equal font when there is one; fonts are not removed, so an index stays
// valid.
int CPrintPage::AddFont(const CPrintFont& font)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return static_cast<int>(i);
    m_fonts.push_back(font);
    return static_cast<int>(m_fonts.size() - 1);
}

void CPrintPage::Text(int font, int x, int y, const std::string& text, bool transparent)
{
    CPrintOp op;
    op.kind = CPrintOp::kText;
    op.font = font;
    op.x = x;
    op.y = y;
    op.text = text;
    op.transparent = transparent;
    m_ops.push_back(std::move(op));
}

void CPrintPage::Line(int x, int y, int x2, int y2, int pen)
{
    // The values follow the order of CPrintOp's members, so a member inserted there shifts them
    // here and in the three methods below.
    m_ops.push_back({CPrintOp::kLine, x, y, x2, y2, -1, pen, 0, false, {}});
}

void CPrintPage::Rect(int x, int y, int x2, int y2, int pen)
{
    m_ops.push_back({CPrintOp::kRect, x, y, x2, y2, -1, pen, 0, false, {}});
}

void CPrintPage::Box(int x, int y, int x2, int y2)
{
    m_ops.push_back({CPrintOp::kBox, x, y, x2, y2, -1, 1, 0, false, {}});
}

void CPrintPage::Bitmap(int id, int x, int y, int x2, int y2)
{
    m_ops.push_back({CPrintOp::kBitmap, x, y, x2, y2, -1, 1, id, false, {}});
}

// The pointer refers into m_ops; adding another step may invalidate it.
const CPrintOp* CPrintPage::FindText(const std::string& text) const
{
    for (const CPrintOp& op : m_ops)
        if (op.kind == CPrintOp::kText && op.text == text)
            return &op;
    return nullptr;
}

std::vector<const CPrintOp*> CPrintPage::Texts() const
{
    std::vector<const CPrintOp*> texts;
    for (const CPrintOp& op : m_ops)
        if (op.kind == CPrintOp::kText)
            texts.push_back(&op);
    return texts;
}
