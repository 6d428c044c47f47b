/*
 * Lays out one pilot-log page as drawing steps, working downwards with a single y that each block
 * moves on. Distances come from the header font's line height, so the page scales with the
 * printer's resolution. A route's first page spends its upper part on the header block and so has
 * room for fewer leg lines; PilotLogPageLines decides which lines belong to the page.
 */
#include "flightplan/PilotLogLayout.h"

#include <cstdio>

#include "flightplan/PrintText.h"
#include "settings/FlightPlanInfo.h"

void LayoutPilotLogPage(const CFlightPlanInfo& rec, int pageInRoute, const CPageGeometry& g,
                        const IPrintMetrics& metrics, const std::string& navDateText,
                        const std::string& todayText, CPrintPage& page)
{
    // Cell heights are fractions of an inch: at 600 dpi, 600 / 7 gives 85 pixels and 600 / 8 gives
    // 75.
    const CPrintFont headerFont{EPrintFace::fixed, g.dpiY / 7, 400};
    const CPrintFont bodyFont{EPrintFace::fixed, g.dpiY / 8, 400};
    const int header = page.AddFont(headerFont);
    const int e = metrics.LineHeight(headerFont);
    // Half a line, rounded down; h + e is the one-and-a-half line pitch of the header rows and leg
    // lines.
    const int h = e / 2;
    const int W = g.width;
    const int x0 = 2 * e;
    const int y0 = 4 * e;
    const int right = W - 2 * e;
    auto width = [&](const std::string& text) { return metrics.TextWidth(headerFont, text); };
    // Text is placed by its left edge, so right alignment has to measure it first.
    auto rightText = [&](int y, const std::string& text) { page.Text(header, right - width(text), y, text); };

    std::string title = "Pilot Log Report";
    if (!rec.m_strRouteName.empty())
        title += "   Route: " + rec.m_strRouteName;
    page.Text(header, x0, y0, title);
    page.Text(header, x0, y0 + e, "Nav Database: " + navDateText);
    rightText(y0, todayText);
    char pageText[32];
    std::snprintf(pageText, sizeof pageText, "Page: %2d", pageInRoute);
    rightText(y0 + e, pageText);

    int y = 8 * e;
    if (pageInRoute <= 1) {
        page.Text(header, x0, y, rec.m_strGroundSpeedLine);
        rightText(y, "Date: _______________");
        page.Text(header, x0, y + h + e, rec.m_strFuelFlowLine);
        y += 2 * (h + e);
        page.Text(header, x0, y, rec.m_strFuelReservesLine);
        rightText(y, "Crew: _______________");
        page.Text(header, x0, y + h + e, rec.m_strFuelRequiredLine);
        y += 2 * (h + e);
        page.Text(header, x0, y, rec.m_strMinFuelLine);

        y += 2 * e + 2 * h;
        const std::string atis = "Atis:  ";
        page.Text(header, x0, y, atis);
        // Text hangs down from y, so the rule beside the label belongs one line height lower.
        y += e;
        page.Line(x0 + width(atis), y, right, y);
        y += h + e;
        page.Line(x0, y, right, y);

        y += e + 2 * h;
        const std::string clearance = "Clearance:  ";
        page.Text(header, x0, y, clearance);
        y += e;
        page.Line(x0 + width(clearance), y, right, y);
        for (int i = 0; i < 2; ++i) {
            y += h + e;
            page.Line(x0, y, right, y);
        }

        y += e + 2 * h;
        // A quarter of the width between the margins: the second time starts q after the left
        // margin, the third ends q before the right one.
        const int q = (W - 4 * e) / 4;
        page.Text(header, x0, y, "Time Out: __________");
        page.Text(header, x0 + q, y, "Time Off: __________");
        const std::string timeOn = "Time On:  __________";
        page.Text(header, right - q - width(timeOn), y, timeOn);
        rightText(y, "Time In:  __________");
    }

    const int body = page.AddFont(bodyFont);
    const int r = h + e;
    page.Text(body, x0, y + 2 * e + 2 * h, kPilotLogHeading);
    y += 2 * e + 2 * h + e;
    page.Line(x0, y, right, y);

    int first = 0, end = 0;
    // A further page past the last line gets an empty range and keeps just its title lines and
    // heading.
    PilotLogPageLines(pageInRoute, static_cast<int>(rec.m_astrLegLines.size()), first, end);
    for (int i = first; i < end; ++i) {
        y += r;
        page.Text(body, x0, y, rec.m_astrLegLines[static_cast<std::size_t>(i)]);
    }
}
