/*
 * Checks the pilot runway database, where an entry gathers the runways of one airport and names
 * that airport through a slot in the reference database, type 248. RunwayWorld supplies the
 * navigation airports and adds the runway database to the fixture's pilot set. The tests add,
 * replace and delete runways while watching that entries and reference slots stay in step. They
 * then save both databases and load them again, references first, and relink the entries to the
 * navigation data. Relinking is also what brings out moved airports for the update report.
 */
#include <gtest/gtest.h>
#include <random>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/PilotRunwayDB.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "PilotFixture.h"
#include "foundation/Geodesy.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Builds a runway in which just the designator and, if wanted, the latitude vary. Angles are given
// in degrees and multiplied by kDeg, since CDbLatLon takes radians.
CRunwayDescriptor Runway(const std::string& designator, double latDeg = 47.46)
{
    CRunwayDescriptor rwy;
    rwy.SetDesignator(designator);
    rwy.SetLatitude(CDbLatLon(latDeg * kDeg));
    rwy.SetLongitude(CDbLatLon(-122.31 * kDeg));
    rwy.SetElevationWord(1500 + 430);
    rwy.SetLength(11901);
    return rwy;
}

struct RunwayWorld : CPilotWorld {
    explicit RunwayWorld(int type) : CPilotWorld(type)
    {
        db = pilot.AddMember<CPilotRunwayDB>();
        // A world of type 4 runs its runway database as system type 3; other types pass through
        // unchanged.
        db->SetSystemType(type == 4 ? 3 : type);
        auto* airports = static_cast<CAnyPointDB*>(nav.GetDatabase(nav.IndexOfType(0x12)));
        // Adds K100 to K199, all at one position. That is more airports than the 99 usable
        // reference slots, so a test can fill the references without running out of identifiers.
        for (int i = 0; i < 100; ++i)
            airports->Append(
                std::make_unique<CTestPointRec>("K" + std::to_string(100 + i), 40 * kDeg, -100 * kDeg));
    }
    CPilotRunwayDB* db;
};

Bytes Save(CBaseDatabase& db, const CTempDir& dir, const std::string& name)
{
    // SaveFile is given just the directory, so the name must be set beforehand.
    db.SetFileName(name);
    EXPECT_EQ(db.SaveFile(dir.Path(), 0), 0);
    return ReadAllBytes(dir.File(name));
}
}  // namespace

