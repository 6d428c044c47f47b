#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteBuilder.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "UpdateFixture.h"
#include "foundation/DbLatLon.h"

// The route and waypoint text imports on sets made against a builder-made
// navigation database.
namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Points around an airway CC (BBB - DDD - FFF); DUP twice, near BBB in the
// USA and far away in Canada.
constexpr const char* kNav = R"(
region USA
airport AAAA 40.0 -74.0
vor BBB 40.5 -73.0 freq=113.3
vor DDD 41.0 -72.0 freq=114.0
enroute FFF 41.5 -71.0
airport EEEE 42.0 -70.0
vor DUP 40.6 -73.1 freq=112.0
enroute GGG 42.5 -70.5
airway CC class=high fixes=BBB,DDD,FFF
airway J2 class=high fixes=DDD,GGG
region CAN
vor DUP 45.0 -75.0 freq=112.1
)";

const std::string kDashes(80, '-');
const std::string kFormatWaypoints =
    "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. SIB01,47.000,-120.000)\n "
    "positive Latitude is North and positive Longitude is East.";

class TextImport : public UpdateTest {
protected:
    void SetUp() override { LoadNav(m_nav, kNav, "nav"); }

    // The routes of a set as "NAME: element element ...", an element as its
    // identifier (an airway AIRWAY.EXIT, a GAP "GAP").
    static std::vector<std::string> Routes(const CUserDBSet& set, std::uint16_t type)
    {
        std::vector<std::string> out;
        CBaseDatabase* db = nullptr;
        if (!set.FindDatabase(type, db))
            return out;
        for (int r = 0; r < db->GetRecordCount(); ++r) {
            std::unique_ptr<CBaseDBRec> copy;
            EXPECT_TRUE(set.GetRecordCopy(type, r, copy));
            auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
            if (!route)
                continue;
            out.push_back(route->GetName(0) + ":" + Describe(*route));
        }
        return out;
    }
    static std::string Describe(const CCompRouteDBRec& route)
    {
        std::string text;
        for (int i = 0; i < route.GetElementCount(); ++i) {
            const CRouteRefDBRec* e = route.GetElementAt(i);
            text += " ";
            if (e->GetStoredElementType() == kElemGap)
                text += "GAP";
            else if (e->GetStoredElementType() == kElemAirway)
                text += e->GetBody()->GetIdent() + "." + e->GetBody()->GetExitFix();
            else
                text += e->GetID();
        }
        return text;
    }
    static std::string File(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        return text;
    }
};

// The worked example and the sound forms of the builder, line by line.
TEST_F(TextImport, RouteLinesBecomeRoutes)
{
    const struct {
        bool pilot;
        const char* line;
        const char* route;
    } cases[] = {
        {false, "N RTE1 P Q AAAA BBB CC DDD EEEE", "RTE1: AAAA BBB CC.DDD EEEE"},
        {false, "N RTE2  P  Q AAAA  BBB CC DDD EEEE ", "RTE2: AAAA BBB CC.DDD EEEE"},
        // An airway token at the end has no exit fix: a GAP.
        {false, "N R3 P Q AAAA BBB CC", "R3: AAAA BBB GAP"},
        // Nothing matches XXXX: a GAP in its place.
        {false, "N R4 P Q AAAA XXXX EEEE", "R4: AAAA GAP EEEE"},
        // The nearer DUP to BBB; the other is 5 degrees away.
        {false, "N R5 P Q AAAA BBB DUP EEEE", "R5: AAAA BBB DUP EEEE"},
        {true, "N R6 P Q AAAA DCT BBB DCT EEEE", "R6: AAAA BBB EEEE"},
        // An airway entered where the airway before it ends.
        {false, "N R8 P Q AAAA BBB CC DDD J2 GGG EEEE", "R8: AAAA BBB CC.DDD J2.GGG EEEE"},
        // An airway that does not pass the fix before it: a GAP, its exit fix used up.
        {false, "N R9 P Q AAAA DUP CC DDD EEEE", "R9: AAAA DUP GAP EEEE"},
        {true, "N R7 P Q DCT DCT", nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CUserDBSet> set;
        if (c.pilot)
            set = NewPilotSet();
        else
            set = NewCompanySet();
        std::istringstream in(File({"header", kDashes, c.line}));
        const CRouteImportResult result = ImportRoutes(in, *set);
        const std::vector<std::string> routes = Routes(*set, c.pilot ? 244 : 496);
        if (c.route) {
            EXPECT_EQ(result.added, 1) << c.line;
            ASSERT_EQ(routes.size(), 1u) << c.line;
            EXPECT_EQ(routes[0], c.route);
        } else {
            EXPECT_EQ(result.added, 0) << c.line;
            EXPECT_EQ(result.skipped, 1) << c.line;
            EXPECT_TRUE(routes.empty()) << c.line;
        }
    }
    // The nearer DUP is the one in the USA.
    auto set = NewCompanySet();
    std::istringstream in(File({kDashes, "N R5 P Q AAAA BBB DUP"}));
    ImportRoutes(in, *set);
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(496, 0, copy));
    const auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->GetElementCount(), 3);
    EXPECT_NEAR(route->GetElementAt(2)->GetLat().GetRadians() * kRadToDeg, 40.6, 1e-4);
}

