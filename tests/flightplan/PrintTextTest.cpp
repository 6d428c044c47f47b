#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FlightPlanTestUtil.h"
#include "flightplan/PrintText.h"

// The pilot log's columns and pages, and the line breaking of the forms.

TEST(PilotLogText, TabsPadToTheColumnStops)
{
    struct Case {
        std::string line, lat, lon, expected;
    };
    const std::string id20 = "ABC                 ";  // a padded identifier
    const Case cases[] = {
        // A leading tab becomes two blanks; the next tab pads to column 27.
        {"\tABC\tX", "", "", "  ABC" + std::string(22, ' ') + "X" + std::string(45, ' ') + "    "},
        // Tabs 0 to 2 go to 27, 36 and 47.
        {id20 + "\t090T\t 10.00 nm\tR", "N  40\xC2\xB0 15.500'", "W 075\xC2\xB0 30.250'",
         id20 + std::string(7, ' ') + "090T" + std::string(5, ' ') + " 10.00 nm" + std::string(2, ' ') + "R" +
             std::string(25, ' ') + "  N  40\xC2\xB0 15.500'  W 075\xC2\xB0 30.250'"},
        // A field longer than its column is not cut: the next follows at once.
        {std::string(30, 'I') + "\tC", "", "", std::string(30, 'I') + "C" + std::string(42, ' ') + "    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPilotLogLine(c.line, c.lat, c.lon), c.expected) << c.line;
}

TEST(PilotLogText, MoreTabsThanTheTableGoOnInSteps)
{
    EXPECT_EQ(PilotLogStop(8), 120);
    EXPECT_EQ(PilotLogStop(9), 130);
    EXPECT_EQ(PilotLogStop(11), 150);
    std::string line = "A";
    for (int i = 0; i < 11; ++i)
        line += "\tx";
    const std::string out = FormatPilotLogLine(line, "", "");
    EXPECT_EQ(out.size(), 141u + 4u);
    EXPECT_EQ(out[140], 'x');
    EXPECT_EQ(out[120], 'x');
}

TEST(PilotLogText, PagesHold22LinesThen39)
{
    const std::pair<int, int> cases[] = {{0, 1},  {1, 1},  {22, 1},  {23, 2},
                                         {61, 2}, {62, 3}, {100, 3}, {101, 4}};
    for (const auto& [lines, pages] : cases)
        EXPECT_EQ(PilotLogPageCount(lines), pages) << lines;
    struct Range {
        int page, count, first, end;
    };
    const Range ranges[] = {
        {1, 10, 0, 10}, {1, 70, 0, 22}, {2, 70, 22, 61}, {3, 70, 61, 70}, {4, 70, 70, 70}};
    for (const Range& r : ranges) {
        int first = -1, end = -1;
        PilotLogPageLines(r.page, r.count, first, end);
        EXPECT_EQ(first, r.first) << r.page;
        EXPECT_EQ(end, r.end) << r.page;
    }
}

TEST(IcaoWrap, BreaksAtBlanksOrForcedPositions)
{
    auto starts = [](const std::vector<CTextPiece>& pieces) {
        std::vector<std::size_t> s;
        for (const CTextPiece& p : pieces)
            s.push_back(p.start);
        return s;
    };
    // 52 characters: one line.
    EXPECT_EQ(WrapIcaoText(std::string(52, 'A'), kIcaoRouteFirst).size(), 1u);
    // 53 with a blank at 40: 40 characters, then the rest from the blank.
    std::string t53(53, 'A');
    t53[40] = ' ';
    const auto p53 = WrapIcaoText(t53, kIcaoRouteFirst);
    ASSERT_EQ(p53.size(), 2u);
    EXPECT_EQ(p53[0].length, 40u);
    EXPECT_EQ(t53.substr(p53[1].start, p53[1].length), " " + std::string(12, 'A'));
    // 250 without blanks: 36, 97, 158, 219 and the last 31 on the fifth line.
    const auto p250 = WrapIcaoText(std::string(250, 'A'), kIcaoRouteFirst);
    EXPECT_EQ(starts(p250), (std::vector<std::size_t>{0, 36, 97, 158, 219}));
    EXPECT_EQ(p250.back().length, 31u);
    // Item 18: 200 without blanks uses four lines only.
    const auto p200 = WrapIcaoText(std::string(200, 'B'), kIcaoOtherFirst);
    EXPECT_EQ(starts(p200), (std::vector<std::size_t>{0, 58, 119, 180}));
    EXPECT_EQ(p200.back().length, 20u);
    // Blanks within reach are taken, the highest first.
    std::string words;
    while (words.size() < 160)
        words += "ABCD ";
    const auto pw = WrapIcaoText(words, kIcaoRouteFirst);
    ASSERT_GE(pw.size(), 2u);
    EXPECT_EQ(pw[0].length, 49u);
    EXPECT_EQ(words[pw[1].start], ' ');
}

TEST(FaaWrap, BreaksBeforeTheLastDashThatFits)
{
    const CFixedMetrics metrics;
    const CPrintFont font{EPrintFace::serif, 20, 700};  // 10 pixels a character
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"   KJFK-ABC-KLAX", 160, {"   KJFK-ABC-KLAX"}},
        {"   KJFK-ABC-DEF-KLAX", 160, {"   KJFK-ABC-DEF", "   -KLAX"}},
        {"   KJFK-ABCDEFGH-KLAX", 120, {"   KJFK", "   -ABCDEFGH", "   -KLAX"}},
        // A word wider than the box is cut at the width, never looping.
        {"   -ABCDEFGHIJKLMNOP", 100, {"   -ABCDEF", "   GHIJKLM", "   NOP"}},
        // A box too narrow for anything still takes a character a line.
        {"   ABC", 5, {"   A", "   B", "   C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapFaaText(c.text, "   ", c.width, metrics, font), c.lines) << c.text;
}
