/*
 * Tests a database of alignment points: its construction values, its limit of 100 records, its
 * distance searches and what it writes to disk. The system type matters throughout, since it picks
 * a record length of 10 or 19 bytes and so is set before records are added or loaded. Points come
 * from a small helper, or from a text description that is parsed, written to a temporary folder
 * and read back.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotAlgnRefDB.h"
#include "DATABASE/POINTS/PilotAlignmentDB.h"
#include "UserPointBuilder.h"
#include "foundation/DoubleArray.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The alignment point databases: their own distance searches, the capacity
// and the two file forms.
namespace {
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;

// Takes degrees and hands the record radians, so the tests can use coordinates whose distances are
// easy to work out.
CAlignmentRec Alignment(const std::string& id, double latDeg, double lonDeg)
{
    CAlignmentRec rec(CAlignmentRec::kLongLength, nullptr);
    rec.SetIdent(id);
    rec.SetPosition(CDbLatLon(latDeg * kDeg), CDbLatLon(lonDeg * kDeg));
    return rec;
}
}  // namespace

TEST(AlignmentDB, ConstructorValuesAndCapacity)
{
    const auto base = CreateObjectAs<CAlignmentDB>("CAlignmentDB");
    const auto pilot = CreateObjectAs<CAlignmentDB>("CPilotAlignmentDB");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(base->GetTypeName(), "Alignment");
    EXPECT_EQ(pilot->GetTypeName(), "Pilot Alignment");
    EXPECT_EQ(base->GetDBType(), 0);
    EXPECT_EQ(pilot->GetDBType(), 242);
    EXPECT_EQ(pilot->GetKind(), 1);
    EXPECT_EQ(pilot->GetMaxRecords(), 100);
    const int lengths[] = {10, 10, 19, 19};
    for (int type = 0; type < 4; ++type) {
        pilot->SetSystemType(type);
        EXPECT_EQ(pilot->GetRecordLength(), lengths[type]);
    }
    {
        CCapturedErrLog log;
        // One past the last accepted type: the call logs a single assertion and the length stays
        // at the 19 that type 3 gave.
        pilot->SetSystemType(4);
        EXPECT_EQ(log.Assertions(), 1);
        EXPECT_EQ(pilot->GetRecordLength(), 19);
    }

    CPilotAlignmentDB db;
    db.SetSystemType(2);
    char id[16];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(id, sizeof id, "A%03d", i);
        // Zero padding makes the identifiers ascend with i, so the index returned equals i whether
        // records are appended or kept sorted.
        ASSERT_EQ(db.AddRecord(Alignment(id, 0, 0)), i);
    }
    EXPECT_EQ(db.AddRecord(Alignment("ZZZ", 0, 0)), -3);
    // The numbers bound the search by record index: A050 sits at 50, so a search starting at 51
    // misses it and gives -1.
    EXPECT_EQ(db.FindIdent("A050", 0, db.GetRecordCount() - 1), 50);
    EXPECT_EQ(db.FindIdent("A050", 51, db.GetRecordCount() - 1), -1);
    EXPECT_EQ(db.FindIdent("B", 0, db.GetRecordCount() - 1), -1);
}

TEST(AlignmentDB, DistanceSearchesAreItsOwn)
{
    CPilotAlignmentDB db;
    db.SetSystemType(2);
    db.AddRecord(Alignment("GATE1", 1, 0));
    db.AddRecord(Alignment("GATE2", 2, 0));
    const CVkrDatabaseKey keyTemplate(3, -1, -1, -1, -1, 1);
    const auto prepared = [](CDoubleArray& distances, CKeyList& keys) {
        CVkrDatabaseKey none;
        none.SetNull();
        for (int i = 0; i < 3; ++i) {
            distances.Add(1e300);
            keys.Add(none);
        }
    };
    CDoubleArray distances;
    CKeyList keys;
    prepared(distances, keys);
    // The set's search (through the base slot) finds nothing here.
    static_cast<const CBaseDatabase&>(db).ListNearest(CLat(0.0), CLon(0.0), keyTemplate, distances, keys);
    EXPECT_TRUE(keys[0]->IsNull(0));
    EXPECT_EQ(distances[0], 1e300);
    // The arrays can be reused because the call before left them untouched. GATE1, one degree
    // away, comes first, and each key is the template with the record index in its second place.
    db.ListNearestAlignment(CLat(0.0), CLon(0.0), keyTemplate, distances, keys);
    EXPECT_EQ(*keys[0], CVkrDatabaseKey(3, 0, -1, -1, -1, 1));
    EXPECT_EQ(*keys[1], CVkrDatabaseKey(3, 1, -1, -1, -1, 1));

    CStringArray texts;
    keys.RemoveAll();
    static_cast<const CBaseDatabase&>(db).ListWithinDistance(CLat(0.0), CLon(0.0), keyTemplate, 1e7, texts,
                                                             keys);
    EXPECT_EQ(keys.GetSize(), 0);
    // Distances are in metres: one degree of latitude is about 111 km, so 150000 takes in GATE1
    // and leaves out GATE2 at about 221 km.
    db.ListAlignmentWithinDistance(CLat(0.0), CLon(0.0), keyTemplate, 150000.0, texts, keys);
    EXPECT_EQ(texts, (CStringArray{"Pilot Alignment GATE1"}));
}

TEST(AlignmentDB, FilesOfTypeOneHoldTenBytesARecord)
{
    CScopedTimeZone tz("UTC");
    CTempDir dir;
    for (int type : {1, 2}) {
        CUserPointFiles files;
        std::string error;
        ASSERT_TRUE(ParseUserPoints("system " + std::to_string(type) + R"(
            alignment GATE1 47.1 -122.1 ref1=SEA:47.4354:-122.3097:0xA1
            alignment GATE2 47.2 -122.2
        )",
                                    files, error))
            << error;
        std::vector<std::string> written;
        ASSERT_TRUE(WritePilotPointFiles(files, dir.Path(), type, error, &written)) << error;
        const Bytes b = ReadAllBytes(dir.File("ALNMNT.00" + std::to_string(type)));
        const std::size_t length = type == 1 ? 10 : 19;
        // A 32-byte header plus two records: 52 bytes for type 1, 70 for type 2.
        ASSERT_EQ(b.size(), 32 + 2 * length);
        // A 10-byte record ends at offset 10, where the four-byte link begins in the longer form,
        // so only type 2 is checked for it.
        if (type == 2) {
            // GATE1's link to slot 1 of the alignment reference file.
            EXPECT_EQ(Bytes(b.begin() + 32 + 10, b.begin() + 32 + 14), (Bytes{0x01, 0xF6, 0x00, 0x01}));
            CPilotAlgnRefDB refs;
            refs.SetSystemType(2);
            ASSERT_EQ(refs.LoadFileSerialize(dir.File("ALNREF.002")), 0);
            CPilotAlignmentDB back;
            back.SetSystemType(2);
            ASSERT_EQ(back.LoadFileSerialize(dir.File("ALNMNT.002")), 0);
            // Both databases must be loaded by now. After this the 16 reference bytes of the
            // record must equal those of the parsed point.
            ASSERT_TRUE(back.ResolveRefLinks(refs));
            const auto* gate1 = static_cast<const CAlignmentRec*>(back.GetRecordPtr(0));
            EXPECT_EQ(Bytes(gate1->GetRefImage1(), gate1->GetRefImage1() + 16),
                      Bytes(files.alignments->GetPointPtr(0)->GetRefImage1(),
                            files.alignments->GetPointPtr(0)->GetRefImage1() + 16));
        }
    }
}