TEST_F(TextImport, RouteFileMarkersAndMessages)
{
    const std::vector<std::string> body = {
        "N RTE1 P Q AAAA BBB CC DDD EEEE",
        "n LOWER P Q AAAA EEEE",  // not a marker
        "M R2 P Q AAAA EEEE",     // company only
        "0 R3 P Q AAAA EEEE",     // company only
        "X OTHER P Q AAAA EEEE",
        "N R4 P Q",  // no elements
        "N",
        "",
    };
    const struct {
        bool pilot;
        std::vector<std::string> lines;
        int added, skipped;
        const char* message;
    } cases[] = {
        {false,
         {"no separator", "N RTE1 P Q AAAA EEEE"},
         0,
         0,
         "Format of import file must be a specific format."},
        {false,
         {std::string(79, '-'), "N RTE1 P Q AAAA EEEE"},
         0,
         0,
         "Format of import file must be a specific format."},
        {false,
         {kDashes + " ", "N RTE1 P Q AAAA EEEE"},
         0,
         0,
         "Format of import file must be a specific format."},
        {false, {"x", kDashes}, 0, 0, "Format of import file must be a specific format."},
        {false,
         {kDashes, "N R1 P Q XXX", "N R2 P Q"},
         1,
         1,
         "1 route added. Verify each route is complete; check for GAPs.\n1 route line skipped."},
        {false,
         {kDashes, "N R1 P Q"},
         0,
         1,
         "Format of import file must be a specific format.\n1 route line skipped."},
        {false,
         {},
         3,
         2,
         "3 routes added. Verify each route is complete; check for GAPs.\n2 route lines skipped."},
        {true,
         {},
         1,
         2,
         "1 route added. Verify each route is complete; check for GAPs.\n2 route lines skipped."},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::unique_ptr<CUserDBSet> set;
        if (c.pilot)
            set = NewPilotSet();
        else
            set = NewCompanySet();
        std::vector<std::string> lines = c.lines;
        if (lines.empty()) {
            lines = body;
            lines.insert(lines.begin(), kDashes);
        }
        m_boxes.Clear();
        std::istringstream in(File(lines));
        const CRouteImportResult result = ImportRoutes(in, *set);
        EXPECT_EQ(result.added, c.added) << n;
        EXPECT_EQ(result.skipped, c.skipped) << n;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << n;
        EXPECT_EQ(static_cast<int>(Routes(*set, c.pilot ? 244 : 496).size()), c.added) << n;
        ++n;
    }
}

TEST_F(TextImport, FullRouteDatabaseStopsAndElementLimitSkips)
{
    // 201 routes for a pilot database of 200.
    std::vector<std::string> lines{kDashes};
    for (int i = 0; i < 201; ++i)
        lines.push_back("N R" + std::to_string(i) + " P Q AAAA EEEE");
    auto pilot = NewPilotSet();
    std::istringstream in(File(lines));
    const CRouteImportResult full = ImportRoutes(in, *pilot);
    EXPECT_TRUE(full.full);
    EXPECT_EQ(full.added, 200);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"The Route Database is Full. 200 routes added. Verify each route "
                                       "is complete; check for GAPs."});

    // Routes of 60 elements against the pilot element limit of 2499: 41 fit,
    // the others are skipped, not taken for a full database.
    std::string sixty;
    for (int i = 0; i < 60; ++i)
        sixty += " BBB";
    lines = {kDashes};
    for (int i = 0; i < 45; ++i)
        lines.push_back("N R" + std::to_string(i) + " P Q" + sixty);
    lines.push_back("N SHORT P Q AAAA EEEE");
    m_boxes.Clear();
    auto limited = NewPilotSet();
    std::istringstream in2(File(lines));
    const CRouteImportResult skipped = ImportRoutes(in2, *limited);
    EXPECT_FALSE(skipped.full);
    EXPECT_EQ(skipped.added, 42);
    EXPECT_EQ(skipped.skipped, 4);
    EXPECT_EQ(limited->GetFreeRouteElements(), 2499 - 41 * 60 - 2);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"42 routes added. Verify each route is complete; check for "
                                       "GAPs.\n4 route lines skipped."});
}

