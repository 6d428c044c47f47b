/*
 * Checks the way from a route to its flight-plan files: the route's elements become text lines,
 * one for a waypoint, and Write puts them into a folder as a header file and a waypoint file.
 * CRouteWorld supplies the navigation data and parses routes from token strings, and
 * CFlightPlanExport turns a parsed route into lines that can be read as soon as it is built. A
 * route that yields no lines must leave the folder without either file.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "FlightPlanTestUtil.h"
#include "flightplan/FlightPlanExport.h"
#include "foundation/LatOrLon.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Routes turned into waypoint lines and written as a flight-plan set.
namespace {
// Cuts each line at its first comma. The blanks that fill an identifier to five stay in, which is
// why the expected texts read "ABC  ".
std::vector<std::string> Idents(const CFlightPlanExport& fpl)
{
    std::vector<std::string> ids;
    for (const std::string& line : fpl.GetLines())
        ids.push_back(line.substr(0, line.find(',')));
    return ids;
}

class FlightPlanExport : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a world that did not load.
    void SetUp() override { ASSERT_TRUE(world.Ok()) << world.Error(); }
    CScopedTimeZone tz{"UTC"};
    CRouteWorld world;
    CTempDir dir;
};
}  // namespace

TEST(FlightPlanLine, IdentifierIsFilledToFiveAndLongerOnesStayWhole)
{
    CLat lat;
    lat.SetDegMin('N', 40, 15.5);
    CLon lon;
    lon.SetDegMin('W', 75, 30.25);
    struct Case {
        const char* ident;
        const char* line;
    };
    // 15.5 minutes give 15 minutes 30 seconds, so N401530; 30.25 give W0753015, with three digits
    // for the degrees of longitude. A sixth letter makes the line longer and moves the later
    // fields.
    const Case cases[] = {
        {"ABC", "ABC  ,N401530,W0753015,,,,,,,\r\n"},
        {"AB", "AB   ,N401530,W0753015,,,,,,,\r\n"},
        {"ABCDE", "ABCDE,N401530,W0753015,,,,,,,\r\n"},
        {"ABCDEF", "ABCDEF,N401530,W0753015,,,,,,,\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFlightPlanExport::WaypointLine(c.ident, lat, lon), c.line);
}

TEST_F(FlightPlanExport, AirwaysGiveTheirFixesAndARepeatedPointOnce)
{
    struct Case {
        const char* tokens;
        std::vector<std::string> idents;
    };
    // J60.XYZ means airway J60 up to the fix XYZ. It adds DEF and XYZ, while its entry ABC already
    // has a line from its own token.
    const Case cases[] = {
        {"KJFK ABC J60.XYZ KLAX", {"KJFK ", "ABC  ", "DEF  ", "XYZ  ", "KLAX "}},
        // The second airway starts at the first one's exit fix.
        {"KJFK ABC J60.XYZ J70.OTHER KLAX", {"KJFK ", "ABC  ", "DEF  ", "XYZ  ", "OTHER", "KLAX "}},
        // Procedures give no lines.
        {"KJFK SID:DEP1/04L/ABC ABC J60.XYZ STAR:ARR1//XYZ KLAX",
         {"KJFK ", "ABC  ", "DEF  ", "XYZ  ", "KLAX "}},
        // A GAP keeps the previous identifier: the second ABC gives no line.
        {"KJFK ABC GAP ABC KLAX", {"KJFK ", "ABC  ", "KLAX "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        auto route = world.Route(c.tokens);
        ASSERT_NE(route, nullptr) << world.Error();
        CFlightPlanExport fpl(*route, &world.Routes());
        EXPECT_EQ(Idents(fpl), c.idents);
    }
}

TEST_F(FlightPlanExport, LinesCarryTheCompactPositions)
{
    // DEF lies on whole binary angles of the navigation file (45, -67.5).
    auto route = world.Route("KJFK DEF KLAX");
    ASSERT_NE(route, nullptr) << world.Error();
    CFlightPlanExport fpl(*route, &world.Routes());
    ASSERT_EQ(fpl.GetLines().size(), 3u);
    // 67.5 degrees are 67 degrees 30 minutes, hence W0673000. Angles that the file holds exactly
    // keep rounding out of the expected seconds.
    EXPECT_EQ(fpl.GetLines()[1], "DEF  ,N450000,W0673000,,,,,,,\r\n");
    EXPECT_EQ(fpl.GetLines()[0].size(), 31u);
}

TEST_F(FlightPlanExport, WritesBothFilesIntoTheFolder)
{
    auto route = world.Route("KJFK ABC J60.XYZ KLAX");
    ASSERT_NE(route, nullptr) << world.Error();
    CSystemTypeState app(3);
    CFlightPlanExport fpl(*route, &world.Routes());
    EXPECT_EQ(fpl.Write(dir.Path()), CFlightPlanExport::statusOK);
    const std::vector<unsigned char> header = ReadAllBytes(dir.File("HDRFPLAN.000"));
    ASSERT_EQ(header.size(), 64u);
    EXPECT_EQ(std::string(header.begin() + 40, header.begin() + 50), "KJFK KLAX ");
    // System type 3 has a file header of 16 bytes, followed by a data header of 16 and five lines
    // of 31 characters: 187 bytes.
    EXPECT_EQ(ReadAllBytes(dir.File("FPLWPTS.001")).size(), 16u + 16u + 5u * 31u);
}

TEST_F(FlightPlanExport, RouteWithoutPointsWritesNothing)
{
    auto route = world.Route("KJFK ABC KLAX");
    ASSERT_NE(route, nullptr) << world.Error();
    // Keep only what gives no line.
    while (route->GetElementCount() > 0)
        route->DeleteElement(0);
    route->InsertGap(0);
    CFlightPlanExport fpl(*route, &world.Routes());
    EXPECT_FALSE(fpl.HasLines());
    EXPECT_EQ(fpl.Write(dir.Path()), CFlightPlanExport::statusNoLines);
    EXPECT_FALSE(FileExists(dir.File("HDRFPLAN.000")));
    EXPECT_FALSE(FileExists(dir.File("FPLWPTS.001")));
}
