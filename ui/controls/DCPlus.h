#pragma once

class QPainter;

// Drawing operations of the list controls over a painter.
class CDCPlus {
public:
    explicit CDCPlus(QPainter& painter) : m_painter(painter) {}

    void DrawLine(int x1, int y1, int x2, int y2);
    // The height of the painter's font.
    int GetTextHeight() const;
    // A box of 7/8 of the text height at (left, top), white with a black
    // frame, crossed in bold when checked.
    void DrawCheckBox(int left, int top, bool checked);

private:
    QPainter& m_painter;
};