TEST_F(TextImport, RouteBuilderStopsAtTheRouteLimit)
{
    // A pilot route takes 98 elements: the rest of a long line is dropped.
    auto pilot = NewPilotSet();
    std::unique_ptr<CBaseDBRec> made = pilot->NewRouteRecord();
    auto* route = dynamic_cast<CCompRouteDBRec*>(made.get());
    ASSERT_NE(route, nullptr);
    CStringArray tokens{"P", "Q"};
    for (int i = 0; i < 100; ++i)
        tokens.push_back(i % 2 ? "BBB" : "XXX");
    CRouteBuilder builder(&tokens);
    builder.SetSet(pilot.get());
    ASSERT_TRUE(builder.BuildPilotRoute(route));
    EXPECT_EQ(route->GetElementCount(), 98);
    EXPECT_EQ(builder.GetDroppedTokens(), 2);
    EXPECT_TRUE(tokens.empty());

    // Fewer than two tokens: no route part.
    CStringArray one{"P"};
    CRouteBuilder short_(&one);
    std::unique_ptr<CBaseDBRec> made2 = pilot->NewRouteRecord();
    EXPECT_FALSE(short_.BuildPilotRoute(dynamic_cast<CCompRouteDBRec*>(made2.get())));
}

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(WaypointLine, Fields)
{
    // A line that is no waypoint says why.
    const struct {
        const char* line;
        const char* why;  // null: a waypoint
        const char* name;
        double lat, lon;
    } cases[] = {
        {"SIB01,47.000,-120.000", nullptr, "SIB01", 47.0, -120.0},
        {"sib01, 47.000 , -120.000", nullptr, "SIB01", 47.0, -120.0},
        {"AB,1e1,2.5E1 rest ignored", nullptr, "AB", 10.0, 25.0},
        {" AB12,10,20", nullptr, "AB12", 10.0, 20.0},
        {"SIB03 , 45.9000 , -122.1000", nullptr, "SIB03", 45.9, -122.1},  // blanks around fields
        {"\tSIB01\t,1\t,\t2", nullptr, "SIB01", 1.0, 2.0},
        {"AB12,10 x,20", "no comma after the latitude", "", 0, 0},  // text between latitude and comma
        {"A,90,-180", nullptr, "A", 90.0, -180.0},
        {"A,-90,180", nullptr, "A", -90.0, 180.0},
        {"A,90.001,0", "latitude out of range (-90 to 90)", "", 0, 0},
        {"A,-91,0", "latitude out of range (-90 to 90)", "", 0, 0},
        {"A,91,181", "latitude out of range (-90 to 90)", "", 0, 0},
        {"A,0,-180.5", "longitude out of range (-180 to 180)", "", 0, 0},
        {"A,0,181", "longitude out of range (-180 to 180)", "", 0, 0},
        {"AB12,45.5", "no comma after the latitude", "", 0, 0},                    // no second comma
        {"AB12,xyz,10", "latitude is not a number", "", 0, 0},                     // latitude unreadable
        {"AB12,10,", "longitude is not a number", "", 0, 0},                       // longitude missing
        {"AB12,10,abc", "longitude is not a number", "", 0, 0},                    // longitude unreadable
        {"AB12,nan,10", "latitude is not a number", "", 0, 0},                     // not a number
        {"AB12,inf,10", "latitude is not a number", "", 0, 0},                     //
        {"SIXCHR,1,2", "name too long", "", 0, 0},                                 // comma at position 6
        {" SIXCHR ,1,2", "name too long", "", 0, 0},                               // likewise, with blanks
        {",1,2", "no name", "", 0, 0},                                             // empty name
        {"A\xE9,1,2", "name holds a character a waypoint name cannot", "", 0, 0},  // no six-bit character
        {"no comma at all", "no comma after the name", "", 0, 0},                  //
        {"", "no comma after the name", "", 0, 0},                                 //
        // The first comma after more than a name: the one after the name is missing.
        {"NOCOM 47.000,-120.000", "no comma after the name", "", 0, 0},
        {"AB\t12 34,1,2", "no comma after the name", "", 0, 0},
        {"AB CD,1,2", nullptr, "AB CD", 1.0, 2.0},
        // Numbers: an optional sign, digits with an optional point and exponent.
        {"ZZ,+.5,-3.E1", nullptr, "ZZ", 0.5, -30.0},
        {"ZZ, 45. ,-0", nullptr, "ZZ", 45.0, 0.0},
        {"ZZ,0x10,5", "latitude has text after the number: x10", "", 0, 0},
        {"ZZ,5,0x10", "longitude has text after the number: x10", "", 0, 0},
        {"ZZ,1x,5", "latitude has text after the number: x", "", 0, 0},
        {"ZZ,.,5", "latitude is not a number", "", 0, 0},
        {"ZZ,+-1,5", "latitude is not a number", "", 0, 0},
        {"ZZ,1e999,5", "latitude is not a number", "", 0, 0},
        {"ZZ,5,infinity", "longitude is not a number", "", 0, 0},
        {"ZZ,5,10 X", nullptr, "ZZ", 5.0, 10.0},
        // A number with text right after it: the reason names the text.
        {"SIB01,47.000,-120.000WX", "longitude has text after the number: WX", "", 0, 0},
        {"SIB01,47.000,-120.000Wx rest", "longitude has text after the number: Wx", "", 0, 0},
        {"SIB01, 47.5deg ,1", "latitude has text after the number: deg", "", 0, 0},
        {"ZZ,1,2.5.1", "longitude has text after the number: .1", "", 0, 0},
        {"ZZ,1,2e+", "longitude has text after the number: e+", "", 0, 0},
    };
    for (const auto& c : cases) {
        std::string name, why;
        double lat = -1, lon = -1;
        EXPECT_EQ(ParseWaypointLine(c.line, name, lat, lon, &why), c.why == nullptr) << c.line;
        if (!c.why) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_DOUBLE_EQ(lat, c.lat) << c.line;
            EXPECT_DOUBLE_EQ(lon, c.lon) << c.line;
        } else {
            EXPECT_EQ(why, c.why) << c.line;
        }
    }
}

