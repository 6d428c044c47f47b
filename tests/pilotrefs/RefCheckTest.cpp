/*
 * Checks how a pilot reference, an identifier with a position and a type byte, is compared with
 * the navigation databases. Ref builds the stored side, while AddMoved and the test sets supply
 * the points it is compared with. CheckAgainstNavDB records a status and, for a moved point, a
 * distance; GetReportLine turns these into text and Repair acts on the status. Some tests set the
 * status by hand to reach one branch directly.
 */
#include <gtest/gtest.h>

#include "DATABASE/POINTS/PilotRefDBRec.h"
#include "foundation/Geodesy.h"
#include "foundation/Pi.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

namespace {
constexpr double kDeg = kPi / 180.0;
constexpr double kLat = 47.0 * kDeg, kLon = -122.0 * kDeg;

CPilotRefDBRec Ref(const std::string& id, double lat, double lon, std::uint8_t type)
{
    CPilotRefDBRec ref(245);
    ref.SetIdentAndPosition(id, CDbLatLon(lat), CDbLatLon(lon));
    ref.SetTypeByte(type);
    return ref;
}

// The point moved metres north of the reference position.
void AddMoved(CTestPointDB& db, const std::string& id, double metres)
{
    // The start goes through CDbLatLon and back, so the distance is measured from the same rounded
    // position that the reference stores.
    double lat = 0.0, lon = 0.0;
    ComputeDestination(CDbLatLon(kLat).GetRadians(), CDbLatLon(kLon).GetRadians(), lat, lon, 0.0, metres);
    db.Append(std::make_unique<CTestPointRec>(id, lat, lon));
}
}  // namespace

TEST(PilotRefCheck, StatusesByWhereTheIdentifierIsFound)
{
    // The type bytes show what is compared: 0x14 against 0x24 differs in the high hex digit and
    // means another area (6), 0x14 against 0x15 differs in the low digit and means another data
    // type (7). With type 0 a missing point is not reported.
    struct Case {
        const char* what;
        std::uint16_t memberType;
        std::uint8_t refType;
        bool samePlace;
        int status;
    } cases[] = {
        {"same type and place", 0x14, 0x14, true, 0}, {"another area", 0x24, 0x14, true, 6},
        {"another data type", 0x15, 0x14, true, 7},   {"no type recorded, gone", 0x14, 0x00, false, 0},
        {"vanished", 0x14, 0x14, false, 3},
    };
    for (const Case& c : cases) {
        CTestSet set;
        CTestPointDB* db = set.Add(c.memberType);
        if (c.samePlace)
            db->Append(std::make_unique<CTestPointRec>("ALPHA", CDbLatLon(kLat).GetRadians(),
                                                       CDbLatLon(kLon).GetRadians()));
        else
            db->Append(std::make_unique<CTestPointRec>("OTHER", kLat, kLon));
        CPilotRefDBRec ref = Ref("ALPHA", kLat, kLon, c.refType);
        ref.CheckAgainstNavDB(&set, 0xFFFFFFFF);
        EXPECT_EQ(ref.GetUpdateStatus(), c.status) << c.what;
    }
    CPilotRefDBRec none = Ref("ALPHA", kLat, kLon, 0x14);
    // Without a set the result is the same as for a vanished point.
    none.CheckAgainstNavDB(nullptr, 0xFFFFFFFF);
    EXPECT_EQ(none.GetUpdateStatus(), 3);
}

TEST(PilotRefCheck, MovedPointsGiveStatusOneUpTo25nmAndTwoBeyond)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    double nm = -1.0;
    // 46300 m is exactly 25 nm (25 x 1852), and the limit still belongs to status 1. Starting nm
    // at -1 shows that the call wrote it.
    EXPECT_EQ(CPilotRefDBRec::StatusForMove(46300.0, nm), 1);
    EXPECT_EQ(nm, 25.0);
    nm = -1.0;
    EXPECT_EQ(CPilotRefDBRec::StatusForMove(46300.001, nm), 2);
    EXPECT_EQ(CPilotRefDBRec::StatusForMove(0.0, nm), 0);

    // The distances are 0.5, 10 and 30 nm. Where the line is null, the distance itself is checked
    // with a tolerance instead of the printed digits.
    struct Case {
        double metres;
        int status;
        const char* line;
    } cases[] = {
        {926.0, 1, "P \tApprALPHA\thas been moved 0.500 nm"},
        {18520.0, 1, nullptr},
        {55560.0, 2, "P \tApprALPHA\thas been moved more than  25 nm"},
    };
    for (const Case& c : cases) {
        CTestSet set;
        AddMoved(*set.Add(0x14), "ALPHA", c.metres);
        CPilotRefDBRec ref = Ref("ALPHA", kLat, kLon, 0x14);
        ref.CheckAgainstNavDB(&set, 0xFFFFFFFF);
        EXPECT_EQ(ref.GetUpdateStatus(), c.status) << c.metres;
        if (c.line)
            EXPECT_EQ(ref.GetReportLine("P \tAppr"), c.line);
        else
            EXPECT_NEAR(ref.GetMovedDistance(), c.metres / 1852.0, 0.002);
    }
}