TEST(PilotRunwayDB, EntriesAndSlotsComeAndGoTogether)
{
    RunwayWorld w(3);
    CPilotRefDB* refs = w.RefDB(248);
    // AddRunway returns the index of the entry. The second KSEA runway joins entry 0, so there is
    // still one record, now with two runways.
    EXPECT_EQ(w.db->AddRunway(w.NavKey("KSEA"), Runway("09")), 0);
    EXPECT_EQ(w.db->AddRunway(w.NavKey("KSEA"), Runway("27")), 0);
    EXPECT_EQ(w.db->GetRecordCount(), 1);
    EXPECT_EQ(w.db->GetEntry(0)->GetRunwayCount(), 2);
    // Entries count from 0 but reference slots from 1, so entry 0 points at slot 1 and entry 1 at
    // slot 2.
    EXPECT_EQ(w.db->GetEntry(0)->GetAirportIndex(), 1);
    EXPECT_EQ(w.db->AddRunway(w.NavKey("K100"), Runway("18")), 1);
    EXPECT_EQ(w.db->GetEntry(1)->GetAirportIndex(), 2);
    EXPECT_EQ(refs->GetRecordCount(), 2);

    w.db->AddRunway(w.NavKey("KSEA"), Runway("16L"));
    // Replacing takes the old runway out and appends the new one: 09, 27, 16L becomes 27, 16L,
    // 09R. With a default key the runway stays under the same airport.
    w.db->ReplaceRunway(0, 0, CVkrDatabaseKey(), Runway("09R"));
    CStringArray names;
    w.db->ListRunwayNames(0, names);
    EXPECT_EQ(names, (CStringArray{"27", "16L", "09R"}));

    // This was the sole runway of K100, so its entry goes and reference slot 2 is released with
    // it.
    w.db->DeleteRunway(1, 0);
    EXPECT_EQ(w.db->GetRecordCount(), 1);
    EXPECT_EQ(refs->GetRecordCount(), 1);
    EXPECT_EQ(w.db->AddRunway(w.NavKey("K101"), Runway("01")), 1);
    EXPECT_EQ(w.db->GetEntry(1)->GetAirportIndex(), 2);  // the freed slot again

    w.db->AddRunway(w.NavKey("KSEA"), Runway("34"));
    ASSERT_EQ(w.db->GetEntry(0)->GetRunwayCount(), 4);
    // Removes the four KSEA runways together with their entry. K101 moves down from entry 1 to 0,
    // so entry indexes held across a deletion go stale.
    w.db->DeleteAirportRunways(0);
    EXPECT_EQ(w.db->GetRecordCount(), 1);
    EXPECT_EQ(refs->GetRecordCount(), 1);
    EXPECT_EQ(w.db->FindEntryByIdent("K101"), 0);

    CStringArray texts;
    CKeyList keys;
    w.db->ListMatchingKeys("K101", CVkrDatabaseKey(5, -1, -1, -1, -1, 3), texts, keys);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Runway DB K101      ");
    // The key carries the entry index after the shift, here 0.
    EXPECT_EQ(keys.GetAt(0)->m_nPart[1], 0);
    EXPECT_EQ(keys.GetAt(0)->m_nKind, CVkrDatabaseKey::kindPilot);

    CVkrDatabaseKey airport;
    CRunwayDescriptor rwy;
    w.db->GetRunway(0, 0, airport, rwy);
    // The airport comes back as its navigation key, not as the reference slot number.
    EXPECT_EQ(airport, w.NavKey("K101"));
    EXPECT_EQ(rwy.GetDesignatorText(), "01");
    EXPECT_THROW(w.db->GetEntry(3), CInvalidArgException);
}

TEST(PilotRunwayDB, FullReferenceDatabaseRefusesANewAirport)
{
    RunwayWorld w(2);
    // K100 to K198 take all 99 slots, and the returned index climbs from 0 to 98.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(w.db->AddRunway(w.NavKey("K" + std::to_string(100 + i)), Runway("09")), i);
    EXPECT_EQ(w.db->AddRunway(w.NavKey("KSEA"), Runway("09")), CPilotRunwayDB::addReferencesFull);
    // The refused airport must not leave an entry without a reference behind.
    EXPECT_EQ(w.db->GetRecordCount(), 99);
    EXPECT_EQ(w.db->AddRunway(w.NavKey("K100"), Runway("27")), 0);  // an airport it holds still takes runways
    // The references are still full here, so a missing airport is reported ahead of the lack of
    // room.
    EXPECT_EQ(w.db->AddRunway(w.NavKey("NOPE"), Runway("27")), CPilotRunwayDB::addNoAirport);
}