// A hemisphere letter of the field after its number would turn the sign
// around unseen (120 W read as 120 E): the line is refused, the letter in
// either case, right after the number, after blanks or as the next field.
// Only a lone letter names a hemisphere, and only N or S that of a
// latitude, E or W that of a longitude; a word or note after the longitude
// is other text, and ignored.
TEST(WaypointLine, HemisphereLettersOfTheFieldAreRefused)
{
    const std::string northIsPositive = "; give north as a positive number";
    const std::string southIsNegative = "; give south as a negative number";
    const std::string eastIsPositive = "; give east as a positive number";
    const std::string westIsNegative = "; give west as a negative number";
    const struct {
        const char* line;
        std::string why;  // empty: a waypoint at lat, lon
        double lat, lon;
    } cases[] = {
        {"WEST3,47.100,120.000 W", "longitude is followed by a hemisphere letter: W" + westIsNegative, 0, 0},
        {"WEST3,47.100,-120.000W", "longitude is followed by a hemisphere letter: W" + westIsNegative, 0, 0},
        {"WEST3,47.100,120.000\tw", "longitude is followed by a hemisphere letter: w" + westIsNegative, 0, 0},
        {"WEST3,47.100,120 W rest", "longitude is followed by a hemisphere letter: W" + westIsNegative, 0, 0},
        {"WEST3,47.100,120 W, rest", "longitude is followed by a hemisphere letter: W" + westIsNegative, 0,
         0},
        {"WEST3,47.100,120,W", "longitude is followed by a hemisphere letter: W" + westIsNegative, 0, 0},
        {"WEST3,47.100,120 , w ", "longitude is followed by a hemisphere letter: w" + westIsNegative, 0, 0},
        {"EAST1,47.1,120 E", "longitude is followed by a hemisphere letter: E" + eastIsPositive, 0, 0},
        {"EAST1,47.1,120e", "longitude is followed by a hemisphere letter: e" + eastIsPositive, 0, 0},
        {"EAST1,47.1,1e1E", "longitude is followed by a hemisphere letter: E" + eastIsPositive, 0, 0},
        {"SYD,33.9 S,151.2 E", "latitude is followed by a hemisphere letter: S" + southIsNegative, 0, 0},
        {"SYD,33.9s,151.2", "latitude is followed by a hemisphere letter: s" + southIsNegative, 0, 0},
        {"SYD,33.9,S,151.2,E", "latitude is followed by a hemisphere letter: S" + southIsNegative, 0, 0},
        {"N1,47.1 N,-120", "latitude is followed by a hemisphere letter: N" + northIsPositive, 0, 0},
        {"N1, 47.1n ,-120", "latitude is followed by a hemisphere letter: n" + northIsPositive, 0, 0},
        {"N1,47.1,N,-120", "latitude is followed by a hemisphere letter: N" + northIsPositive, 0, 0},
        // A letter of the other field names no hemisphere of this one.
        {"LATW,10W,5", "latitude has text after the number: W", 0, 0},
        {"N1,47.1 W,-120", "no comma after the latitude", 0, 0},
        {"N1,47.1,W,-120", "longitude is not a number", 0, 0},
        {"SIB01,47.1,-120 N", "", 47.1, -120.0},
        {"SIB01,47.1,-120,S", "", 47.1, -120.0},
        // An exponent without digits is no hemisphere of a latitude.
        {"E1,1e,5", "latitude has text after the number: e", 0, 0},
        {"ZZ,1E ,5", "latitude has text after the number: E", 0, 0},
        // Notes after the longitude, beginning with such a letter or not.
        {"CMT05,47.100,-120.000 N END OF LAKE", "", 47.1, -120.0},
        {"CMT06,47.100,-120.000 e.g. a note", "", 47.1, -120.0},
        {"CMT07,47.100,-120.000 W/O LIGHTS", "", 47.1, -120.0},
        {"CMT08,47.100,-120.000 W. of the lake", "", 47.1, -120.0},
        {"CMT09,47.100,-120.000 E-W runway", "", 47.1, -120.0},
        {"SIB01,47.1,-120 EAST SIDE", "", 47.1, -120.0},
        {"SIB01,47.1,-120 West ridge", "", 47.1, -120.0},
        {"SIB01,47.1,-120,NORTH", "", 47.1, -120.0},
        {"SIB01,47.1,-120 N1", "", 47.1, -120.0},
        {"SIB01,47.1,-120 S_2", "", 47.1, -120.0},
        {"SIB01,47.1,-120 N\xC3\x96RD", "", 47.1, -120.0},
        {"SIB01,47.1,-120 W\xC3\x96", "", 47.1, -120.0},
        {"SIB01,47.1,-120 X", "", 47.1, -120.0},
        {"SIB01,47.1,-120,,W", "", 47.1, -120.0},
        // A note glued to the number is text after it.
        {"CMT10,47.100,-120.000e.g.", "longitude has text after the number: e.g.", 0, 0},
        {"CMT11,47.100,-120.000W/O", "longitude has text after the number: W/O", 0, 0},
    };
    for (const auto& c : cases) {
        std::string name, why;
        double lat = -1, lon = -1;
        EXPECT_EQ(ParseWaypointLine(c.line, name, lat, lon, &why), c.why.empty()) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
        if (c.why.empty()) {
            EXPECT_DOUBLE_EQ(lat, c.lat) << c.line;
            EXPECT_DOUBLE_EQ(lon, c.lon) << c.line;
        }
    }
}

