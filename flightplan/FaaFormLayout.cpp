/*
 * Draws the domestic form as page operations, sized from its own texts and the device's
 * resolution. The CFaaForm constructor adds the fonts to the page first, since the label font's
 * line height is what the other measures come from. Draw then goes down the page row by row: Y1 to
 * Y6 are the lower edges of the header and the rows, each computed from the one above. Within a
 * row it goes from left to right, where the right edge of a box, found from the width of its
 * label, becomes x of the next box.
 */
#include "flightplan/FaaFormLayout.h"

#include <algorithm>

#include "flightplan/PrintText.h"
#include "settings/FlightPlanInfo.h"

namespace {
// Draws the form; every position is relative to the label font's line height d.
class CFaaForm {
public:
    CFaaForm(const CFlightPlanInfo& record, const CPageGeometry& geometry, const IPrintMetrics& metrics,
             CPrintPage& out)
        : rec(record), g(geometry), m(metrics), page(out)
    {
        // Sizes are fractions of an inch in device pixels: at 600 dpi the label font is 60 high
        // and the text font 75. The fonts must be added before d is taken, because the line height
        // is asked for the page's own label font.
        label = Add({EPrintFace::serif, g.dpiY / 10, 400});
        note = Add({EPrintFace::serif, g.dpiY / 8, 400});
        text = Add({EPrintFace::serif, g.dpiY / 8, 700});
        value = Add({EPrintFace::serif, g.dpiY / 6, 700});
        title = Add({EPrintFace::serif, g.dpiY / 5, 400});
        big = Add({EPrintFace::serif, g.dpiY / 5, 700});
        d = m.LineHeight(page.Font(label));
        // Integer division drops the rest: d = 67 gives q = 16 and h = 33. Row heights are sums of
        // d and q, so a changed label font moves all rows together.
        q = d / 4;
        h = d / 2;
        M = 4 * d;
        R = g.width - M;
        thin = Px(10);
    }

    void Draw(const std::string& today);

private:
    int Add(const CPrintFont& font) { return page.AddFont(font); }
    // A fixed offset of the 600-dpi form on this device.
    int Px(int pixels) const { return pixels * g.dpiX / 600; }
    int W(int font, const std::string& s) const { return m.TextWidth(page.Font(font), s); }
    // Empty values leave their place empty.
    void T(int font, int x, int y, const std::string& s)
    {
        if (!s.empty())
            page.Text(font, x, y, s);
    }
    void Right(int font, int xEnd, int y, const std::string& s) { T(font, xEnd - W(font, s), y, s); }
    // Half the sum of the edges less half the width: a text 60 wide between 100 and 300 starts at
    // 170. A text wider than the box sticks out equally on both sides.
    void Centre(int font, int x1, int x2, int y, const std::string& s)
    {
        T(font, (x1 + x2 - W(font, s)) / 2, y, s);
    }
    void HLine(int x1, int x2, int y) { page.Line(x1, y, x2, y, thin); }
    void VLine(int x, int y1, int y2) { page.Line(x, y1, x, y2, thin); }
    // The halves of a box with two values under a rule (boxes 10 and 12).
    void TwoValues(int x1, int x2, int labelY, int yBottom, const std::string& v1, const std::string& v2);
    // Wrapped text lines d + q apart from (x, y) within the width to R.
    void Wrapped(int font, int x, int y, const std::string& prefix, const std::string& s);

