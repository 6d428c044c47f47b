/*
 * Lays out the pilot log, the FAA form and the ICAO form into a CPrintPage and looks the results
 * up among its recorded operations, so no printer is involved. Each test fills a CFlightPlanInfo
 * by hand, calls one layout function with the shared kPage and kMetrics, and finds texts by
 * content and lines by pen width. The expected positions are worked out from the resolution and
 * the font heights, so a change to either constant moves nearly every number below.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FlightPlanTestUtil.h"
#include "flightplan/FaaFormLayout.h"
#include "flightplan/IcaoFormLayout.h"
#include "flightplan/PilotLogLayout.h"
#include "settings/FlightPlanInfo.h"

// Where the reports put their texts, on a 600-dpi letter page with fonts of
// a fixed pitch (a character half the font's height wide).
namespace {
// 8.5 by 11 inches at 600 dots an inch: 5100 by 6600 pixels.
const CPageGeometry kPage{600, 600, 5100, 6600};
const CFixedMetrics kMetrics;

int Count(const CPrintPage& page, CPrintOp::Kind kind)
{
    int n = 0;
    for (const CPrintOp& op : page.Ops())
        n += op.kind == kind;
    return n;
}
}  // namespace

TEST(PilotLogLayout, FirstPageHasTheHeaderBlockAndItsLines)
{
    CFlightPlanInfo rec;
    rec.m_strRouteName = "NYC LA";
    rec.m_strGroundSpeedLine = "Ground speed:    400 knots";
    for (int i = 0; i < 30; ++i)
        rec.m_astrLegLines.push_back("LINE " + std::to_string(i));
    CPrintPage page;
    LayoutPilotLogPage(rec, 1, kPage, kMetrics, "January 28, 2030", "13 Dec 2026", page);
    // Header font: 600 / 7 = 85 pixels a line: e = 85, h = 42.
    const int e = 85, h = 42, x0 = 170, W = 5100;
    const CPrintOp* title = page.FindText("Pilot Log Report   Route: NYC LA");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, x0);
    EXPECT_EQ(title->y, 4 * e);
    const CPrintOp* date = page.FindText("13 Dec 2026");
    ASSERT_NE(date, nullptr);
    // Half of 85 truncates to 42, so eleven characters take 462 pixels and the date starts at 4930
    // - 462 = 4468.
    EXPECT_EQ(date->x + 11 * 42, W - 2 * e);  // right-aligned, 42 pixels a character
    EXPECT_EQ(page.FindText("Page:  1")->y, 5 * e);
    EXPECT_EQ(page.FindText("Ground speed:    400 knots")->y, 8 * e);
    const CPrintOp* timeIn = page.FindText("Time In:  __________");
    ASSERT_NE(timeIn, nullptr);
    // Body lines: 600 / 8 = 75-pixel font, rows h + e apart; 22 on page 1.
    const CPrintOp* first = page.FindText("LINE 0");
    const CPrintOp* last = page.FindText("LINE 21");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(page.Font(first->font).height, 75);
    // 21 steps of 42 + 85 = 127 pixels, 2667 in all.
    EXPECT_EQ(last->y - first->y, 21 * (h + e));
    EXPECT_EQ(page.FindText("LINE 22"), nullptr);
    const CPrintOp* heading = page.FindText(kPilotLogHeading);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(first->y - heading->y, e + h + e);

    CPrintPage second;
    LayoutPilotLogPage(rec, 2, kPage, kMetrics, "January 28, 2030", "13 Dec 2026", second);
    EXPECT_EQ(second.FindText("Time In:  __________"), nullptr);
    // Without the first page's block the heading moves up to 680 + 170 + 84 = 934.
    EXPECT_EQ(second.FindText(kPilotLogHeading)->y, 8 * e + 2 * e + 2 * h);
    EXPECT_NE(second.FindText("LINE 22"), nullptr);
    EXPECT_NE(second.FindText("LINE 29"), nullptr);
    EXPECT_EQ(second.FindText("LINE 21"), nullptr);
}

TEST(FaaFormLayout, MarksAndValuesStandInTheirBoxes)
{
    CFlightPlanInfo rec;
    rec.m_strVfr = "X";
    rec.m_strAircraftId = "N123AB";
    rec.m_strRoute = "KJFK-ABC-DEF-XYZ-KLAX";
    rec.m_strPilotAddress2 = "";
    rec.m_strPilotPhone = "555 1234";
    CPrintPage page;
    LayoutFaaForm(rec, kPage, kMetrics, "13 Dec 2026", page);
    // One mark, in front of "VFR".
    std::vector<const CPrintOp*> marks;
    // Only a text that is exactly "X" counts, so the X in the route's XYZ is not taken for a mark.
    for (const CPrintOp* t : page.Texts())
        if (t->text == "X")
            marks.push_back(t);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->y, page.FindText("VFR")->y);
    EXPECT_LT(marks[0]->x, page.FindText("VFR")->x);
    EXPECT_NE(page.FindText("   N123AB"), nullptr);
    EXPECT_NE(page.FindText("   KJFK-ABC-DEF-XYZ-KLAX"), nullptr);
    // Address 2 and phone with three blanks between, even when one is empty.
    EXPECT_NE(page.FindText("       555 1234"), nullptr);
    for (const char* label : {"1. TYPE", "8. ROUTE OF FLIGHT", "17. DESTINATION CONTACT/TELEPHONE (OPTIONAL)",
                              "CLOSE VFR FLIGHT PLAN WITH", "FSS ON ARRIVAL", "FLIGHT PLAN"})
        EXPECT_NE(page.FindText(label), nullptr) << label;
    // Label font: 600 / 10 = 60 pixels a line; M = 240.
    EXPECT_EQ(page.FindText("U.S. DEPARTMENT OF TRANSPORTATION")->y, 240 + 15);
    // The outer frame with the thick pen.
    int thick = 0;
    // The pen width tells the frame's four sides from the thinner rulings.
    for (const CPrintOp& op : page.Ops())
        thick += op.kind == CPrintOp::kLine && op.pen == 20;
    EXPECT_EQ(thick, 4);
}

TEST(FaaFormLayout, LongRouteGoesOnBetweenElements)
{
    CFlightPlanInfo rec;
    std::string route = "KJFK";
    // 4 + 40 * 5 = 204 characters, too many for one line of the route box.
    for (int i = 0; i < 40; ++i)
        route += "-W" + std::to_string(100 + i);
    rec.m_strRoute = route;
    CPrintPage page;
    LayoutFaaForm(rec, kPage, kMetrics, "", page);
    std::vector<const CPrintOp*> lines;
    // The search with rfind at position 0 tests for a prefix. All names run from W100 to W139, so
    // the three-blank indent together with "W1" picks out the route's lines and skips the other
    // values.
    for (const CPrintOp* t : page.Texts())
        if (t->text.rfind("   ", 0) == 0 && t->text.find("W1") != std::string::npos)
            lines.push_back(t);
    ASSERT_GE(lines.size(), 2u);
    // The break falls in front of a dash, so the dash opens the next line after the indent.
    EXPECT_EQ(lines[1]->text.substr(0, 4), "   -");
    EXPECT_EQ(lines[1]->y - lines[0]->y, 60 + 15);
    // With the indents cut off, the pieces must join to the very same route; a character lost or
    // doubled at a break shows up here.
    std::string joined = lines[0]->text.substr(3);
    for (std::size_t i = 1; i < lines.size(); ++i)
        joined += lines[i]->text.substr(3);
    EXPECT_EQ(joined, route);
}

TEST(IcaoFormLayout, TextsStandOnTheirRowsAndColumns)
{
    CFlightPlanInfo rec;
    rec.m_strAircraftId = "N123AB";
    rec.m_strFlightRules = "V";
    // One unbroken run of letters leaves no blank to break at, so the lines get their forced
    // lengths: 36, three of 61, and the remaining 31.
    rec.m_strRoute = std::string(250, 'R');
    rec.m_strPilotName = "SMITH";
    rec.m_ExtraInfo.m_strDinghyNum = "2";
    rec.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kDinghies] = 1;
    CPrintPage page;
    LayoutIcaoForm(rec, kPage, kMetrics, page);
    // u = 100 pixels; c = 30 (label font 60 high); left = 200.
    const int u = 100, c = 30, left = 200, indent = 240;
    const CPrintOp* id = page.FindText("N123AB");
    ASSERT_NE(id, nullptr);
    // 200 + 40 * 30 = 1400 pixels.
    EXPECT_EQ(id->x, left + 40 * c);
    EXPECT_EQ(id->y, 17 * u);
    EXPECT_EQ(page.FindText("FF")->x, indent + 10 * c);
    EXPECT_EQ(page.FindText("FF")->y, 750);
    // The fractional row goes through IcaoRowY, so the test does not restate how it is rounded.
    EXPECT_EQ(page.FindText("SMITH")->y, IcaoRowY(u, 56.6));
    // The route: 36 characters on row 24 at column 44, then rows 25 to 28 at indent.
    const CPrintOp* r1 = page.FindText(std::string(36, 'R'));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->x, left + 44 * c);
    EXPECT_EQ(r1->y, 24 * u);
    // 250 - 36 - 3 * 61 = 31. The length alone identifies the fifth line, as the others hold 36 or
    // 61 characters.
    const CPrintOp* r5 = page.FindText(std::string(31, 'R'));
    ASSERT_NE(r5, nullptr);
    EXPECT_EQ(r5->x, indent);
    EXPECT_EQ(r5->y, 28 * u);
    // Sixteen letter boxes; the dinghy "D" crossed out, its number printed.
    EXPECT_EQ(Count(page, CPrintOp::kBox), 16);
    int crosses = 0;
    // Pen 4 marks the strokes of a cross, two for each letter crossed out; one set flag therefore
    // gives 2.
    for (const CPrintOp& op : page.Ops())
        crosses += op.kind == CPrintOp::kLine && op.pen == 4;
    EXPECT_EQ(crosses, 2);
    EXPECT_NE(page.FindText("2"), nullptr);
    EXPECT_EQ(page.FindText("2")->x, left + 14 * c);
    // Every marker and the emblem.
    EXPECT_EQ(Count(page, CPrintOp::kBitmap), 40);
}

TEST(IcaoFormLayout, EmptyDinghyValuesLeaveNoBoxAndNoFlagCrossesNothing)
{
    // A default record has no flag set. The letters are printed all the same, because a flag only
    // adds the cross over its letter.
    CFlightPlanInfo rec;
    CPrintPage page;
    LayoutIcaoForm(rec, kPage, kMetrics, page);
    int crosses = 0;
    for (const CPrintOp& op : page.Ops())
        crosses += op.kind == CPrintOp::kLine && op.pen == 4;
    EXPECT_EQ(crosses, 0);
    for (const char* letter : {"U", "V", "E", "S", "P", "D", "M", "J", "L", "F", "C", "N"})
        EXPECT_NE(page.FindText(letter), nullptr) << letter;
}