// A reason quotes a short piece of what follows a number as the file has
// it, whatever its script, at most 24 characters shown; control characters
// and bytes that are no UTF-8 as escapes; a carriage return inside a line
// (a file of CR line ends) is named.
TEST(WaypointLine, ReasonsQuoteAShortPiece)
{
    const std::string severalLines = "; the line seems to hold several lines (CR without LF)";
    const struct {
        std::string line;
        std::string why;
    } cases[] = {
        {"A,1,2" + std::string(1000, 'x'),
         "longitude has text after the number: " + std::string(24, 'x') + "..."},
        {"A,1,2" + std::string(24, 'x') + " rest",
         "longitude has text after the number: " + std::string(24, 'x')},
        {"A,1,2" + std::string(25, 'x'),
         "longitude has text after the number: " + std::string(24, 'x') + "..."},
        {std::string("A,1,2\0\0\0", 8), "longitude has text after the number: \\x00\\x00\\x00"},
        {"A,1,2" + std::string(40, '\0'),
         "longitude has text after the number: \\x00\\x00\\x00\\x00\\x00\\x00..."},
        {"A,1x\x01\x1F\x7F,2", "latitude has text after the number: x\\x01\\x1F\\x7F"},
        {"A,1,2\\r", "longitude has text after the number: \\\\r"},
        // UTF-8 characters as themselves, counted as characters: a degree
        // sign, "été", euros, Cyrillic ("Пулково"),
        // Polish, Japanese, an emoji.
        {"A,1,2\xC2\xB0", "longitude has text after the number: \xC2\xB0"},
        {"UTF01,47.500,-120.5\xC3\xA9t\xC3\xA9", "longitude has text after the number: \xC3\xA9t\xC3\xA9"},
        {"A,1,2\xE2\x82\xAC\xC5\x93\xE2\x80\x9C\xC5\xB8",
         "longitude has text after the number: \xE2\x82\xAC\xC5\x93\xE2\x80\x9C\xC5\xB8"},
        {"A,1,2\xD0\x9F\xD1\x83\xD0\xBB\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE",
         "longitude has text after the number: \xD0\x9F\xD1\x83\xD0\xBB\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xBE"},
        {"A,1,2\xC5\x81\xC3\xB3\x64\xC5\xBA",
         "longitude has text after the number: \xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {"A,1,2" + Repeated("\xD0\x96", 24),
         "longitude has text after the number: " + Repeated("\xD0\x96", 24)},
        {"A,1,2" + Repeated("\xD0\x96", 25),
         "longitude has text after the number: " + Repeated("\xD0\x96", 24) + "..."},
        {"A,1,2" + Repeated("\xE2\x82\xAC", 30),
         "longitude has text after the number: " + Repeated("\xE2\x82\xAC", 24) + "..."},
        {"A,1,2\xE6\x97\xA5\xE6\x9C\xAC", "longitude has text after the number: \xE6\x97\xA5\xE6\x9C\xAC"},
        {"A,1,2\xF0\x9F\x98\x80!", "longitude has text after the number: \xF0\x9F\x98\x80!"},
        // C1 controls as escapes, each counted by its length.
        {"A,1,2\xC2\x85\xC2\x81", "longitude has text after the number: \\u0085\\u0081"},
        {"A,1,2" + Repeated("\xC2\x85", 5),
         "longitude has text after the number: " + Repeated("\\u0085", 4) + "..."},
        // Line and paragraph separators and the bidirectional controls as
        // escapes, so that no box breaks or turns the reason; their
        // neighbours U+2027, U+202F, U+2065 and U+2070 as themselves.
        {"A,1,2x\xE2\x80\xA8y\xE2\x80\xA9z", "longitude has text after the number: x\\u2028y\\u2029z"},
        {"A,1,2\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
         "longitude has text after the number: \\u202A\\u202B\\u202C\\u202D"},
        {"A,1,2\xE2\x80\xAE"
         "zyx\xE2\x81\xA6\xE2\x81\xA7",
         "longitude has text after the number: \\u202Ezyx\\u2066\\u2067"},
        {"A,1,2\xE2\x81\xA8\xE2\x81\xA9!", "longitude has text after the number: \\u2068\\u2069!"},
        {"A,1,2\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xB0",
         "longitude has text after the number: \xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xB0"},
        {"A,1,2" + Repeated("\xE2\x80\xAE", 5),
         "longitude has text after the number: " + Repeated("\\u202E", 4) + "..."},
        // Bytes that are no UTF-8 stay escapes.
        {"A,1,2\xE9t\xC2", "longitude has text after the number: \\xE9t\\xC2"},
        {"A,1,2\xE2\x82\xAC\xE2\x82", "longitude has text after the number: \xE2\x82\xAC\\xE2\\x82"},
        {"A,1,2\xC0\xAF\xED\xA0\x80", "longitude has text after the number: \\xC0\\xAF\\xED\\xA0\\x80"},
        // The line ends of a file of CR line ends.
        {"W1,1,2\rW2,3,4\rW3,5,6", "longitude has text after the number: \\rW2" + severalLines},
        {"W1,1,2 x\rW2,3,4", "the line seems to hold several lines (CR without LF)"},
        {"W1,1\rW2,3,4", "latitude has text after the number: \\rW2" + severalLines},
        {"W1\rW2,1,2", "name holds a character a waypoint name cannot" + severalLines},
        {"W1,1,2\r" + std::string(100, 'y'),
         "longitude has text after the number: \\r" + std::string(22, 'y') + "..." + severalLines},
    };
    for (const auto& c : cases) {
        std::string name, why;
        double lat = -1, lon = -1;
        EXPECT_FALSE(ParseWaypointLine(c.line, name, lat, lon, &why)) << c.line;
        EXPECT_EQ(why, c.why) << c.line;
    }
}