TEST(PilotRefCheck, NearestOfTwoCandidatesAtTheSameDistanceIsTheFirst)
{
    CTestSet set;
    CTestPointDB* db = set.Add(0x14);
    AddMoved(*db, "ALPHA", 5000.0);
    double lat = 0.0, lon = 0.0;
    // Bearing kPi is due south. The two candidates lie 5000 m and 9000 m away on opposite sides,
    // and the reported move must be 2.70 nm, not 4.86.
    ComputeDestination(CDbLatLon(kLat).GetRadians(), CDbLatLon(kLon).GetRadians(), lat, lon, kPi, 9000.0);
    db->Append(std::make_unique<CTestPointRec>("ALPHA", lat, lon));
    CPilotRefDBRec ref = Ref("ALPHA", kLat, kLon, 0x14);
    ref.CheckAgainstNavDB(&set, 0xFFFFFFFF);
    EXPECT_EQ(ref.GetUpdateStatus(), 1);
    EXPECT_NEAR(ref.GetMovedDistance(), 5000.0 / 1852.0, 0.01);
}

TEST(PilotRefCheck, RepairMovesOrAccepts)
{
    CTestSet set;
    CTestPointDB* db = set.Add(0x24);
    // The point lies 0.001 radian north of the reference, so taking over its position can be told
    // from keeping the old one.
    db->Append(std::make_unique<CTestPointRec>("ALPHA", CDbLatLon(kLat + 0.001).GetRadians(),
                                               CDbLatLon(kLon).GetRadians()));
    CPilotRefDBRec ref = Ref("ALPHA", kLat, kLon, 0x14);
    // Repair goes by the recorded status. For 3 it clears the status and keeps the stored
    // position, although the set holds a point elsewhere.
    ref.SetUpdateStatus(3);
    EXPECT_TRUE(ref.Repair(0, &set, 0xFFFFFFFF));
    EXPECT_EQ(ref.GetUpdateStatus(), 0);
    CDbLatLon lat;
    ref.GetDbLat(lat);
    EXPECT_EQ(lat, CDbLatLon(kLat));  // not moved

    // For 6 it takes over both the type byte and the position of the point found.
    ref.SetUpdateStatus(6);
    EXPECT_TRUE(ref.Repair(0, &set, 0xFFFFFFFF));
    EXPECT_EQ(ref.GetTypeByte(), 0x24);
    ref.GetDbLat(lat);
    EXPECT_EQ(lat, CDbLatLon(kLat + 0.001));
    // After that repair the reference agrees with the set, so the check has nothing to report and
    // must not clear the 4.
    ref.SetUpdateStatus(4);
    ref.CheckAgainstNavDB(&set, 0xFFFFFFFF);
    EXPECT_EQ(ref.GetUpdateStatus(), 4);  // found as it is: left as it was

    // Nothing of the identifier left: no longer available, not a stale move.
    CPilotRefDBRec gone = Ref("GONE", kLat, kLon, 0x14);
    gone.SetUpdateStatus(1);
    EXPECT_FALSE(gone.Repair(0, &set, 0xFFFFFFFF));
    EXPECT_EQ(gone.GetUpdateStatus(), 3);
}

TEST(PilotRefCheck, ReportLinesOfEachStatus)
{
    // The caller's prefix comes first, then the identifier and the text of the status. Status 0
    // gives an empty line even with a prefix, and 5 adds no text. Blanks count: 3 has one between
    // identifier and tab, the others do not.
    struct Case {
        int status;
        const char* line;
    } cases[] = {
        {0, ""},
        {3, "KSEA \tAppr Airport\tKSEA \tis no longer available    "},
        {4, "KSEA \tAppr Airport\tKSEA\tconflicts with current Nav Database "},
        {5, "KSEA \tAppr Airport\tKSEA"},
        {6, "KSEA \tAppr Airport\tKSEA\tReference point found in another area db"},
        {7, "KSEA \tAppr Airport\tKSEA\tReference point found in another data type db"},
    };
    for (const Case& c : cases) {
        CPilotRefDBRec ref = Ref("KSEA", kLat, kLon, 0x12);
        ref.SetUpdateStatus(c.status);
        EXPECT_EQ(ref.GetReportLine("KSEA \tAppr Airport\t"), c.line) << c.status;
    }
}
