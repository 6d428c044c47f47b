/*
 * Turns one text description into stored procedures and a runway, then checks what the databases
 * hold. BuildPilotProcedures parses the text, asks the resolve callback for the keys of named
 * points and writes into the pilot set of the world. The test reads the records back by database
 * number and index, and ends with two descriptions that must be rejected with an exact message.
 */
#include <gtest/gtest.h>

#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "PilotFixture.h"
#include "PilotProcBuilder.h"

namespace {
template <class DB>
DB* Get(const CPilotWorld& w, std::uint16_t type)
{
    CBaseDatabase* db = nullptr;
    w.pilot.FindDatabase(type, db);
    return dynamic_cast<DB*>(db);
}

const char* kDescription = R"(
# A SID, a STAR, an approach and a runway at KSEA.
sid KSEA SUMMA1
  rwy 16L
    leg IF ALPHA
    leg TF BRAVO alt=3:3000 speed=250:below
  common
    leg FD ALPHA navaid=SEA crs=160 dist=5.5
    leg TF CHARL fl=6:100:180
star KSEA ARRIV1
  enroute BRAVO
    leg IF BRAVO
    leg HM BRAVO crs=340 hold=1.5:min turn=R
approach KSEA type=1 runway=16L facility=SEA
  final
    leg IF CHARL
    leg TF ALPHA role=FAF alt=1:3000
    leg CF role=EOA eoa=coords at=47.5,-122.3 name=RW16L alt=1:1000 crs=160
  missed MISS
    leg DF CHARL
runway KSEA 16L 47.4638 -122.3081 elev=430 length=11901
)";
}  // namespace

TEST(PilotProcBuilder, DescriptionBecomesStoredProcedures)
{
    CPilotWorld w(3);
    // Added before the build so that the runway line has a database to land in; the same pointer
    // is read again near the end.
    auto* runways = w.pilot.AddMember<CPilotRunwayDB>();
    runways->SetSystemType(3);
    const auto resolve = [&w](const std::string& name, CVkrDatabaseKey& key) {
        // A null key means the name is unknown, and returning false for it is what leads to the
        // "unknown point" error below.
        key = w.NavKey(name);
        return !key.IsNull(0);
    };
    std::string error;
    ASSERT_TRUE(BuildPilotProcedures(kDescription, w.pilot, resolve, error)) << error;

    CPilotSidStarData sid;
    Get<CPilotSidDB>(w, 234)->GetProcedureData(sid, 0, 0);
    ASSERT_EQ(sid.runwayTransitions.size(), 1u);
    EXPECT_EQ(sid.runwayTransitions[0]->legs[1]->speed, 250);
    EXPECT_EQ(sid.runwayTransitions[0]->legs[1]->altitude1, 3000);
    ASSERT_EQ(sid.legs.size(), 2u);
    EXPECT_EQ(sid.legs[0]->navaidKey, w.NavKey("SEA"));
    EXPECT_DOUBLE_EQ(sid.legs[0]->distance, 5.5);
    // From fl=6:100:180: the upper flight level is kept as 180, not turned into 18000 feet.
    EXPECT_EQ(sid.legs[1]->altitude2, 180);

    CPilotSidStarData star;
    Get<CPilotStarDB>(w, 235)->GetProcedureData(star, 0, 0);
    ASSERT_EQ(star.enrouteTransitions.size(), 1u);
    EXPECT_EQ(star.enrouteTransitions[0]->legs[1]->holdLengthUnit, 32);

    CPilotApproachData appr;
    Get<CPilotApproachDB>(w, 238)->GetApproachData(appr, 0, 0);
    EXPECT_EQ(appr.runwayIdent, "16L");
    ASSERT_EQ(appr.legs.size(), 3u);
    EXPECT_EQ(static_cast<const CPilotApproachLegObject&>(*appr.legs[2]).fixRole, 3);
    ASSERT_EQ(appr.missedApproaches.size(), 1u);

    EXPECT_EQ(runways->GetRecordCount(), 1);
    EXPECT_EQ(runways->GetEntry(0)->GetAirportIdent(), "KSEA");

    EXPECT_FALSE(BuildPilotProcedures("sid KSEA X\n  common\n    leg TF NOWHERE\n", w.pilot, resolve, error));
    EXPECT_EQ(error, "line 3: unknown point NOWHERE");
    EXPECT_FALSE(BuildPilotProcedures("sid KSEA X\n  common\n    leg TF ALPHA speed=600:at\n", w.pilot,
                                      resolve, error));
    EXPECT_EQ(error, "line 4: procedure refused: -6");
}