TEST_F(TextImport, WaypointFileIntoPilotAndCompanySets)
{
    const std::string text =
        "SIB01,47.000,-120.000\r\n"
        "sib02, 47.5 , -120.5\n"
        "AB12,xyz,10\n"
        "AB12,45.5\n"
        "TOOLONG,1,2\n"
        "\n"
        "SIB01,1,1\n"
        "BBB,1,1\n"  // a navigation point's identifier
        "LAST,-1,1";
    for (const bool pilot : {true, false}) {
        std::unique_ptr<CUserDBSet> set;
        if (pilot)
            set = NewPilotSet();
        else
            set = NewCompanySet();
        m_boxes.Clear();
        std::istringstream in(text);
        const CWaypointImportResult result = ImportWaypointFile(in, *set);
        EXPECT_EQ(result.added, 3);
        EXPECT_EQ(result.duplicates, 2);
        EXPECT_EQ(result.rejected, 3);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                  "3 waypoints added. 2 duplicate waypoints skipped.\n3 lines skipped:\nline "
                                  "3: latitude is not a "
                                  "number\nline 4: no comma after the latitude\nline 5: name too long"});
        const std::uint16_t type = pilot ? 241 : 215;
        CStringArray ids;
        set->GetIDList(type, ids);
        EXPECT_EQ(ids, (CStringArray{"LAST", "SIB01", "SIB02"}));
        std::unique_ptr<CBaseDBRec> sib;
        ASSERT_TRUE(set->GetRecordCopy(type, 1, sib));
        // 47 N 120 W within one quantum of the stored angle (180 / 2^23 degrees).
        EXPECT_NEAR(sib->GetLat().GetRadians() * kRadToDeg, 47.0, 2.2e-5);
        EXPECT_NEAR(sib->GetLon().GetRadians() * kRadToDeg, -120.0, 2.2e-5);
    }
}

