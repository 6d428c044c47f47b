#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "DATABASE/SETS/FPlanString.h"

// The flight-plan string: fields, coordinates, route grammar, result codes.
namespace {

// Radians per degree: dividing GetRadians() by it gives the degrees the tables are written in.
constexpr double kDeg = 0.017453292519943295;

// Records what the string asks for; airports AAAA and BBBB exist, points
// are placed unless named in refusePoints, airways unless in refuseAirways.
class CFakeTarget : public IFPlanTarget {
public:
    int GetRouteCount() const override { return routes; }
    int GetMaxRoutes() const override { return 100; }
    bool BeginRoute() override
    {
        // Set even when the begin is refused; only a commit or a discard clears it, so a route
        // left open shows up as true after Build.
        building = true;
        return canBegin;
    }
    void SetRouteName(const std::string& name) override { calls.push_back("name " + name); }
    bool AddOrigin(const std::string& id) override { return Airport("origin", id); }
    bool AddDestination(const std::string& id) override { return Airport("destination", id); }
    bool AddSid(const std::string& name, const std::string& trans, const std::string& rwy) override
    {
        // The call is logged and counted before the name is judged, so a refused SID still adds an
        // element. Any name but DEP1 is refused, which lets the table provoke code 16.
        calls.push_back("sid " + name + "|" + trans + "|" + rwy);
        ++elements;
        return name == "DEP1";
    }
    int AddPoint(const std::string& id, const CLat& lat, const CLon& lon) override
    {
        char text[64];
        // Four decimals keep the expected texts short and hide rounding in the radian conversion:
        // N40123 reads back as 40.2050.
        std::snprintf(text, sizeof text, "point %s %.4f %.4f", id.c_str(), lat.GetRadians() / kDeg,
                      lon.GetRadians() / kDeg);
        calls.push_back(text);
        if (refusePoints.count(id))
            return 0;
        ++elements;
        return 1;
    }
    bool AddAirway(const std::string& airway, const std::string& exitFix) override
    {
        calls.push_back("airway " + airway + " " + exitFix);
        if (refuseAirways.count(airway))
            return false;
        ++elements;
        return true;
    }
    bool AddStar(const std::string& name, const std::string& trans, const std::string& rwy) override
    {
        calls.push_back("star " + name + "|" + trans + "|" + rwy);
        // Refuses every STAR, so a string with an arrival field yields code 32.
        return false;
    }
    bool AddApproach(const std::string& name, const std::string& trans) override
    {
        calls.push_back("approach " + name + "|" + trans);
        ++elements;
        return true;
    }
    int GetElementCount() const override { return elements; }
    bool CommitRoute() override
    {
        building = false;
        // Counts the attempt even when canCommit is false, so after a failed store the discard
        // count is the meaningful check, not routes.
        ++routes;
        return canCommit;
    }
    void DiscardRoute() override
    {
        building = false;
        ++discarded;
    }

    bool Airport(const char* what, const std::string& id)
    {
        calls.push_back(std::string(what) + " " + id);
        if (id != "AAAA" && id != "BBBB")
            return false;
        ++elements;
        return true;
    }

    int routes = 0;
    int elements = 0;
    int discarded = 0;
    bool building = false;
    bool canBegin = true;
    bool canCommit = true;
    std::set<std::string> refusePoints;
    std::set<std::string> refuseAirways;
    // Holds requests in call order, refused ones included. Begin, commit and discard leave no
    // entry here; they show in building, routes and discarded.
    std::vector<std::string> calls;
};

}  // namespace

