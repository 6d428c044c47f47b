/*
 * Tests the waypoint databases as sorted containers and as files. Records go in through AddRecord,
 * which returns an index or a negative code, and after a save and a load they are compared through
 * record pointers or raw file bytes. The system type is set before records are added or files
 * loaded, because it decides the record length. Pilot waypoint files of types 2 and 3 store only
 * links to reference images; the images travel in a separate reference file, and ResolveRefLinks
 * joins the two once both are loaded.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/CompanyWaypointDB.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/PilotWptRefDB.h"
#include "UserPointBuilder.h"
#include "foundation/DoubleArray.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

// The user waypoint databases: order, uniqueness and capacity of the adds,
// the file forms of every system type, the capacity field of company files,
// the reference images and the nearest list.
namespace {
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;

// Takes degrees. Many records here share the default position 0, 0, which is allowed: only the
// identifier has to be unique.
CWaypointRec Waypoint(const std::string& id, double latDeg = 0, double lonDeg = 0)
{
    CWaypointRec rec(CWaypointRec::kLongLength, nullptr);
    rec.SetIdent(id);
    rec.SetPosition(CDbLatLon(latDeg * kDeg), CDbLatLon(lonDeg * kDeg));
    return rec;
}

std::vector<std::string> Ids(const CBaseDatabase& db)
{
    CStringArray ids;
    db.GetIDList(ids);
    return ids;
}

// The cast checks nothing, so db must hold waypoint records and i must be below the record count.
// The reference is good only while that record stays in the database.
const CWaypointRec& At(const CBaseDatabase& db, int i)
{
    return *static_cast<const CWaypointRec*>(db.GetRecordPtr(i));
}

// Splits a link into reference file type and slot, both with the high byte first: 01 F5 00 02
// gives (501, 2). A link that was not set gives (0, 0).
std::pair<int, int> Link(const unsigned char* link)
{
    return {GetBE16(link), GetBE16(link + 2)};
}

class WaypointFiles : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
};
}  // namespace

TEST(WaypointDB, ConstructorValuesAndRecordLengths)
{
    struct Case {
        const char* className;
        const char* name;
        int type, kind, capacity;
        int lengths[4];
    } const cases[] = {
        {"CWaypointDB", "Waypoint", 0, 0, 200, {12, 12, 12, 12}},
        {"CPilotWaypointDB", "Pilot Waypoint", 241, 1, 200, {12, 12, 19, 19}},
        {"CCompanyWaypointDB", "Company Waypoint", 215, 2, 200, {12, 12, 12, 12}},
    };
    for (const Case& c : cases) {
        // Creating the databases by class name covers their runtime class registration as well.
        const auto db = CreateObjectAs<CWaypointDB>(c.className);
        ASSERT_NE(db, nullptr) << c.className;
        EXPECT_EQ(db->GetTypeName(), c.name);
        EXPECT_EQ(db->GetDBType(), c.type);
        EXPECT_EQ(db->GetKind(), c.kind);
        EXPECT_EQ(db->GetMaxRecords(), c.capacity);
        EXPECT_EQ(db->GetHeaderSize(), 16);
        for (int type = 0; type < 4; ++type) {
            // A new log for each system type, so that the assertions counted below belong to this
            // type alone.
            CCapturedErrLog log;
            db->SetSystemType(type);
            EXPECT_EQ(db->GetRecordLength(), c.lengths[type]) << c.className << " " << type;
            // The base database has no form for types 2 and 3.
            EXPECT_EQ(log.Assertions(), c.kind == 0 && type >= 2 ? 1 : 0);
        }
    }
    EXPECT_NE(CRuntimeClass::FromName("CWaypointRec"), nullptr);
}

TEST(WaypointDB, AddKeepsIdentifiersSortedAndUnique)
{
    CPilotWaypointDB db;
    db.SetSystemType(2);
    EXPECT_EQ(db.AddRecord(Waypoint("KAAA")), 0);
    EXPECT_EQ(db.AddRecord(Waypoint("KXYZ")), 1);
    // KABC belongs between KAAA and KXYZ, so it gets index 1 and KXYZ moves to 2. An index
    // returned by one add may be out of date after the next.
    EXPECT_EQ(db.AddRecord(Waypoint("KABC")), 1);
    // -2 reports an identifier already in use; the different position does not help.
    EXPECT_EQ(db.AddRecord(Waypoint("KAAA", 5, 5)), -2);
    EXPECT_EQ(db.GetRecordCount(), 3);
    EXPECT_EQ(db.AddRecord(Waypoint("0ABC")), 0);  // digits sort first
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"0ABC", "KAAA", "KABC", "KXYZ"}));
    EXPECT_EQ(At(db, 1).GetOwner(), &db);

    // Record 1 is KAAA. Its replacement sorts last and ends at index 3, not in the old place.
    ASSERT_TRUE(db.ReplaceRecord(1, Waypoint("ZULU")));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"0ABC", "KABC", "KXYZ", "ZULU"}));

    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(db.GetRecordCopyAt(3, copy));
    EXPECT_EQ(copy->GetID(), "ZULU");
    EXPECT_NE(dynamic_cast<CWaypointRec*>(copy.get()), nullptr);
    // Four records end at index 3, so index 4 gives no copy.
    EXPECT_FALSE(db.GetRecordCopyAt(4, copy));
    // Another family's record is not taken.
    EXPECT_EQ(db.AddRecord(CTestPointRec("TEST", 0, 0)), -1);
}

TEST(WaypointDB, CapacityLimits)
{
    CPilotWaypointDB pilot;
    pilot.SetSystemType(3);
    CCompanyWaypointDB company;
    company.SetSystemType(3);
    char id[16];
    for (int i = 0; i < 5000; ++i) {
        // Numbers padded with zeros sort in the order they are made, so each add returns i;
        // without the padding W10 would sort before W2.
        std::snprintf(id, sizeof id, "W%04d", i);
        if (i < 200) {
            ASSERT_EQ(pilot.AddRecord(Waypoint(id)), i);
        }
        ASSERT_EQ(company.AddRecord(Waypoint(id)), i);
    }
    // -3 reports a full database. ZZZZ is a new identifier, so a duplicate cannot be the cause.
    // The company database takes 5000 records although a new one gives 200 as its GetMaxRecords.
    EXPECT_EQ(pilot.AddRecord(Waypoint("ZZZZ")), -3);
    EXPECT_EQ(company.AddRecord(Waypoint("ZZZZ")), -3);
    EXPECT_EQ(pilot.GetRecordCount(), 200);
    EXPECT_EQ(company.GetRecordCount(), 5000);
}

TEST(WaypointDB, IdentifierMustBeFreeInTheSet)
{
    CTestSet set;
    set.Add(0x11)->AddRecord(CTestPointRec("ABC", 0, 0));  // a navigation VHF navaid
    set.Add(226)->AddRecord(CTestPointRec("KDEN", 0, 0));  // a pilot airport
    set.Add(215)->AddRecord(CTestPointRec("COMP", 0, 0));  // a company waypoint
    auto owned = std::make_unique<CPilotWaypointDB>();
    CPilotWaypointDB* pilot = owned.get();
    pilot->SetSystemType(2);
    pilot->SetDatabaseSet(&set);
    set.AddDatabase(std::move(owned));

    // ABC and KDEN are refused although they belong to members of other types. COMP is accepted,
    // and gets index 0 because the two refused adds left the database empty.
    EXPECT_EQ(pilot->AddRecord(Waypoint("ABC")), -2);
    EXPECT_EQ(pilot->AddRecord(Waypoint("KDEN")), -2);
    EXPECT_EQ(pilot->AddRecord(Waypoint("COMP")), 0);  // company points are another set's
    EXPECT_EQ(pilot->GetRecordCount(), 1);
}

TEST(WaypointDB, NearestListKeepsItsLength)
{
    CPilotWaypointDB db;
    db.SetSystemType(2);
    db.AddRecord(Waypoint("FAR", 3, 0));
    db.AddRecord(Waypoint("MID", 2, 0));
    db.AddRecord(Waypoint("NEAR", 1, 0));
    CDoubleArray distances;
    CKeyList keys;
    CVkrDatabaseKey none;
    none.SetNull();
    // The length of the lists says how many points are wanted. Each place starts with a null key
    // and a distance larger than any on Earth, so that real points go in front; with three
    // waypoints the last two places stay as they are.
    for (int i = 0; i < 5; ++i) {
        distances.Add(1e300);
        keys.Add(none);
    }
    // The member index 4 is taken over from this template but its kind 3 is not: the keys come
    // back with 1, the kind of the pilot database.
    db.ListNearest(CLat(0.0), CLon(0.0), CVkrDatabaseKey(4, -1, -1, -1, -1, 3), distances, keys);
    ASSERT_EQ(keys.GetSize(), 5);
    ASSERT_EQ(distances.GetSize(), 5);
    // Sorted by identifier FAR, MID, NEAR: nearest first.
    EXPECT_EQ(*keys[0], CVkrDatabaseKey(4, 2, -1, -1, -1, 1));
    EXPECT_EQ(*keys[1], CVkrDatabaseKey(4, 1, -1, -1, -1, 1));
    EXPECT_EQ(*keys[2], CVkrDatabaseKey(4, 0, -1, -1, -1, 1));
    EXPECT_TRUE(keys[3]->IsNull(0));
    // The WGS-84 meridian arc from 0 to 1 degree, 110574.389 m, for the
    // stored 46603 quanta of 180 / 2^23 degrees (0.9999919 degrees).
    EXPECT_NEAR(distances[0], 110573.49, 0.05);
    EXPECT_EQ(distances[4], 1e300);

    // Identifier and exact position.
    const CVkrDatabaseKey keyTemplate(4, -1, -1, -1, -1, 1);
    // Here the kind changes the other way: the template has 1 and the key found has 3.
    EXPECT_EQ(db.FindKey("MID", CDbLatLon(2 * kDeg), CDbLatLon(0.0), keyTemplate),
              CVkrDatabaseKey(4, 1, -1, -1, -1, 3));
    // A difference of 0.001 degrees is about 47 quanta, so the stored latitudes are not equal.
    EXPECT_TRUE(db.FindKey("MID", CDbLatLon(2.001 * kDeg), CDbLatLon(0.0), keyTemplate).IsNull(0));
    CStringArray texts;
    // ListMatchingKeys adds to the lists it is given, as CTestUserSet relies on, so the five
    // nearest entries have to go first.
    keys.RemoveAll();
    db.ListMatchingKeys("NEAR", keyTemplate, texts, keys);
    // The text is the type name, a blank and the identifier filled up to five characters, hence
    // the blank at the end.
    EXPECT_EQ(texts, (CStringArray{"Pilot Waypoint NEAR "}));
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(*keys[0], CVkrDatabaseKey(4, 2, -1, -1, -1, 1));
}

TEST(WaypointDB, StoreRefImagesRenumbersDensely)
{
    CPilotWaypointDB db;
    db.SetSystemType(2);
    CWaypointRec none = Waypoint("A");
    CWaypointRec one = Waypoint("B");
    one.SetReference("R1", CDbLatLon(1 * kDeg), CDbLatLon(1 * kDeg), 0, 0x21);
    CWaypointRec two = Waypoint("C");
    two.SetReferences("R2", CDbLatLon(2 * kDeg), CDbLatLon(2 * kDeg), "R3", CDbLatLon(3 * kDeg),
                      CDbLatLon(3 * kDeg), 0, 0, 0x21, 0xF1);
    for (const CWaypointRec* rec : {&none, &one, &two})
        ASSERT_GE(db.AddRecord(*rec), 0);

    CPilotWptRefDB refs;
    // SetReference and SetReferences number the slots from 1 within each record, so B and C both
    // claim slot 1 until now. StoreRefImages hands out slots across the database in record order:
    // B gets 1, C gets 2 and 3, and A, which has no reference, keeps (0, 0) and uses none.
    ASSERT_TRUE(db.StoreRefImages(refs));
    EXPECT_EQ(refs.GetRecordCount(), 3);
    EXPECT_EQ(Link(At(db, 0).GetRefLink1()), std::make_pair(0, 0));
    EXPECT_EQ(Link(At(db, 1).GetRefLink1()), std::make_pair(501, 1));
    EXPECT_EQ(Link(At(db, 2).GetRefLink1()), std::make_pair(501, 2));
    EXPECT_EQ(Link(At(db, 2).GetRefLink2()), std::make_pair(501, 3));
    EXPECT_EQ(Bytes(refs.GetImage(3), refs.GetImage(3) + 16),
              Bytes(At(db, 2).GetRefImage2(), At(db, 2).GetRefImage2() + 16));
}

TEST_F(WaypointFiles, EveryFormRoundTripsByteForByte)
{
    struct Case {
        bool pilot;
        int systemType;
        int recordLength;
    } const cases[] = {{true, 0, 12},  {true, 1, 12},  {true, 2, 19}, {true, 3, 19},
                       {false, 1, 12}, {false, 2, 12}, {false, 3, 12}};
    for (const Case& c : cases) {
        CUserPointFiles files;
        std::string error;
        ASSERT_TRUE(ParseUserPoints("system " + std::to_string(c.systemType) + R"(
            waypoint WPT01 47.5 -122.3 ref1=SEA:47.4354:-122.3097:0xA1:15.5 flag=7
            waypoint WPT02 47.6 -122.4 ref1=SEA:47.4354:-122.3097:0xA1 ref2=ABC:47:-121:0xF1:-3
            waypoint AB 10 20
            cwaypoint CWPT1 -33.9 151.2
            cwaypoint CWPT2 51.47 -0.46
        )",
                                    files, error))
            << error;
        // The cast gives both branches a common type; the pilot and company classes do not convert
        // to each other.
        CWaypointDB& db =
            c.pilot ? static_cast<CWaypointDB&>(*files.pilotWaypoints) : *files.companyWaypoints;
        std::vector<std::string> written;
        ASSERT_TRUE(c.pilot ? WritePilotPointFiles(files, dir.Path(), 1, error, &written)
                            : WriteCompanyPointFiles(files, dir.Path(), 1, error, &written))
            << error;
        const Bytes first = ReadAllBytes(written[0]);
        const std::size_t n = static_cast<std::size_t>(db.GetRecordCount());
        // The records start at offset 32. Three pilot waypoints of type 2 make 32 + 3 x 19 = 89
        // bytes, two company waypoints 32 + 2 x 12 = 56.
        ASSERT_EQ(first.size(), 32 + n * static_cast<std::size_t>(c.recordLength)) << c.systemType;
        EXPECT_EQ(GetBE16(&first[16]), n);
        EXPECT_EQ(GetBE16(&first[18]), c.recordLength);
        EXPECT_EQ(GetBE16(&first[26]), c.pilot ? 200 : n);  // a company file carries its count

        std::unique_ptr<CWaypointDB> back;
        if (c.pilot)
            back = std::make_unique<CPilotWaypointDB>();
        else
            back = std::make_unique<CCompanyWaypointDB>();
        back->SetSystemType(c.systemType);
        ASSERT_EQ(back->LoadFileSerialize(written[0]), 0) << c.systemType;
        // The capacity field does not limit a loaded company database: it holds 2 in this file,
        // yet the database reports 5000.
        EXPECT_EQ(back->GetMaxRecords(), c.pilot ? 200 : 5000);
        ASSERT_EQ(Ids(*back), Ids(db));
        for (int i = 0; i < back->GetRecordCount(); ++i) {
            EXPECT_EQ(At(*back, i).GetRecType(), c.recordLength);
            // The 12-byte form has no flag byte, so the flag 7 of WPT01 comes back as 0.
            EXPECT_EQ(At(*back, i).GetFlag(), c.recordLength == 19 ? At(db, i).GetFlag() : 0);
        }
        // Written again, the file is the same.
        back->SetFileName("AGAIN");
        // The bytes match under another file name, so the name is not part of the contents.
        ASSERT_EQ(back->SaveFile(dir.Path(), 1), 0);
        EXPECT_EQ(ReadAllBytes(dir.File("AGAIN.001")), first) << c.systemType;

        // Pilot files of types 2 and 3: the images come back through the
        // reference file.
        if (c.pilot && c.systemType >= 2) {
            CPilotWptRefDB refs;
            refs.SetSystemType(c.systemType);
            ASSERT_EQ(refs.LoadFileSerialize(dir.File("WPTREF.001")), 0);
            // A count of 0 is normal after loading a reference file: the images are reached by
            // slot and are not counted.
            EXPECT_EQ(refs.GetRecordCount(), 0);
            // Until this call the records read back have links but no images. The slot in each
            // link picks the image, which must then equal the one in the database that was
            // written.
            ASSERT_TRUE(static_cast<CPilotWaypointDB&>(*back).ResolveRefLinks(refs));
            for (int i = 0; i < back->GetRecordCount(); ++i) {
                EXPECT_EQ(Bytes(At(*back, i).GetRefImage1(), At(*back, i).GetRefImage1() + 16),
                          Bytes(At(db, i).GetRefImage1(), At(db, i).GetRefImage1() + 16));
                EXPECT_EQ(Bytes(At(*back, i).GetRefImage2(), At(*back, i).GetRefImage2() + 16),
                          Bytes(At(db, i).GetRefImage2(), At(db, i).GetRefImage2() + 16));
            }
        }
    }
}

TEST_F(WaypointFiles, CompanyFileCarriesItsCountAsCapacity)
{
    CCompanyWaypointDB db;
    db.SetSystemType(2);
    db.SetFileName("WPT");
    char id[16];
    for (int i = 0; i < 37; ++i) {
        std::snprintf(id, sizeof id, "C%03d", i);
        ASSERT_GE(db.AddRecord(Waypoint(id)), 0);
    }
    // The count replaces the capacity only in the file; in memory the value stays 200.
    EXPECT_EQ(db.GetMaxRecords(), 200);
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    // The vector is a temporary that lives until the end of the whole expression, so GetBE16 still
    // reads valid memory.
    EXPECT_EQ(GetBE16(&ReadAllBytes(dir.File("WPT.001"))[26]), 37);

    CCompanyWaypointDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFileSerialize(dir.File("WPT.001")), 0);
    EXPECT_EQ(back.GetRecordCount(), 37);
    EXPECT_EQ(back.GetMaxRecords(), 5000);
    // After the load the offset stands just behind the last record: 32 + 444 = 476.
    EXPECT_EQ(back.GetDataOffset(), 16 + 16 + 37 * 12);
}

TEST_F(WaypointFiles, PilotFileWithMoreWaypointsThanTheDatabaseTakesFails)
{
    // More than 200 waypoints could need more images than the reference
    // file holds: such a file is refused, whatever its checksums say.
    CPilotWaypointDB db;
    db.SetSystemType(2);
    db.SetFileName("WPT");
    char id[16];
    for (int i = 0; i < 200; ++i) {
        std::snprintf(id, sizeof id, "P%03d", i);
        ASSERT_GE(db.AddRecord(Waypoint(id)), 0);
    }
    ASSERT_EQ(db.SaveFile(dir.Path(), 1), 0);
    Bytes b = ReadAllBytes(dir.File("WPT.001"));
    // One record of type 2 is 19 bytes. It is copied out first because insert must not take its
    // range from the vector that it is growing.
    const Bytes extra(b.end() - 19, b.end());
    b.insert(b.end(), extra.begin(), extra.end());
    // The count becomes 201, one more than the database takes. With two references each, 200
    // waypoints need 400 images, exactly the slots of a reference file with 401 records, whose
    // record 0 heads the free chain.
    PutBE16(201, &b[16]);
    WriteAllBytes(dir.File("WPT.001"), b);
    {
        CFile file;
        ASSERT_TRUE(file.Open(dir.File("WPT.001"), CFile::modeReadWrite));
        // New checksums make sure that a mismatch there is not what fails the load. The file is
        // closed before it is opened again for reading.
        db.WriteChecksums(file);
        file.Close();
    }
    CPilotWaypointDB back;
    back.SetSystemType(2);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("WPT.001")), CBaseDatabase::loadFailed);
    EXPECT_EQ(back.GetRecordCount(), 0);
}

TEST_F(WaypointFiles, EveryPointFileReadsAndWritesTheSameBytes)
{
    // The point files of both sets in each system type, read (the pilot
    // images joined through the reference files) and written again: byte
    // for byte the same files, reference files included.
    for (int type = 0; type < 4; ++type) {
        CUserPointFiles files;
        std::string error;
        ASSERT_TRUE(ParseUserPoints("system " + std::to_string(type) + R"(
            waypoint WPT01 47.5 -122.3 ref1=SEA:47.4354:-122.3097:0xA1:15.5 flag=7
            waypoint WPT02 47.6 -122.4 ref1=SEA:47.4354:-122.3097:0xA1 ref2=ABC:47:-121:0xF1:-3
            airport KABC 47.0 -122.0 elev=430 var=15.5 ref1=SEA:47.4354:-122.3097:0xA1 flag=1
            airport KDEF 46.0 -121.0 elev=-100 var=-2
            alignment GATE1 47.1 -122.1 ref1=SEA:47.4354:-122.3097:0xA1 ref2=WPT01:47.5:-122.3:0xF1
            cwaypoint CWPT1 -33.9 151.2
            cairport EGLL 51.4706 -0.4619 elev=83 var=-0.9
        )",
                                    files, error))
            << error;
        std::vector<std::string> first;
        // The number becomes the file extension. 1 and 2 keep the WPT files of both sets apart in
        // one folder; 3 and 4 below keep the second writing from replacing files that are still to
        // be compared.
        ASSERT_TRUE(WritePilotPointFiles(files, dir.Path(), 1, error, &first)) << error;
        if (type > 0) {
            ASSERT_TRUE(WriteCompanyPointFiles(files, dir.Path(), 2, error, &first)) << error;
        }

        CUserPointFiles back;
        back.SetSystemType(type);
        std::vector<CBaseDatabase*> members = back.PilotMembers();
        if (type < 2)
            members.resize(3);  // no reference files
        if (type > 0)
            for (CBaseDatabase* db : back.CompanyMembers())
                members.push_back(db);
        // Files and databases are matched by position, so both lists need the same length and
        // order: pilot members first, then company members, as the paths were collected in first.
        ASSERT_EQ(members.size(), first.size());
        // PilotMembers lists the points, then the reference files, as the writer does.
        for (std::size_t i = 0; i < members.size(); ++i)
            ASSERT_EQ(members[i]->LoadFileSerialize(first[i]), 0) << first[i];
        // The loaded records hold only links so far. Without this step there would be no images
        // for the reference files written below.
        if (type >= 2) {
            back.pilotWaypoints->ResolveRefLinks(*back.waypointRefs);
            back.pilotAirports->ResolveRefLinks(*back.airportRefs);
            back.alignments->ResolveRefLinks(*back.alignmentRefs);
        }
        std::vector<std::string> again;
        ASSERT_TRUE(WritePilotPointFiles(back, dir.Path(), 3, error, &again)) << error;
        if (type > 0) {
            ASSERT_TRUE(WriteCompanyPointFiles(back, dir.Path(), 4, error, &again)) << error;
        }
        // Checked with an ASSERT because the loop indexes again by the length of first.
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(ReadAllBytes(again[i]), ReadAllBytes(first[i])) << first[i] << " type " << type;
    }
}