TEST_F(TextImport, WaypointSummaries)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"",
         "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. "
         "SIB01,47.000,-120.000)\n "
         "positive Latitude is North and positive Longitude is East."},
        {"AB12,45.5\nxyz\n",
         "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. "
         "SIB01,47.000,-120.000)\n positive Latitude is North and positive Longitude is East."
         "\n2 lines skipped:\nline 1: no comma after the latitude\nline 2: no comma after the name"},
        // Only the first ten skipped lines are named.
        {"W1,1,2\nx\nx\n\nx\nx\nx\nx\nx\nx\nx\nx\nx\nW2,1,2\nx",
         "2 waypoints added.\n12 lines skipped:\nline 2: no comma after the name\nline 3: no comma after the "
         "name\nline 5: no comma after the name\nline 6: no comma after the name\nline 7: no comma after "
         "the name\nline 8: no comma after the name\nline 9: no comma after the name\nline 10: no comma "
         "after the name\nline 11: no comma after the name\nline 12: no comma after the name\nand 2 more."},
        {"BBB,1,2\nDDD,1,2\n", "2 duplicate waypoints skipped. No waypoint added."},
        {"W1,1,2\nW2,1,2\n", "2 waypoints added."},
        // A file of CR LF lines converted once more: CR CR LF.
        {"W1,1,2\r\r\nW2,1,2\r\r\nW3,1,2\r\r", "3 waypoints added."},
        {"W1,1,2\nx\n", "1 waypoint added.\n1 line skipped:\nline 2: no comma after the name"},
        // Each line with its own reason.
        {"W1,91,2\nW2,1,-181\nLONGER,1,2\nW4,1,2\n",
         "1 waypoint added.\n3 lines skipped:\nline 1: latitude out of range (-90 to 90)\nline 2: longitude "
         "out of range (-180 to 180)\nline 3: name too long"},
        // A west longitude with its letter is not stored as east.
        {"WEST3,47.100,120.000 W\nEAST4,47.100,120.000 EAST SIDE\n",
         "1 waypoint added.\n1 line skipped:\nline 1: longitude is followed by a hemisphere letter: W; give "
         "west as a negative number"},
        // A file of CR line ends is one line.
        {"W1,1,2\rW2,3,4\rW3,5,6\r",
         "Format of import file must be:\n NAME, LATDEGREES.NNN, LONDEGREES.NNN (ex. "
         "SIB01,47.000,-120.000)\n positive Latitude is North and positive Longitude is East."
         "\n1 line skipped:\nline 1: longitude has text after the number: \\rW2; the line seems to hold "
         "several lines (CR without LF)"},
    };
    for (const auto& c : cases) {
        auto set = NewPilotSet();
        m_boxes.Clear();
        std::istringstream in(c.text);
        ImportWaypointFile(in, *set);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.text;
    }
    // A line longer than a read holds; a carriage return before the line
    // feed does not count against the 1023 characters.
    const struct {
        std::size_t length;  // characters before the line end
        const char* end;
        const char* message;
    } lengths[] = {
        {1100, "\n", "1 waypoint added.\n1 line skipped:\nline 1: line longer than 1023 characters"},
        {1024, "\r\n", "1 waypoint added.\n1 line skipped:\nline 1: line longer than 1023 characters"},
        {1023, "\r\n", "2 waypoints added."},
        {1023, "\r\r\n", "2 waypoints added."},
        {1023, "\n", "2 waypoints added."},
    };
    for (const auto& l : lengths) {
        auto set = NewPilotSet();
        m_boxes.Clear();
        const std::string first = "W1,1,2" + std::string(l.length - 6, ' ');
        std::istringstream in(first + l.end + "W2,1,2\n");
        ImportWaypointFile(in, *set);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{l.message}) << l.length << " " << (l.end[0] == '\r');
    }
    // Ten lines, each with a long rest after its number, and a file of CR
    // line ends longer than a read: each reason stays short.
    std::string tenLong, tenLongWhy = "\n10 lines skipped:";
    for (int i = 1; i <= 10; ++i) {
        tenLong += "A,1,2" + std::string(1000, '\0') + "\n";
        tenLongWhy += "\nline " + std::to_string(i) +
                      ": longitude has text after the number: \\x00\\x00\\x00\\x00\\x00\\x00...";
    }
    std::string crOnly;
    for (int i = 0; i < 200; ++i)
        crOnly += "W" + std::to_string(i) + ",1,2\r";
    const struct {
        std::string text;
        std::string skipped;
    } long_[] = {
        {tenLong, tenLongWhy},
        {crOnly,
         "\n1 line skipped:\nline 1: line longer than 1023 characters; the line seems to hold several "
         "lines (CR without LF)"},
    };
    for (const auto& l : long_) {
        auto set = NewPilotSet();
        m_boxes.Clear();
        std::istringstream in(l.text);
        ImportWaypointFile(in, *set);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kFormatWaypoints + l.skipped}) << l.text.size();
    }
}

TEST_F(TextImport, FullWaypointDatabaseStopsTheImport)
{
    auto set = NewPilotSet();
    std::string fill;
    for (int i = 0; i < 199; ++i)
        fill += "P" + std::to_string(i) + ",1,1\n";
    std::istringstream first(fill);
    EXPECT_EQ(ImportWaypointFile(first, *set).added, 199);
    m_boxes.Clear();
    std::istringstream second("NEW1,1,1\nNEW2,1,1\nNEW3,1,1\n");
    const CWaypointImportResult result = ImportWaypointFile(second, *set);
    EXPECT_EQ(result.added, 1);
    EXPECT_TRUE(result.stopped);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "The Waypoint Database is Full");
    EXPECT_EQ(m_boxes.Boxes()[0].helpId, 4143u);
    CStringArray ids;
    set->GetIDList(241, ids);
    EXPECT_EQ(ids.size(), 200u);
}

TEST_F(TextImport, FilesThatCannotBeOpened)
{
    auto set = NewCompanySet();
    ImportRoutesFile(m_dir.File("missing.txt"), *set);
    ImportWaypointFilePath(m_dir.File("missing.txt"), *set);
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_EQ(box.text, "Unable to open file");
        EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR);
    }
}

TEST(ImportLine, BoundedLines)
{
    std::istringstream in("abc\r\n" + std::string(300, 'x') + "\n" + std::string(255, 'y') + "\r\nlast\r");
    std::string line;
    bool tooLong = true;
    ASSERT_TRUE(ReadImportLine(in, line, 255, tooLong));
    EXPECT_EQ(line, "abc");
    EXPECT_FALSE(tooLong);
    ASSERT_TRUE(ReadImportLine(in, line, 255, tooLong));
    EXPECT_EQ(line.size(), 255u);
    EXPECT_TRUE(tooLong);
    ASSERT_TRUE(ReadImportLine(in, line, 255, tooLong));
    EXPECT_EQ(line, std::string(255, 'y'));
    EXPECT_FALSE(tooLong);
    ASSERT_TRUE(ReadImportLine(in, line, 255, tooLong));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(ReadImportLine(in, line, 255, tooLong));

    // Every carriage return right before the line end belongs to it; one
    // inside a line stays.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } ends[] = {
        {"a\r\r\nb\r\r\r\nc", {"a", "b", "c"}},
        {"a\r\r", {"a"}},
        {"a\rb\r\n\r\n", {"a\rb", ""}},
        {"\r\r\r", {""}},
    };
    for (const auto& e : ends) {
        std::istringstream lines(e.text);
        std::vector<std::string> read;
        while (ReadImportLine(lines, line, 3, tooLong)) {
            EXPECT_FALSE(tooLong) << e.text;
            read.push_back(line);
        }
        EXPECT_EQ(read, e.lines) << e.text;
    }
}

