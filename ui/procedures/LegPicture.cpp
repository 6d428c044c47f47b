/*
 * Draws a small picture of a leg type: its mnemonic in the top left corner, a sketch of the path
 * and a grey frame. LegPicture prepares the pixmap and painter, and Draw chooses the shapes for
 * the type. CSketch turns positions given as fractions of the picture into pixels, so the same
 * sketch fits different sizes. The steps share the painter's pen, brush and font, so their order
 * matters.
 */
#include "ui/procedures/LegPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "DATABASE/PROCEDURES/LegTypeTable.h"

namespace {
using L = CPilotSSALegObject;

// Positions run from (0, 0) at the top left to (1, 1) at the bottom right, with y growing
// downwards. Symbol sizes come from the height alone, so a wide picture does not stretch them.
// Methods that fill a shape set the brush back to none, since later ellipses and arcs would
// otherwise be filled too.
class CSketch {
public:
    CSketch(QPainter& p, QSize size) : m_p(p), m_w(size.width()), m_h(size.height()) {}
    // In a picture of 120 by 80 pixels, (0.5, 0.25) becomes (60, 20).
    QPointF At(double x, double y) const { return {x * m_w, y * m_h}; }
    void Fix(double x, double y)
    {
        const QPointF c = At(x, y);
        const double r = m_h * 0.07;
        QPolygonF tri{QPointF(c.x(), c.y() - r), QPointF(c.x() - r, c.y() + r * 0.8),
                      QPointF(c.x() + r, c.y() + r * 0.8)};
        m_p.setBrush(QColor(0, 90, 160));
        m_p.drawPolygon(tri);
        m_p.setBrush(Qt::NoBrush);
    }
    void Navaid(double x, double y)
    {
        const QPointF c = At(x, y);
        const double r = m_h * 0.06;
        m_p.drawEllipse(c, r, r);
        m_p.drawPoint(c);
    }
    void Plane(double x, double y)
    {
        const QPointF c = At(x, y);
        const double r = m_h * 0.05;
        m_p.setBrush(Qt::black);
        m_p.drawEllipse(c, r * 0.6, r * 0.6);
        m_p.setBrush(Qt::NoBrush);
    }
    void Line(double x1, double y1, double x2, double y2, bool arrow = true, bool dashed = false)
    {
        QPen pen = m_p.pen();
        QPen old = pen;
        if (dashed)
            pen.setStyle(Qt::DashLine);
        m_p.setPen(pen);
        const QPointF a = At(x1, y1), b = At(x2, y2);
        m_p.drawLine(a, b);
        // The old pen returns before the arrowhead is drawn, so a dashed line still gets a head
        // with a solid outline.
        m_p.setPen(old);
        if (arrow)
            Arrow(a, b);
    }
    void Arrow(QPointF a, QPointF b)
    {
        // The head has its tip at b and two corners set back 0.45 radians to either side of the
        // line. At height 100, a line to the right gives s = 9, with corners about 8.1 pixels
        // behind the tip and 3.9 above and below it.
        const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
        const double s = m_h * 0.09;
        QPolygonF head{b, b - QPointF(s * std::cos(angle - 0.45), s * std::sin(angle - 0.45)),
                       b - QPointF(s * std::cos(angle + 0.45), s * std::sin(angle + 0.45))};
        m_p.setBrush(m_p.pen().color());
        m_p.drawPolygon(head);
        m_p.setBrush(Qt::NoBrush);
    }
    void Bar(double x, double y)  // an altitude to reach
    {
        m_p.drawLine(At(x - 0.08, y), At(x + 0.08, y));
        m_p.drawText(QRectF(At(x + 0.09, y - 0.1), At(x + 0.4, y + 0.08)), Qt::AlignLeft | Qt::AlignVCenter,
                     "ALT");
    }
    void Arc(double cx, double cy, double r, double startDeg, double spanDeg, bool arrow)
    {
        // The radius is a fraction of the height. Scaling it by height over width horizontally
        // keeps the arc circular: at 200 by 100, r = 0.6 gives 60 pixels both ways.
        const QRectF box(At(cx - r * m_h / m_w, cy - r), At(cx + r * m_h / m_w, cy + r));
        QPainterPath path;
        // Without this move arcTo would first draw a line from the path's origin to the start of
        // the arc. Angles are in degrees from three o'clock, counterclockwise when positive.
        path.arcMoveTo(box, startDeg);
        path.arcTo(box, startDeg, spanDeg);
        m_p.drawPath(path);
        if (arrow) {
            // The last tenth of the arc stands in for its direction at the end.
            const QPointF end = path.pointAtPercent(1.0), before = path.pointAtPercent(0.9);
            Arrow(before, end);
        }
    }
    void Hold(double x, double y)
    {
        const QRectF box(At(x - 0.3, y - 0.17), At(x + 0.3, y + 0.17));
        // Corner radii of half the height round both ends into half circles, giving the racetrack
        // shape. The arrow on the upper side points right, so the turns are clockwise.
        m_p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        Arrow(At(x - 0.05, y - 0.17), At(x + 0.05, y - 0.17));
    }
    void Label(const QString& text)
    {
        QFont f = m_p.font();
        f.setBold(true);
        f.setPixelSize(std::max(8, m_h / 5));
        m_p.setFont(f);
        m_p.drawText(QRectF(At(0.03, 0.02), At(0.5, 0.28)), Qt::AlignLeft | Qt::AlignTop, text);
        // Leaves a smaller plain font behind, which Bar uses for its text, so Label has to run
        // before Draw. At height 100 the label is 20 pixels high and later text 14.
        f.setBold(false);
        f.setPixelSize(std::max(7, m_h / 7));
        m_p.setFont(f);
    }

private:
    QPainter& m_p;
    int m_w, m_h;
};

// Types with a common case share a path and differ at most in a symbol. An unknown type draws
// nothing, leaving the label and the frame.
void Draw(CSketch& s, int type)
{
    switch (type) {
        case L::IF:
            s.Fix(0.55, 0.6);
            break;
        case L::TF:
            s.Fix(0.2, 0.75);
            s.Line(0.2, 0.75, 0.8, 0.4);
            s.Fix(0.85, 0.38);
            break;
        case L::DF:
            s.Plane(0.15, 0.8);
            s.Line(0.15, 0.8, 0.8, 0.4);
            s.Fix(0.85, 0.38);
            break;
        case L::CF:
            s.Plane(0.15, 0.85);
            s.Line(0.15, 0.85, 0.8, 0.4);
            s.Fix(0.85, 0.38);
            s.Line(0.85, 0.38, 0.95, 0.31, false, true);
            break;
        case L::CA:
            s.Plane(0.2, 0.85);
            s.Line(0.2, 0.85, 0.5, 0.4);
            s.Bar(0.5, 0.4);
            break;
        case L::CD:
        case L::FD:
        case L::VD:
            if (type == L::FD)
                s.Fix(0.15, 0.85);
            else
                s.Plane(0.15, 0.85);
            s.Line(0.15, 0.85, 0.55, 0.45);
            s.Navaid(0.85, 0.8);
            // Runs from 100 to 160 degrees, the upper left side of the navaid, where the track
            // comes to its end.
            s.Arc(0.85, 0.8, 0.45, 100, 60, false);
            break;
        case L::CI:
        case L::VI:
            s.Plane(0.15, 0.85);
            s.Line(0.15, 0.85, 0.6, 0.4);
            s.Line(0.3, 0.3, 0.95, 0.45, false, true);
            break;
        case L::CR:
        case L::VR:
            s.Plane(0.15, 0.85);
            s.Line(0.15, 0.85, 0.6, 0.4);
            s.Navaid(0.9, 0.85);
            s.Line(0.9, 0.85, 0.45, 0.2, false, true);
            break;
        case L::FA:
            s.Fix(0.2, 0.85);
            s.Line(0.2, 0.85, 0.55, 0.4);
            s.Bar(0.55, 0.4);
            break;
        case L::FC:
            s.Fix(0.15, 0.85);
            s.Line(0.15, 0.85, 0.75, 0.4);
            s.Line(0.7, 0.32, 0.82, 0.48, false);
            break;
        case L::FM:
        case L::VM:
            if (type == L::FM)
                s.Fix(0.15, 0.85);
            else
                s.Plane(0.15, 0.85);
            s.Line(0.15, 0.85, 0.6, 0.45, false);
            // The dashed last part with the arrow shows that the leg has no fixed end.
            s.Line(0.6, 0.45, 0.9, 0.2, true, true);
            break;
        case L::VA:
            s.Plane(0.2, 0.85);
            // Same shape as CA; only the dashed line tells the two apart.
            s.Line(0.2, 0.85, 0.5, 0.4, true, true);
            s.Bar(0.5, 0.4);
            break;
        case L::HA:
        case L::HF:
        case L::HM:
            s.Hold(0.5, 0.58);
            s.Fix(0.8, 0.58);
            // Of the three holds only HA ends at an altitude, so only it gets the bar.
            if (type == L::HA)
                s.Bar(0.2, 0.9);
            break;
        case L::PI:
            s.Fix(0.15, 0.75);
            s.Line(0.15, 0.75, 0.55, 0.75, false);
            s.Line(0.55, 0.75, 0.8, 0.5, false);
            s.Arc(0.7, 0.45, 0.12, 45, 180, false);
            s.Line(0.62, 0.55, 0.3, 0.82);
            break;
        case L::AF:
            s.Navaid(0.5, 0.88);
            s.Fix(0.15, 0.8);
            // The negative span runs clockwise: from 165 degrees at the left over the top to 15
            // degrees at the right. The RF arc below goes from 170 to 10 in the same way, with the
            // navaid symbol marking its centre.
            s.Arc(0.5, 0.88, 0.6, 165, -150, true);
            break;
        case L::RF:
            s.Fix(0.12, 0.85);
            s.Fix(0.88, 0.85);
            s.Arc(0.5, 0.9, 0.55, 170, -160, true);
            s.Navaid(0.5, 0.9);
            break;
        default:
            break;
    }
}
}  // namespace

QPixmap LegPicture(int legType, QSize size)
{
    QPixmap pm(size);
    // A new pixmap has undefined content, so it is filled before anything is drawn. The size must
    // not be empty, as a painter cannot draw on a null pixmap.
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black);
    // The line width grows with the picture but never falls below one pixel: height 80 gives 2,
    // height 30 gives 1.
    pen.setWidthF(std::max(1.0, size.height() / 40.0));
    p.setPen(pen);
    CSketch sketch(p, size);
    sketch.Label(QString::fromLatin1(LegTypeInfo(legType).mnemonic));
    Draw(sketch, legType);
    p.setPen(QColor(160, 160, 160));
    // The outline of drawRect reaches one pixel beyond the given width and height, so one is taken
    // off to keep the right and bottom edges inside the picture. Drawn last, the frame lies over
    // the sketch.
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    return pm;
}
