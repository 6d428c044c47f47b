#include <gtest/gtest.h>
#include <string>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/PROCEDURES/ApproachRules.h"
#include "DATABASE/PROCEDURES/PointLookup.h"
#include "NavDbBuilder.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/UserSetNav.h"

// The course the approach editor shows from the final approach fix to the
// end of the approach, through the records of a navigation database: with
// "magnetic" on it is reduced by the facility's variation, which for a VHF
// navaid is its stored declination (none given: 0, the course stays true).
namespace {

CVkrDatabaseKey KeyOf(const CDatabaseSet& set, const std::string& id)
{
    CStringArray texts;
    CKeyList keys;
    set.ListMatchingKeys(id, 0xFFFFFFFF, texts, keys);
    return keys.IsEmpty() ? CVkrDatabaseKey() : *keys.GetAt(0);
}

TEST(ApproachMagVar, FacilityDeclinationReducesTheFafToEoaCourse)
{
    // BTG to the threshold of KPDX 10R. WGS-84 inverse (GeographicLib):
    // 17078.740 m = 9.221782 nm, initial azimuth -174.284063 = 185.715937 deg true.
    // Stored positions are whole units of 180/2^23 deg (about 2.4 m), hence
    // the tolerances. A declination is stored as D x 180/1022 deg: 19.55 deg
    // is D = 111, 19980/1022 = 19.549902 deg.
    const struct {
        const char* declination;  // the VOR's description field
        bool magnetic;
        double course;  // degrees shown
        bool known;
    } cases[] = {
        {" decl=19.55", true, 185.715937 - 19.549902, true},
        {"", true, 185.715937, true},  // a stored declination of 0
        {" decl=19.55", false, 185.715937, false},
    };
    CScriptedMessageBox boxes;
    int n = 0;
    for (const auto& c : cases) {
        CTempDir dir;
        const std::string text = UserSetNavHeader(0, -1, "2026-04-16") +
                                 "region USA\n"
                                 "airport KPDX 45.5887 -122.5975 elev=31 var=15.0\n"
                                 "vor BTG 45.7478 -122.5917 freq=116.60 elev=200" +
                                 std::string(c.declination) +
                                 "\n"
                                 "terminal RW10R 45.5949 -122.6135\n"
                                 "ndb BF 47.5500 -122.3100 freq=362\n"
                                 "enroute OLM 46.9700 -122.9000\n";
        std::string error;
        CJeppesenDBSet nav;
        ASSERT_TRUE(LoadDescribedNavDb(text, dir.File("nav"), nav, error)) << error;

        CPilotApproachData appr;
        appr.airportKey = KeyOf(nav, "KPDX");
        appr.facilityKey = KeyOf(nav, "BTG");
        appr.runwayIdent = "10R";
        ASSERT_FALSE(appr.airportKey.IsNull(0));
        ASSERT_FALSE(appr.facilityKey.IsNull(0));
        const CSetPointLookup points(&nav);
        CApproachRules rules(appr, points, true, c.magnetic);
        EXPECT_EQ(rules.SetFafFix(appr.facilityKey), "BTG");
        EXPECT_EQ(rules.SetEoaToFix(KeyOf(nav, "RW10R")), "RW10R");
        double course = 0, distance = 0;
        bool known = false;
        ASSERT_TRUE(rules.PreviousLegToEoa(course, distance, known)) << ++n;
        EXPECT_NEAR(course, c.course, 0.01) << n;
        EXPECT_NEAR(distance, 9.221782, 0.001) << n;
        EXPECT_EQ(known, c.known) << n;
    }
}

}  // namespace
