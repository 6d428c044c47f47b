/*
 * Checks the routes list, first the header and single entries as strings, then whole files written
 * to a temporary folder. An entry begins with its line break instead of ending with one, so the
 * header has none at its end and appended entries join on directly. Names come in as UTF-8 and go
 * out in code page 1252, so the comparisons are byte by byte.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
    // The colon counts towards the first nine characters: "ABC:" gets five blanks, "ABCDEFGH:"
    // none. Blanks at the end of a name are dropped before the colon, and longer names are not
    // cut. A letter that code page 1252 lacks becomes "?". The literals are split because a hex
    // escape would swallow a following A to F.
    const Case cases[] = {
        {"ABC", {"WPT01", "KXYZ"}, "\nABC:     WPT01    KXYZ     "},
        {"ABCDEFGH  ", {}, "\nABCDEFGH:"},
        {"ABCDEFGHI", {"ABCDEFGHIJ"}, "\nABCDEFGHI:ABCDEFGHIJ"},
        {"", {"A"}, "\n:        A        "},
        // Names of sets made elsewhere: code page 1252, a byte a character,
        // so every column starts 9 bytes after the one before.
        {"R\xC3\xBC\xE2\x82\xAC",
         {"W\xC3\xBC",
          "\xE2\x82\xAC"
          "ABCDEFGH",
          "\xC5\x81"
          "OD"},
         "\nR\xFC\x80:     W\xFC       \x80"
         "ABCDEFGH?OD      "},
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
    // An airway element is listed by its name alone: J60.XYZ appears as J60.
    const std::string routes = "\nR1:      KJFK     ABC      KLAX     \nR2:      ABC      J60      ";
    EXPECT_EQ(ReadAllText(path), kHeader + routes);
    // Appending adds both routes again, but no second header.
    ASSERT_TRUE(WriteRouteListFile(path, true, db));
    EXPECT_EQ(ReadAllText(path), kHeader + routes + routes);
    // Writing afresh replaces the file.
    ASSERT_TRUE(WriteRouteListFile(path, false, db));
    EXPECT_EQ(ReadAllText(path), kHeader + routes);
    // The missing folder is not created; the write reports failure.
    EXPECT_FALSE(WriteRouteListFile(dir.File("missing/Routes.txt"), false, db));
}

// A list appended to one an earlier version wrote (code page 1252) stays
// one encoding, its columns in place.
TEST(RouteListFile, AppendingKeepsTheFilesEncoding)
{
    CRouteWorld world;
    ASSERT_TRUE(world.Ok()) << world.Error();
    auto route = world.Route("KJFK ABC",
                             "M\xC3\x9C"
                             "NCH\xE2\x82\xAC");
    ASSERT_NE(route, nullptr);
    CCompRouteDB& db = world.Routes().Routes();
    ASSERT_GE(db.AddRecord(*route), 0);
    CTempDir dir;
    const std::string path = dir.File("Routes.txt");
    // \xD6 is a single code page 1252 byte, which would not be valid UTF-8 in this place.
    const std::string earlier = kHeader + "\nK\xD6LN:    KJFK     ";
    WriteAllBytes(path, std::vector<unsigned char>(earlier.begin(), earlier.end()));
    ASSERT_TRUE(WriteRouteListFile(path, true, db));
    // The name and its colon take 7 bytes here, so two blanks fill the column; in UTF-8 they would
    // take 10 and push the columns out of line.
    EXPECT_EQ(ReadAllText(path), earlier + "\nM\xDCNCH\x80:  KJFK     ABC      ");
}