// Random, truncated, very long and high-byte lines: nothing crashes, every
// line is stored, counted as a duplicate or counted as rejected.
TEST_F(TextImport, FuzzedLinesAreCounted)
{
    std::mt19937 rng(20);
    const std::string good[] = {"W1,47.5,-120.25", "B2,-10,170", "AAAA BBB CC DDD",
                                "N R P Q AAAA BBB CC DDD EEEE"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        int lines = 0;
        int blank = 0;
        for (int i = 0; i < 60; ++i) {
            std::string line = good[rng() % 4];
            switch (rng() % 6) {
                case 0:
                    line = line.substr(0, rng() % (line.size() + 1));
                    break;
                case 1:
                    line = std::string(200 + rng() % 2000, static_cast<char>('A' + rng() % 3)) + line;
                    break;
                case 2:
                    for (char& c : line)
                        if (rng() % 3 == 0)
                            c = static_cast<char>(rng() % 256);
                    break;
                case 3:
                    line = "N " + line;
                    break;
                default:
                    break;
            }
            // A line feed inside a line makes two lines.
            for (char& c : line)
                if (c == '\n')
                    c = ' ';
            if (line.find_first_not_of(" \t\r") == std::string::npos && line.size() <= 1023)
                ++blank;
            text += line + "\n";
            ++lines;
        }
        auto pilot = NewPilotSet();
        std::istringstream win(text);
        const CWaypointImportResult w = ImportWaypointFile(win, *pilot);
        if (!w.stopped) {
            EXPECT_EQ(w.added + w.duplicates + w.rejected + blank, lines) << round;
        }
        auto company = NewCompanySet();
        std::istringstream rin(kDashes + "\n" + text);
        const CRouteImportResult r = ImportRoutes(rin, *company);
        CBaseDatabase* routes = nullptr;
        ASSERT_TRUE(company->FindDatabase(496, routes));
        EXPECT_EQ(routes->GetRecordCount(), r.added) << round;
    }
}

}  // namespace

namespace {
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the manual's <pre> block with the given id, its entities undone.
std::string ManualExample(const std::string& id)
{
    const std::string html = ReadText(std::string(MDN_MANUAL_DIR) + "/MDN_25_8_Users_Manual.html");
    const std::size_t tag = html.find("id=\"" + id + "\">");
    if (tag == std::string::npos || html.rfind("<pre", tag) == std::string::npos)
        return std::string();
    const std::size_t begin = html.find('>', tag) + 1;
    const std::size_t end = html.find("</pre>", begin);
    std::string text = html.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    for (const auto& [entity, ch] :
         {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), ch);
    return text + "\n";
}

// The example navigation data shipped with the program, under this suite's header.
std::string ExampleNav()
{
    std::istringstream in(ReadText(MDN_EXAMPLE_NAV));
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("header ", 0) != 0)
            text += line + "\n";
    return text;
}

class ManualImport : public TextImport {
protected:
    void SetUp() override { LoadNav(m_nav, ExampleNav(), "example"); }
};
}  // namespace

// The manual's import examples, taken from the manual itself, import as it
// says against the example navigation data.
TEST_F(ManualImport, TheManualsExamplesImport)
{
    const std::string routes = ManualExample("route-import-example");
    ASSERT_NE(routes.find(std::string(80, '-') + "\n"), std::string::npos) << routes;
    for (const bool pilot : {true, false}) {
        std::unique_ptr<CUserDBSet> set;
        if (pilot)
            set = NewPilotSet();
        else
            set = NewCompanySet();
        std::istringstream in(routes);
        EXPECT_EQ(ImportRoutes(in, *set).added, 1);
        EXPECT_EQ(Routes(*set, pilot ? 244 : 496), std::vector<std::string>{"SEAPDX: KSEA OLM V23.BTG KPDX"});
    }
    // The bare list the manual warns about is refused.
    auto bare = NewPilotSet();
    std::istringstream list("KSEA OLM V23 BTG KPDX\n");
    EXPECT_EQ(ImportRoutes(list, *bare).added, 0);

    const std::string waypoints = ManualExample("waypoint-import-example");
    ASSERT_FALSE(waypoints.empty());
    auto set = NewPilotSet();
    std::istringstream in(waypoints);
    const CWaypointImportResult result = ImportWaypointFile(in, *set);
    EXPECT_EQ(result.added, 3);
    EXPECT_EQ(result.rejected, 0);
    EXPECT_EQ(BoxTexts().back(), "3 waypoints added.");
}