TEST(FPlanString, ResultCodes)
{
    const std::string base = ":CR:TEST1:DA:AAAA:AA:BBBB";
    const struct {
        std::string text;
        int result;
        int routes;
    } cases[] = {
        {base, 0, 1},
        {base + ":H:123", 2, 1},
        {base + ":H:", 0, 1},  // empty unused field: no flag
        {":DA:AAAA:DA:AAAA:AA:BBBB", 2048, 0},
        {base + ":F:.X:F:P,N40000W070000", 2048, 0},
        {base + ":RC:", 0, 1},  // a mirror alone is no tag
        {":CR:X:DA:AAAA", 256, 0},
        {":CR:X:AA:BBBB", 256, 0},
        {":CR:X:DA:CCCC:AA:BBBB", 256, 0},
        {base + ":D:NONE", 16, 1},
        {base + ":D:DEP1.TRN:R:09L", 0, 1},
        {base + ":A:ARR1.TR(27R)", 32, 1},
        {base + ":AP:I27R.FIX(X)", 0, 1},
        {":CR:" + std::string(2980, 'x') + base.substr(9), 0, 1},  // 3,000 characters
        {":CR:" + std::string(2981, 'x') + base.substr(9), 4096, 0},
    };
    // Guards the arithmetic of the longest accepted row: 4 characters of tag, 2980 of name and 16
    // of airports make 3000. The index is the row's position, so a row inserted above it must move
    // it.
    ASSERT_EQ(cases[13].text.size(), 3000u);
    for (const auto& c : cases) {
        CFakeTarget target;
        CFPlanString plan;
        EXPECT_EQ(plan.Build(c.text, target), c.result) << c.text.substr(0, 60);
        EXPECT_EQ(target.routes, c.routes) << c.text.substr(0, 60);
        EXPECT_FALSE(target.building) << c.text.substr(0, 60);
        // A code from 256 to 2047 in this table comes after the route was begun, so it must be
        // discarded once. With 2048 and 4096 there is neither a discard nor an open route: the
        // string is refused before BeginRoute.
        EXPECT_EQ(target.discarded, c.result >= 256 && c.result < 2048 ? 1 : 0) << c.text.substr(0, 60);
    }
    // Full route database, no route record, a failed store, too many elements.
    CFPlanString plan;
    // As many routes as GetMaxRoutes allows: refused before even the name is passed on.
    CFakeTarget full;
    full.routes = 100;
    EXPECT_EQ(plan.Build(base, full), 1024);
    EXPECT_TRUE(full.calls.empty());
    CFakeTarget noRecord;
    noRecord.canBegin = false;
    EXPECT_EQ(plan.Build(base, noRecord), 512);
    CFakeTarget noStore;
    noStore.canCommit = false;
    EXPECT_EQ(plan.Build(base, noStore), 512);
    // A failed commit must still be followed by a discard.
    EXPECT_EQ(noStore.discarded, 1);
    std::string long97 = ":DA:AAAA:AA:BBBB:F:P,N40000W070000";
    // One point plus 96 more gives 97, and the two airports bring the route to 99 elements. The
    // text stays below 3000 characters, so the code comes from the element count and not from the
    // length.
    for (int i = 0; i < 96; ++i)
        long97 += "..P,N40000W070000";
    CFakeTarget tooMany;
    EXPECT_EQ(plan.Build(long97, tooMany), 1024);
    EXPECT_EQ(tooMany.discarded, 1);
    EXPECT_EQ(tooMany.routes, 0);
}

TEST(FPlanString, FieldsAndTheirTags)
{
    CFPlanString::Fields fields;
    ASSERT_EQ(CFPlanString::ParseFields(":CR:LONGROUTENAME:DA:AAAA:F:.J55..C,C:AA:BBBB:AP:I27.X(Y)", fields),
              0);
    // ParseFields keeps the name whole; the cut to eight characters happens in Build, as the last
    // check here shows.
    EXPECT_EQ(fields[CFPlanString::fieldRoute], "LONGROUTENAME");
    EXPECT_EQ(fields[CFPlanString::fieldRouteText], ".J55..C,C");
    EXPECT_EQ(fields[6], "J55..C,C");  // ":F:." is a tag of its own
    EXPECT_EQ(fields[CFPlanString::fieldApproach], "I27.X(Y)");
    EXPECT_EQ(fields[CFPlanString::fieldArrivalAirport], "BBBB");
    CFakeTarget target;
    CFPlanString plan;
    EXPECT_EQ(plan.Build(":CR:LONGROUTENAME:DA:AAAA:AA:BBBB", target), 0);
    EXPECT_EQ(target.calls.front(), "name LONGROUT");
}