TEST(PilotRunwayDB, EntryLengthsAndRoundTripsInEverySystemType)
{
    for (int systemType : {0, 1, 2, 3}) {
        CTempDir dir;
        Bytes rwy, ref;
        {
            RunwayWorld w(systemType);
            w.db->AddRunway(w.NavKey("KSEA"), Runway("16L"));
            w.db->AddRunway(w.NavKey("KSEA"), Runway("34R"));
            w.db->AddRunway(w.NavKey("K100"), Runway("09", 40.0));
            // The bytes are kept outside this block, so the comparison below works after the first
            // world is gone.
            rwy = Save(*w.db, dir, "RWY");
            ref = Save(*w.RefDB(248), dir, "RWYREF");
            const std::size_t data = static_cast<std::size_t>(w.db->GetDataOffset());
            // The entry starts with its length, big-endian. With two runways it is one byte longer
            // in system types 2 and 3 than in 0 and 1.
            EXPECT_EQ(GetBE16(&rwy[data]), systemType >= 2 ? 40 : 39);
            // 0xF8 is 248, the type of the reference database; the next two bytes hold the slot, 1
            // for KSEA.
            EXPECT_EQ(rwy[data + 2], 0xF8);
            EXPECT_EQ(GetBE16(&rwy[data + 3]), 1);
        }
        RunwayWorld w(systemType);
        // The runway file stores slot numbers rather than identifiers, so both files must be in
        // before RelinkRecords can connect entry 0 with KSEA.
        ASSERT_EQ(w.RefDB(248)->LoadFile(dir.File("RWYREF"), nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(w.db->LoadFile(dir.File("RWY"), nullptr, nullptr, nullptr, nullptr), 0);
        w.db->RelinkRecords(&w.pilot);
        EXPECT_EQ(w.db->GetEntry(0)->GetAirportIdent(), "KSEA");
        EXPECT_EQ(w.db->GetEntry(1)->GetRunwayCount(), 1);
        CTempDir again;
        EXPECT_EQ(Save(*w.db, again, "RWY"), rwy) << systemType;
        EXPECT_EQ(Save(*w.RefDB(248), again, "RWYREF"), ref) << systemType;
    }
}

TEST(PilotRunwayDB, MovedAirportIsReported)
{
    RunwayWorld w(3);
    w.db->AddRunway(w.NavKey("KSEA"), Runway("16L"));
    auto* ksea = static_cast<CTestPointRec*>(w.nav.GetRecord(w.NavKey("KSEA")));
    double lat = 0, lon = 0;
    // Bearing 0 is due north, so the longitude stays and assigning the latitude is enough. 18520 m
    // is 10 nm at 1852 m each.
    ComputeDestination(ksea->m_lat.GetRadians(), ksea->m_lon.GetRadians(), lat, lon, 0.0, 18520.0);
    ksea->m_lat = CDbLatLon(lat);
    w.db->RelinkRecords(&w.pilot);
    CJepUpdateList list;
    w.db->ListUpdateReport(list);
    ASSERT_EQ(list.GetCount(), 1);
    // The fixed text up to the distance is 34 characters long. The number starts right after it,
    // and std::stod stops at the blank before "nm".
    EXPECT_EQ(list.GetText(0).substr(0, 34), " \tRWY Airport\tKSEA\thas been moved ");
    EXPECT_NEAR(std::stod(list.GetText(0).substr(34)), 10.0, 0.002);
    EXPECT_EQ(list.GetText(0).substr(list.GetText(0).size() - 3), " nm");
}

TEST(PilotRunwayDB, DamagedFilesFailCleanly)
{
    CTempDir dir;
    Bytes good;
    {
        RunwayWorld w(2);
        w.db->AddRunway(w.NavKey("KSEA"), Runway("16L"));
        w.db->AddRunway(w.NavKey("KSEA"), Runway("34R"));
        w.db->AddRunway(w.NavKey("K100"), Runway("09"));
        good = Save(*w.db, dir, "RWY");
        Save(*w.RefDB(248), dir, "RWYREF");
    }
    // The fixed seed repeats the same damage in each run.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        // A third of the rounds cut the file to between 0 and size - 1 bytes; the others flip a
        // single bit.
        if (round % 3 == 0)
            bad.resize(rng() % good.size());
        else
            bad[rng() % bad.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
        WriteAllBytes(dir.File("BAD"), bad);
        RunwayWorld w(2);
        // The reference file is intact, so a failure can come from the runway file alone.
        w.RefDB(248)->LoadFile(dir.File("RWYREF"), nullptr, nullptr, nullptr, nullptr);
        const int status = w.db->LoadFile(dir.File("BAD"), nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 5) << status;
        // A damaged file that still loads must also survive relinking and listing, which follow
        // the stored slot numbers.
        if (status == 0) {
            w.db->RelinkRecords(&w.pilot);
            CStringArray idents;
            w.db->ListAirportIdents(idents);
        }
    }
}
