/*
 * Exercises the airport databases on their own, inside a set and through files. The tests build
 * records from values in degrees, add them to a pilot, company or plain database, and check the
 * indexes, keys and error codes that come back. The file tests save into a temporary folder, look
 * at single header bytes, then load into a second database and compare it with the first. The
 * system type is set before records are added or loaded, since the record length follows from it.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/CompanyAirportDB.h"
#include "DATABASE/POINTS/PilotAirportDB.h"
#include "foundation/DoubleArray.h"
#include "foundation/Geodesy.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

namespace {
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;

// "KDEN 39.8617 -104.6731 5434 8.1": identifier, latitude, longitude (degrees), elevation (ft), variation
// (degrees).
struct AirportText {
    const char* id;
    double lat, lon;
    int elevation;
    double var;
};

CAirportRec MakeAirport(const AirportText& a)
{
    // Starts without an owner; adding the record to a database makes that database the owner.
    CAirportRec rec(CAirportRec::kShortLength, nullptr);
    rec.SetIdent(a.id);
    // Positions are held in radians, so 39.8617 degrees goes in as about 0.6957.
    rec.SetPosition(CDbLatLon(a.lat * kDeg), CDbLatLon(a.lon * kDeg));
    rec.SetElevation(a.elevation);
    rec.SetMagVar(static_cast<float>(a.var * kDeg));
    return rec;
}

const AirportText kAirports[] = {
    {"KDEN", 39.8617, -104.6731, 5434, 8.1},
    {"KSEA", 47.4490, -122.3093, 433, 15.6},
    {"EGLL", 51.4706, -0.4619, 83, -0.9},
    {"YSSY", -33.9461, 151.1772, 21, 12.6},
};

std::vector<std::string> Ids(const CAirportDB& db)
{
    CStringArray ids;
    db.GetIDList(ids);
    return ids;
}

const CAirportRec& At(const CAirportDB& db, int i)
{
    // The cast is unchecked and the pointer is dereferenced at once, so i must be a valid index.
    // The result refers to the database's own record, not to a copy.
    return *static_cast<const CAirportRec*>(db.GetRecordPtr(i));
}

// Compares field by field because the links and the flag survive only in the 22-byte form; links
// must be false when one side went through a 13-byte file.
void ExpectSameAirport(const CAirportRec& a, const CAirportRec& b, bool links)
{
    EXPECT_EQ(a.GetID(), b.GetID());
    CDbLatLon la, lb;
    a.GetDbLat(la);
    b.GetDbLat(lb);
    EXPECT_EQ(la, lb);
    a.GetDbLon(la);
    b.GetDbLon(lb);
    EXPECT_EQ(la, lb);
    std::int32_t ea = 0, eb = 0;
    a.GetElevation(ea);
    b.GetElevation(eb);
    EXPECT_EQ(ea, eb);
    // The variation is kept to the file's 10 bits: compare the packed fields.
    unsigned char pa[16], pb[16];
    // Bytes 10 to 12 hold variation and elevation together, so a difference in either shows up
    // here.
    a.PackRecord(pa);
    b.PackRecord(pb);
    EXPECT_EQ(Bytes(pa + 10, pa + 13), Bytes(pb + 10, pb + 13));
    if (links) {
        EXPECT_EQ(std::memcmp(a.GetRefLink1(), b.GetRefLink1(), 4), 0);
        EXPECT_EQ(std::memcmp(a.GetRefLink2(), b.GetRefLink2(), 4), 0);
        EXPECT_EQ(a.GetFlag(), b.GetFlag());
    }
}
}  // namespace

TEST(AirportDB, ConstructorValues)
{
    const CAirportDB base;
    const CPilotAirportDB pilot;
    const CCompanyAirportDB company;
    EXPECT_EQ(base.GetTypeName(), "Airport");
    EXPECT_EQ(pilot.GetTypeName(), "Pilot Airport");
    EXPECT_EQ(company.GetTypeName(), "Company Airport");
    EXPECT_EQ(base.GetDBType(), 0);
    EXPECT_EQ(pilot.GetDBType(), 226);
    EXPECT_EQ(company.GetDBType(), 178);
    EXPECT_EQ(base.GetKind(), 0);
    EXPECT_EQ(pilot.GetKind(), 1);
    EXPECT_EQ(company.GetKind(), 2);
    // The casts give the three pointers one type; without them the type of the list could not be
    // deduced.
    for (const CAirportDB* db :
         {&base, static_cast<const CAirportDB*>(&pilot), static_cast<const CAirportDB*>(&company)}) {
        EXPECT_EQ(db->GetMaxRecords(), 100);
        EXPECT_EQ(db->GetHeaderSize(), 16);
    }
    for (const char* name : {"CAirportRec", "CAirportDB", "CPilotAirportDB", "CCompanyAirportDB"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;

    CPilotAirportDB sized;
    // Indexed by system type: pilot records grow from 13 to 22 bytes at type 2, where links and
    // flag are added, while a company record still has 13 in type 3.
    const int lengths[] = {13, 13, 22, 22};
    for (int type = 0; type < 4; ++type) {
        sized.SetSystemType(type);
        EXPECT_EQ(sized.GetRecordLength(), lengths[type]);
    }
    CCompanyAirportDB companyTyped;
    companyTyped.SetSystemType(3);
    EXPECT_EQ(companyTyped.GetRecordLength(), 13);
}

TEST(AirportDB, AddKeepsIdentifiersSortedAndUnique)
{
    CPilotAirportDB db;
    db.SetSystemType(2);
    // AddRecord returns the index where the record landed, or a negative code. KABC sorts between
    // KAAA and KXYZ, so it gets 1 and pushes KXYZ to 2; the second KAAA gets -2 although its
    // position differs.
    EXPECT_EQ(db.AddRecord(MakeAirport({"KAAA", 1, 1, 0, 0})), 0);
    EXPECT_EQ(db.AddRecord(MakeAirport({"KXYZ", 2, 2, 0, 0})), 1);
    EXPECT_EQ(db.AddRecord(MakeAirport({"KABC", 3, 3, 0, 0})), 1);
    EXPECT_EQ(db.AddRecord(MakeAirport({"KAAA", 4, 4, 0, 0})), -2);
    EXPECT_EQ(db.AddRecord(MakeAirport({"0ABC", 4, 4, 0, 0})), 0);  // digits sort first
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"0ABC", "KAAA", "KABC", "KXYZ"}));
    EXPECT_EQ(At(db, 0).GetOwner(), &db);

    // Replacing moves a record to where its new identifier sorts.
    ASSERT_TRUE(db.ReplaceRecord(1, MakeAirport({"ZULU", 1, 1, 0, 0})));
    // KAAA at index 1 is gone, KABC and KXYZ have each moved down by one, and ZULU has landed at
    // 3.
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"0ABC", "KABC", "KXYZ", "ZULU"}));
    // A replacement that cannot be added leaves the old record in place.
    EXPECT_FALSE(db.ReplaceRecord(0, MakeAirport({"KXYZ", 9, 9, 0, 0})));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"0ABC", "KABC", "KXYZ", "ZULU"}));
    CDbLatLon lat;
    // 4 degrees is the latitude 0ABC was added with. The replacement was refused because KXYZ is
    // already held at index 2.
    At(db, 0).GetDbLat(lat);
    EXPECT_EQ(lat, CDbLatLon(4 * kDeg));

    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(db.GetRecordCopy(2, copy));
    EXPECT_EQ(copy->GetID(), "KXYZ");
    EXPECT_NE(dynamic_cast<CAirportRec*>(copy.get()), nullptr);
    // Four records end at index 3, so 4 is the first index with nothing to copy.
    EXPECT_FALSE(db.GetRecordCopy(4, copy));

    std::unique_ptr<CAirportRec> fresh;
    db.CreateRecord(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetOwner(), &db);
    // 22 because this is a pilot database of system type 2.
    EXPECT_EQ(fresh->GetRecType(), 22);
}

// The zero-padded numbers sort in the order they are made, so each add goes to the end and returns
// i. Both databases report a limit of 100 at first, but only the pilot one stops there; the
// company one takes 5000.
TEST(AirportDB, CapacityLimits)
{
    CPilotAirportDB pilot;
    pilot.SetSystemType(3);
    CCompanyAirportDB company;
    company.SetSystemType(3);
    char id[16];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(id, sizeof id, "A%04d", i);
        if (i < 100) {
            ASSERT_EQ(pilot.AddRecord(MakeAirport({id, 0, 0, 0, 0})), i);
        }
        ASSERT_EQ(company.AddRecord(MakeAirport({id, 0, 0, 0, 0})), i);
    }
    // ZZZZ is a new identifier, so -3 means a full database and not a duplicate, which would give
    // -2.
    EXPECT_EQ(pilot.AddRecord(MakeAirport({"ZZZZ", 0, 0, 0, 0})), -3);
    EXPECT_EQ(company.AddRecord(MakeAirport({"ZZZZ", 0, 0, 0, 0})), -3);
    EXPECT_EQ(pilot.GetRecordCount(), 100);
    EXPECT_EQ(company.GetRecordCount(), 5000);
}

// An identifier counts as taken when another member of the set holds it, even for a different kind
// of point.
TEST(AirportDB, IdentifierMustBeFreeInTheSet)
{
    CTestSet set;
    set.Add(0x11)->AddRecord(CTestPointRec("DEN", 0, 0));  // a navigation VHF navaid
    auto owned = std::make_unique<CPilotAirportDB>();
    // Kept because ownership moves into the set below while the test goes on using the database.
    CPilotAirportDB* pilot = owned.get();
    pilot->SetSystemType(2);
    pilot->SetDatabaseSet(&set);
    set.AddDatabase(std::move(owned));
    set.Add(241)->AddRecord(CTestPointRec("WPT1", 0, 0));  // a pilot waypoint

    EXPECT_EQ(pilot->AddRecord(MakeAirport({"DEN", 0, 0, 0, 0})), -2);
    EXPECT_EQ(pilot->AddRecord(MakeAirport({"WPT1", 0, 0, 0, 0})), -2);
    // Identifiers are compared whole: KDEN is free although DEN is taken.
    EXPECT_EQ(pilot->AddRecord(MakeAirport({"KDEN", 0, 0, 0, 0})), 0);
    EXPECT_EQ(pilot->GetRecordCount(), 1);
}

TEST(AirportDB, SearchesByIdentifierAndPosition)
{
    // Navigation airports can share an identifier.
    CAirportDB db;
    db.SetSystemType(0);
    db.SetMaxRecords(1000);
    const AirportText recs[] = {
        {"AAA", 10, 10, 0, 0}, {"ABC", 1, 1, 0, 0}, {"ABC", 2, 2, 0, 0},
        {"ABC", 3, 3, 0, 0},   {"ABD", 4, 4, 0, 0}, {"ZZZ", 5, 5, 0, 0},
    };
    for (const AirportText& a : recs)
        db.AddRecord(MakeAirport(a));

    const CVkrDatabaseKey keyTemplate(7, -1, -1, -1, -1, 1);
    // AAA sorts to index 0 and the three ABC records to 1, 2 and 3, so the one at 3 degrees is
    // index 3. The 7 comes from the template, while the last value changes from 1 to 3.
    const CVkrDatabaseKey found = db.FindKey("ABC", CDbLatLon(3 * kDeg), CDbLatLon(3 * kDeg), keyTemplate);
    EXPECT_EQ(found, CVkrDatabaseKey(7, 3, -1, -1, -1, 3));
    // Both coordinates must match in the same record: latitude 3 and longitude 2 each occur, but
    // not together.
    EXPECT_TRUE(db.FindKey("ABC", CDbLatLon(3 * kDeg), CDbLatLon(2 * kDeg), keyTemplate).IsNull(0));
    EXPECT_TRUE(db.FindKey("ABE", CDbLatLon(3 * kDeg), CDbLatLon(3 * kDeg), keyTemplate).IsNull(0));

    CStringArray texts;
    CKeyList keys;
    db.ListMatchingKeys("ABC", keyTemplate, texts, keys);
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(texts, (CStringArray(3, "Airport ABC         ")));
    // The listed keys end in 0, unlike the 3 that FindKey puts there.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*keys.GetAt(i), CVkrDatabaseKey(7, i + 1, -1, -1, -1, 0));
    // The search is not by prefix: AB adds nothing, and the three keys from the call before stay
    // in the list.
    db.ListMatchingKeys("AB", keyTemplate, texts, keys);
    EXPECT_EQ(keys.GetSize(), 3);

    // Within distance: the limit itself is inside.
    double course = 0, limit = 0;
    // The limit is the distance to the ABC at 2 degrees, worked out from the same origin, so that
    // record sits on the limit. The ABC at 1 degree is nearer, which makes two; the others are
    // farther away.
    GetCourseDistanceLatLon(CLat(0.0), CLon(0.0), At(db, 2).GetLat(), At(db, 2).GetLon(), course, limit);
    texts.clear();
    keys.RemoveAll();
    db.ListWithinDistance(CLat(0.0), CLon(0.0), keyTemplate, limit, texts, keys);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(keys.GetAt(1)->m_nPart[1], 2);
    EXPECT_EQ(texts[1], "Airport ABC         ");

    // Nearest three of six, nearest first; the lists keep their length.
    CDoubleArray distances;
    keys.RemoveAll();
    CVkrDatabaseKey none;
    none.SetNull();
    // The length of the lists says how many airports are wanted. 1e300 is larger than any real
    // distance, so a real airport always displaces a filler.
    for (int i = 0; i < 3; ++i) {
        distances.Add(1e300);
        keys.Add(none);
    }
    db.ListNearest(CLat(0.0), CLon(0.0), keyTemplate, distances, keys);
    ASSERT_EQ(keys.GetSize(), 3);
    ASSERT_EQ(distances.GetSize(), 3);
    // The airports at 1, 2 and 3 degrees win, which are indexes 1 to 3; AAA at index 0 lies at 10
    // degrees.
    EXPECT_EQ(keys.GetAt(0)->m_nPart[1], 1);
    EXPECT_EQ(keys.GetAt(2)->m_nPart[1], 3);
    EXPECT_EQ(keys.GetAt(0)->m_nKind, 0);
    EXPECT_LT(distances[0], distances[1]);

    CAirportDB empty;
    // With no records the search has to give a null key.
    EXPECT_TRUE(empty.FindKey("ABC", CDbLatLon(), CDbLatLon(), keyTemplate).IsNull(0));
}

class AirportFiles : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
};

TEST_F(AirportFiles, RoundTripInEverySystemType)
{
    struct Case {
        bool pilot;
        int systemType;
        int recordLength;
    };
    const Case cases[] = {{true, 0, 13},  {true, 1, 13},  {true, 2, 22}, {true, 3, 22},
                          {false, 1, 13}, {false, 2, 13}, {false, 3, 13}};
    for (const Case& c : cases) {
        std::unique_ptr<CAirportDB> db;
        if (c.pilot)
            db = std::make_unique<CPilotAirportDB>();
        else
            db = std::make_unique<CCompanyAirportDB>();
        db->SetSystemType(c.systemType);
        db->SetFileName("AIRPORT");
        for (const AirportText& a : kAirports) {
            CAirportRec rec = MakeAirport(a);
            // Set in every case, although only 22-byte records carry these to the file; the
            // 13-byte cases check that the link comes back as zero.
            rec.SetRefLink1(503, 7);
            rec.SetFlag(9);
            ASSERT_GE(db->AddRecord(rec), 0);
        }
        // The number becomes the extension, so system type 0 is saved as AIRPORT.001.
        ASSERT_EQ(db->SaveFile(dir.Path(), c.systemType + 1), 0);
        const std::string path = dir.File(CBaseDatabase::MemberFileName("AIRPORT", c.systemType + 1));
        const Bytes b = ReadAllBytes(path);
        const std::size_t n = std::size(kAirports);
        // Two 16-byte headers and then the records: 32 + 4 * 13 = 84 bytes, or 32 + 4 * 22 = 120.
        ASSERT_EQ(b.size(), 32 + n * static_cast<std::size_t>(c.recordLength)) << c.systemType;
        // The second header starts at byte 16, with the record count, the record length at 18 and
        // the capacity at 26, high byte first.
        EXPECT_EQ(GetBE16(&b[16]), n);
        EXPECT_EQ(GetBE16(&b[18]), c.recordLength);
        EXPECT_EQ(GetBE16(&b[26]), c.pilot ? 100 : n);  // a company file carries its count

        std::unique_ptr<CAirportDB> back;
        if (c.pilot)
            back = std::make_unique<CPilotAirportDB>();
        else
            back = std::make_unique<CCompanyAirportDB>();
        back->SetSystemType(c.systemType);
        ASSERT_EQ(back->LoadFileSerialize(path), 0) << c.systemType;
        ASSERT_EQ(back->GetRecordCount(), static_cast<int>(n));
        // A company file says 4 in its capacity field, yet the loaded database reports the usual
        // 100.
        EXPECT_EQ(back->GetMaxRecords(), 100);
        const bool links = c.recordLength == 22;
        for (int i = 0; i < static_cast<int>(n); ++i) {
            ExpectSameAirport(At(*back, i), At(*db, i), links);
            EXPECT_EQ(At(*back, i).GetOwner(), back.get());
            EXPECT_EQ(At(*back, i).GetRecType(), c.recordLength);
            if (!links) {
                EXPECT_EQ(GetBE16(At(*back, i).GetRefLink1()), 0);
            }
        }
        // Loaded records live in one block; edits still work on them.
        EXPECT_TRUE(back->DeleteRecord(0));
        EXPECT_GE(back->AddRecord(MakeAirport({"NEW1", 1, 1, 0, 0})), 0);
    }
}

// The capacity in a company file is its record count, 12 here. Kept as the limit after loading, it
// would refuse the very next record; instead the database reports 100 and takes records up to 150.
TEST_F(AirportFiles, CompanyCapacityFieldAfterLoad)
{
    CCompanyAirportDB db;
    db.SetSystemType(2);
    db.SetFileName("AIRPORT");
    char id[16];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(id, sizeof id, "C%03d", i);
        db.AddRecord(MakeAirport({id, 0, 0, 0, 0}));
    }
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    EXPECT_EQ(GetBE16(&ReadAllBytes(dir.File("AIRPORT.001"))[26]), 12);

    CCompanyAirportDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFileSerialize(dir.File("AIRPORT.001")), 0);
    EXPECT_EQ(back.GetMaxRecords(), 100);
    // 188, the end of the twelve records that were read.
    EXPECT_EQ(back.GetDataOffset(), 16 + 16 + 12 * 13);
    for (int i = 12; i < 150; ++i) {
        std::snprintf(id, sizeof id, "C%03d", i);
        ASSERT_GE(back.AddRecord(MakeAirport({id, 0, 0, 0, 0})), 0);
    }
}

TEST_F(AirportFiles, DamagedFilesLoadEmpty)
{
    CPilotAirportDB db;
    db.SetSystemType(2);
    db.SetFileName("AIRPORT");
    for (const AirportText& a : kAirports)
        db.AddRecord(MakeAirport(a));
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    const Bytes good = ReadAllBytes(dir.File("AIRPORT.001"));

    struct Case {
        const char* what;
        Bytes bytes;
        int status;
    };
    Bytes flipped = good;
    // Byte 40 is the ninth byte of the first record, which starts at 32. Counts and lengths still
    // fit the file, so the change shows only in the byte sum.
    flipped[40] ^= 0x10;
    Bytes lying = good;
    PutBE16(60000, &lying[16]);  // more records than the file holds
    // 60000 records of 22 bytes would need 1,320,000 bytes, and the file has 120. Missing bytes
    // give status 3, changed ones 5.
    const Case cases[] = {
        {"flipped record byte", flipped, 5},
        {"count beyond the file", lying, 3},
        {"cut inside the records", Bytes(good.begin(), good.end() - 5), 3},
        {"cut inside the headers", Bytes(good.begin(), good.begin() + 20), 3},
    };
    // A failed load must leave no records at all, not even those that lie before the damage.
    for (const Case& c : cases) {
        WriteAllBytes(dir.File("BAD.001"), c.bytes);
        CPilotAirportDB back;
        back.SetSystemType(2);
        EXPECT_EQ(back.LoadFileSerialize(dir.File("BAD.001")), c.status) << c.what;
        EXPECT_EQ(back.GetRecordCount(), 0) << c.what;
    }
}

TEST(AirportDB, DisplayRows)
{
    CPilotAirportDB db;
    db.SetSystemType(2);
    db.AddRecord(MakeAirport(kAirports[0]));
    CRouteElList list;
    const CVkrDatabaseKey key(3, 0, -1, -1, -1, 1);
    db.GetDisplayList(list, key);
    ASSERT_EQ(list.GetSize(), 1);
    const CRouteElListRec& row = *list.GetAt(0);
    EXPECT_EQ(row.GetLevel(), 0);
    EXPECT_EQ(row.GetIdent(), "KDEN");
    EXPECT_TRUE(row.HasPosition());
    EXPECT_DOUBLE_EQ(row.GetLat().GetRadians(), At(db, 0).GetLat().GetRadians());
    EXPECT_EQ(row.GetInfoText(), At(db, 0).GetInfo(key));
    // Index 1 is past the only record, and -1 names none; both throw instead of giving an empty
    // row.
    EXPECT_THROW(db.GetDisplayList(list, CVkrDatabaseKey(3, 1, -1, -1, -1, 1)), CInvalidArgException);
    EXPECT_THROW(db.GetRouteDisplayRec(*list.GetAt(0), CVkrDatabaseKey(3, -1, -1, -1, -1, 1)),
                 CInvalidArgException);
}

namespace {
// An airport database of the navigation kind that reports progress and
// honours the cancel flag, as the navigation set's airport files do.
class CNavKindAirportDB : public CAirportDB {
public:
    CNavKindAirportDB() { m_nKind = kindNavigation; }
    void SerializeRecords(CArchive& ar, FileProgressFn progress, TotalProgressFn, StatusStrFn,
                          int* cancel) override
    {
        if (ar.IsStoring())
            StoreRecords(ar);
        else
            LoadRecords(ar, progress, cancel);
    }
};

// AirportProgress receives nothing but the percentage, so its list of calls and the cancel flag
// live at file level and have to be reset between loads.
std::vector<int> s_airportProgress;
int s_airportCancel = 0;
void AirportProgress(int percent)
{
    s_airportProgress.push_back(percent);
    // Raised in each load that reaches 40 percent, but it matters only to a load that was given
    // the address of the flag.
    if (percent == 40)
        s_airportCancel = 1;
}
}  // namespace

TEST_F(AirportFiles, NavigationKindKeepsItsFileHeaderAndReportsProgress)
{
    CNavKindAirportDB db;
    db.SetSystemType(0);
    db.SetHeaderSize(8);  // navigation files of groups 0-2
    db.SetMaxRecords(1000);
    db.SetFileName("AIR.001");
    char id[16];
    for (int i = 0; i < 200; ++i) {
        std::snprintf(id, sizeof id, "A%03d", i);
        db.AddRecord(MakeAirport({id, i * 0.1, -i * 0.1, i, 0}));
    }
    // With the number 0 the file name is used as it stands, extension included.
    ASSERT_EQ(db.SaveFile(dir.Path(), 0), 0);
    const Bytes b = ReadAllBytes(dir.File("AIR.001"));
    ASSERT_EQ(b.size(), 8 + 16 + 200 * 13u);
    EXPECT_EQ(GetBE32(&b[12]), 16 + 200 * 13u);  // file length right after the 8-byte header

    CNavKindAirportDB back;
    back.SetSystemType(0);
    s_airportProgress.clear();
    ASSERT_EQ(back.LoadFile(dir.File("AIR.001"), AirportProgress, nullptr, nullptr, nullptr), 0);
    // Reports come every 80 records: 80 of 200 is 40 percent and 160 is 80 percent.
    EXPECT_EQ(s_airportProgress, (std::vector<int>{0, 40, 80, 100}));
    ASSERT_EQ(back.GetRecordCount(), 200);
    ExpectSameAirport(At(back, 199), At(db, 199), false);
    // Nothing set the header size of this database; it comes from the load.
    EXPECT_EQ(back.GetHeaderSize(), 8);

    // A cancel at record 80 leaves the database empty; 100 is still reported.
    s_airportProgress.clear();
    // The first load left the flag at 1, which would otherwise still be raised when the second one
    // starts.
    s_airportCancel = 0;
    back.LoadFile(dir.File("AIR.001"), AirportProgress, nullptr, nullptr, &s_airportCancel);
    EXPECT_EQ(s_airportProgress, (std::vector<int>{0, 40, 100}));
    EXPECT_EQ(back.GetRecordCount(), 0);
}

TEST_F(AirportFiles, EmptyDatabaseRoundTrip)
{
    CPilotAirportDB db;
    db.SetSystemType(3);
    db.SetFileName("AIRPORT");
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    // No records, so just the two 16-byte headers.
    EXPECT_EQ(ReadAllBytes(dir.File("AIRPORT.001")).size(), 32u);
    CPilotAirportDB back;
    back.SetSystemType(3);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("AIRPORT.001")), 0);
    EXPECT_EQ(back.GetRecordCount(), 0);
}