TEST(FPlanString, Coordinates)
{
    // Degrees are followed by minutes in tenths: N40123 is 40 degrees 12.3 minutes, 40 + 12.3 / 60
    // = 40.205, and W073456 is -(73 + 45.6 / 60) = -73.76. The poles and the 180th meridian are
    // accepted, a tenth of a minute beyond them is not.
    const struct {
        const char* text;
        bool ok;
        double lat, lon;  // degrees
    } cases[] = {
        {"N40123W073456", true, 40.205, -73.76}, {"S00000E000000", true, 0, 0},
        {"S90000E180000", true, -90, 180},       {"N90001W000000", false, 0, 0},  // above 90
        {"N00000W180001", false, 0, 0},                                           // above 180
        {"N91000W000000", false, 0, 0},          {"N40600W073000", false, 0, 0},  // 60 minutes
        {"N40000W073600", false, 0, 0},          {"N4012W073456", false, 0, 0},   // 12 characters
        {"E40123W073456", false, 0, 0},          {"N40123N073456", false, 0, 0},
        {"N4O123W073456", false, 0, 0},          {"N40123W073456 ", false, 0, 0},
    };
    for (const auto& c : cases) {
        CLat lat;
        CLon lon;
        // Stops at a wrong verdict, since the positions below mean nothing after a failed parse.
        ASSERT_EQ(CFPlanString::ParseCoordinate(c.text, lat, lon), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(lat.GetRadians() / kDeg, c.lat, 1e-7) << c.text;
            EXPECT_NEAR(lon.GetRadians() / kDeg, c.lon, 1e-7) << c.text;
        }
    }
}

TEST(FPlanString, RouteGrammar)
{
    using Calls = std::vector<std::string>;
    // Code 4 marks a point that failed and 8 an airway that failed; parsing goes on after a bad
    // point, so B is still added behind an A at 91 degrees. Flags add up: a lone dot gives 4 + 8 =
    // 12. An ident is cut to five characters, ABCDEFG to ABCDE.
    const struct {
        const char* route;
        Calls calls;
        int result;
    } cases[] = {
        {"ABCDEFG,N40123W073456", {"point ABCDE 40.2050 -73.7600"}, 0},
        {"A,N40000W070000..B,N41000W071000", {"point A 40.0000 -70.0000", "point B 41.0000 -71.0000"}, 0},
        {"A,N40000W070000.J55..C,C.XYZ", {"point A 40.0000 -70.0000", "airway J55 C"}, 8},
        {"A,N40000W070000.J55..C,C..D,S10000E010000",
         {"point A 40.0000 -70.0000", "airway J55 C", "point D -10.0000 10.0000"},
         0},
        {"A,N4000W070000", {}, 4},
        {"A", {}, 4},
        {"A,N91000W070000..B,N41000W071000", {"point B 41.0000 -71.0000"}, 4},
        {"A,N40000W070000.J55.K", {"point A 40.0000 -70.0000"}, 8},
        {"REFUS,N40000W070000", {"point REFUS 40.0000 -70.0000"}, 4},
        {"A,N40000W070000.BAD..C,C", {"point A 40.0000 -70.0000", "airway BAD C"}, 8},
        {"..", {}, 6},  // ":F:.." also holds ":F:." with a value
        {".", {}, 12},
    };
    for (const auto& c : cases) {
        CFakeTarget target;
        target.refusePoints = {"REFUS"};
        target.refuseAirways = {"BAD"};
        CFPlanString plan;
        const int result = plan.Build(std::string(":DA:AAAA:AA:BBBB:F:") + c.route, target);
        EXPECT_EQ(result, c.result) << c.route;
        // Drops the origin, logged first, and the destination, logged last. This holds only
        // because the string has no route name, SID, STAR or approach, which would log calls of
        // their own.
        Calls calls(target.calls.begin() + 1, target.calls.end() - 1);
        EXPECT_EQ(calls, c.calls) << c.route;
    }
}