    const CFlightPlanInfo& rec;
    const CPageGeometry& g;
    const IPrintMetrics& m;
    CPrintPage& page;
    int label = 0, note = 0, text = 0, value = 0, title = 0, big = 0;
    int d = 0, q = 0, h = 0, M = 0, R = 0, thin = 1;
};

// With labelY 100, d = 40 and q = 10 the rule lies at 150, the unit words at 160 and the values at
// 210. The middle line starts at the rule, so the label above keeps the full width of the box.
void CFaaForm::TwoValues(int x1, int x2, int labelY, int yBottom, const std::string& v1,
                         const std::string& v2)
{
    const int rule = labelY + d + q;
    HLine(x1, x2, rule);
    const int mid = (x1 + x2) / 2;
    VLine(mid, rule, yBottom);
    const int words = rule + q;
    Centre(label, x1, mid, words, "HOURS");
    Centre(label, mid, x2, words, "MINUTES");
    Centre(big, x1, mid, words + d + q, v1);
    Centre(big, mid, x2, words + d + q, v2);
}

// The step d + q is about 1.25 d, which matches the text font: an eighth of an inch against the
// label's tenth. y is a copy, so the caller's position does not move.
void CFaaForm::Wrapped(int font, int x, int y, const std::string& prefix, const std::string& s)
{
    for (const std::string& line : WrapFaaText(prefix + s, prefix, R - x, m, page.Font(font))) {
        T(font, x, y, line);
        y += d + q;
    }
}

void CFaaForm::Draw(const std::string& today)
{
    // Header.
    T(label, M + 2 * h, M + q, "U.S. DEPARTMENT OF TRANSPORTATION");
    T(label, M + 2 * h + Px(20), M + q + d, "FEDERAL AVIATION ADMINISTRATION");
    T(title, M + Px(200), M + 3 * d, "FLIGHT PLAN");
    Right(label, R - Px(20), M + q, today);
    const int Y1 = 2 * d + 2 * M;
    HLine(M, R, Y1);
    VLine(M + Px(1100), M, Y1);

    // Row 1: boxes 1 to 7.
    const int Y2 = Y1 + 5 * d + 5 * q;
    const int ly = Y1 + q;
    // Shared by boxes 2, 3, 4 and 7, so that their values stand on one line below the two-line
    // labels.
    const int valueY = ly + d + 3 * q + d;
    int x = M;
    // Box 1.
    int right = x + W(label, "1. TYPE") + 4 * h;
    T(label, x + h, ly, "1. TYPE");
    // The two arrays run in parallel, a mark and its word per line. With d = 40 and q = 10 each
    // pass moves 60 down: for ly = 410 the rules are at 460, 520 and 580 and the texts at 470, 530
    // and 590.
    const std::string* marks[] = {&rec.m_strVfr, &rec.m_strIfr, &rec.m_strDvfr};
    const char* words[] = {"VFR", "IFR", "DVFR"};
    int ty = ly;
    for (int i = 0; i < 3; ++i) {
        const int rule = ty + d + q;
        HLine(x, right, rule);
        ty = rule + q;
        Right(label, i == 2 ? right - Px(20) : right - h, ty, words[i]);
        T(text, M + 2 * h, ty, *marks[i]);
    }
    VLine(M + 2 * h + W(text, "X") + h, Y1 + 2 * q + d, Y2);
    VLine(right, Y1, Y2);
    // Box 2.
    x = right;
    right = x + std::max(W(label, "2. AIRCRAFT"), W(label, "   IDENTIFICATION")) + 6 * h;
    T(label, x + h, ly, "2. AIRCRAFT");
    T(label, x + h, ly + d, "   IDENTIFICATION");
    T(value, x + h, valueY, "   " + rec.m_strAircraftId);
    VLine(right, Y1, Y2);
    // Box 3.
    x = right;
    // The second label line is set flush right, so each line gets its own allowance and the wider
    // sum decides the box width.
    right = x + std::max(W(label, "3. AIRCRAFT TYPE/") + 5 * h, W(label, "   SPECIAL EQUIPMENT") + 3 * h);
    T(label, x + h, ly, "3. AIRCRAFT TYPE/");
    Right(label, right - h, ly + d, "   SPECIAL EQUIPMENT");
    T(value, x + h, valueY, "   " + rec.m_strAircraftType);
    VLine(right, Y1, Y2);
    // Box 4.
    x = right;
    right =
        x + std::max({W(label, "4. TRUE") + 8 * h, W(label, "AIRSPEED") + 3 * h, W(label, "KTS") + 3 * h});
    T(label, x + h, ly, "4. TRUE");
    Right(label, right - h, ly + d, "AIRSPEED");
    Right(label, right - h, ly + d + 14 * q, "KTS");
    T(value, x + h, valueY, "   " + rec.m_strAirspeed);
    VLine(right, Y1, Y2);
    // Box 5.
    x = right;
    right = x + W(label, "5. DEPARTURE POINT") + 10 * h;
    T(label, x + h, ly, "5. DEPARTURE POINT");
    Centre(value, x, right, ly + 4 * q + 2 * d, rec.m_strDeparturePoint);
    VLine(right, Y1, Y2);
    // Box 6.
    x = right;
    right = x + W(label, "6. DEPARTURE TIME") + 12 * h;
    T(label, x + h, ly, "6. DEPARTURE TIME");
    {
        const int rule = ly + d + q;
        HLine(x, right, rule);
        const int mid = (x + right) / 2;
        VLine(mid, rule, Y2);
        Centre(label, x, mid, rule + q, "PROPOSED (Z)");
        Centre(label, mid, right, rule + q, "ACTUAL (Z)");
        T(value, x + 3 * h, rule + q + 2 * q + d, rec.m_strDepartureTime);
    }
    VLine(right, Y1, Y2);
    // Box 7.
    x = right;
    T(label, x + h, ly, "7. CRUISING");
    T(label, x + h, ly + d, "   ALTITUDE");
    Centre(value, x, R, valueY, rec.m_strAltitude);
    HLine(M, R, Y2);

    // Row 2: box 8.
    const int Y3 = Y2 + 8 * d + 10 * q;
    T(label, M + h, Y2 + q, "8. ROUTE OF FLIGHT");
    Wrapped(text, M + h, Y2 + 2 * q + 2 * d, "   ", rec.m_strRoute);
    HLine(M, R, Y3);

    // Row 3: boxes 9 to 11.
    const int Y4 = Y3 + 7 * q + 6 * d;
    const int ly3 = Y3 + q;
    x = M;
    right = x + W(label, "9. DESTINATION") + 16 * h;
    T(label, x + h, ly3, "9. DESTINATION");
    Centre(big, x, right, ly3 + 9 * q + d, rec.m_strDestination);
    VLine(right, Y3, Y4);
    x = right;
    right = x + W(label, "10. EST. TIME ENROUTE") + 6 * h;
    T(label, x + h, ly3, "10. EST. TIME ENROUTE");
    TwoValues(x, right, ly3, Y4, rec.m_strEnrouteHours, rec.m_strEnrouteMins);
    VLine(right, Y3, Y4);
    x = right;
    T(label, x + h, ly3, "11. REMARKS");
    Wrapped(text, x + h, ly3 + 5 * q + d, "    ", rec.m_strRemarks);
    HLine(M, R, Y4);

    // Row 4: boxes 12 to 15 and 17.
    const int Y5 = Y4 + 9 * q + 8 * d;
    const int ly4 = Y4 + q;
    x = M;
    right = x + W(label, "12. FUEL ON BOARD") + 7 * h;
    T(label, x + h, ly4, "12. FUEL ON BOARD");
    TwoValues(x, right, ly4, Y5, rec.m_strFuelHours, rec.m_strFuelMins);
    VLine(right, Y4, Y5);
    x = right;
    right = x + W(label, "13. ALTERNATIVE AIRPORT(S)") + 6 * h;
    T(label, x + h, ly4, "13. ALTERNATIVE AIRPORT(S)");
    Centre(big, x, right, ly4 + 11 * q + d, rec.m_strAltDestination);
    VLine(right, Y4, Y5);
    x = right;
    const std::string box14 = "14. PILOT'S NAME, ADDRESS, PHONE AND AIRCRAFT HOME BASE";
    right = x + W(label, box14) + 12 * h;
    T(label, x + h, ly4, box14);
    {
        // y advances before each text, so the first lands below the label. It advances for blank
        // fields too, which puts the rule above box 17 at ly4 + 5d + 8q whatever the record holds.
        int y = ly4;
        const std::string lines[] = {"    " + rec.m_strPilotName, "    " + rec.m_strPilotAddress1,
                                     "    " + rec.m_strPilotAddress2 + "   " + rec.m_strPilotPhone,
                                     "    " + rec.m_strHomeBase};
        for (const std::string& line : lines) {
            y += d + q;
            T(text, x + h, y, line);
        }
        y += 4 * q + d;
        HLine(x, right, y);
        T(label, x + h, y + q, "17. DESTINATION CONTACT/TELEPHONE (OPTIONAL)");
        T(text, x + h, y + q + d + q, "    " + rec.m_strDestContact);
    }
    VLine(right, Y4, Y5);
    x = right;
    T(label, x + h, ly4, "15. NUMBER");
    T(label, x + h, ly4 + d, "    ABOARD");
    Centre(big, x, R, ly4 + 2 * d + 3 * q, rec.m_strPassengers);
    HLine(M, R, Y5);

    // Row 5: box 16 and the closing note.
    const int Y6 = Y5 + 6 * q + 3 * d;
    const int ly5 = Y5 + q;
    right = M + W(label, "16. COLOR OF AIRCRAFT") + 14 * h;
    T(label, M + h, ly5, "16. COLOR OF AIRCRAFT");
    T(text, M + h, ly5 + 2 * q + d, "    " + rec.m_strAircraftColor);
    VLine(right, Y5, Y6);
    {
        const std::string close = "CLOSE VFR FLIGHT PLAN WITH";
        const std::string fss = "FSS ON ARRIVAL";
        x = right + h;
        T(note, x, ly5, close);
        const int boxTop = ly5 + d + q;
        // The blank is wanted 25 h wider than the note above it, but must leave room for the
        // closing words with h on both sides. With x = 1000, h = 20 and text widths 500 and 250, R
        // = 2400 gives min(2000, 2110) = 2000, while R = 2200 gives 1910. The maximum below keeps
        // it at least h wide.
        const int boxRight = std::min(x + W(note, close) + 25 * h, R - h - W(note, fss) - h);
        page.Rect(x, boxTop, std::max(boxRight, x + h), boxTop + d + q, thin);
        T(note, std::max(boxRight, x + h) + h, boxTop, fss);
    }

    // Outer frame.
    const int frame = Px(20);
    // Y6 is known only now, and the thicker frame, drawn last, covers the ends of the thin rules
    // at M and R.
    page.Line(M, M, R, M, frame);
    page.Line(R, M, R, Y6, frame);
    page.Line(R, Y6, M, Y6, frame);
    page.Line(M, Y6, M, M, frame);
}
}  // namespace

void LayoutFaaForm(const CFlightPlanInfo& record, const CPageGeometry& geometry, const IPrintMetrics& metrics,
                   const std::string& todayText, CPrintPage& page)
{
    CFaaForm(record, geometry, metrics, page).Draw(todayText);
}
