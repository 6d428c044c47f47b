#include <gtest/gtest.h>
#include <string>

#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "FlightPlanTestUtil.h"
#include "flightplan/RouteListFile.h"
#include "support/TempDir.h"

// Routes.txt.
namespace {
const std::string kHeader =
    "-----------------------------------------\nROUTES:  WPTS\n-----------------------------------------";
}

TEST(RouteListFile, EntriesPadEveryColumnToNine)
{
    struct Case {
        std::string ident;
        CStringArray elements;
        std::string line;
    };
    const Case cases[] = {
        {"ABC", {"WPT01", "KXYZ"}, "\nABC:     WPT01    KXYZ     "},
        {"ABCDEFGH  ", {}, "\nABCDEFGH:"},
        {"ABCDEFGHI", {"ABCDEFGHIJ"}, "\nABCDEFGHI:ABCDEFGHIJ"},
        {"", {"A"}, "\n:        A        "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRouteListEntry(c.ident, c.elements), c.line);
    EXPECT_EQ(FormatRouteListHeader(), kHeader);
}

TEST(RouteListFile, FreshFileHasTheHeaderAndAppendingAddsRoutesOnly)
{
    CRouteWorld world;
    ASSERT_TRUE(world.Ok()) << world.Error();
    auto first = world.Route("KJFK ABC KLAX", "R1");
    auto second = world.Route("ABC J60.XYZ", "R2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CCompRouteDB& db = world.Routes().Routes();
    ASSERT_GE(db.AddRecord(*first), 0);
    ASSERT_GE(db.AddRecord(*second), 0);
    CTempDir dir;
    const std::string path = dir.File("Routes.txt");
    ASSERT_TRUE(WriteRouteListFile(path, false, db));
    const std::string routes = "\nR1:      KJFK     ABC      KLAX     \nR2:      ABC      J60      ";
    EXPECT_EQ(ReadAllText(path), kHeader + routes);
    ASSERT_TRUE(WriteRouteListFile(path, true, db));
    EXPECT_EQ(ReadAllText(path), kHeader + routes + routes);
    // Writing afresh replaces the file.
    ASSERT_TRUE(WriteRouteListFile(path, false, db));
    EXPECT_EQ(ReadAllText(path), kHeader + routes);
    EXPECT_FALSE(WriteRouteListFile(dir.File("missing/Routes.txt"), false, db));
}
