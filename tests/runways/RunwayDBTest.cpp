/*
 * Exercises the runway database both in memory and through its file format. One fixture places it
 * in a database set beside an airport database and checks record keys, running numbers and lookups
 * from airport to runway list. The other saves databases into a temporary directory, loads them
 * back, and compares contents, memory sharing, progress reports and the status of damaged files.
 * Text descriptions become runway lists through two shared helpers, so a list's position in the
 * description is also its expected record index. The lookup tests repeat their checks after each
 * change of state, since a freshly loaded, a partly used and a modified database must answer
 * alike.
 */
#include <gtest/gtest.h>
#include <utility>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MemFile.h"
#include "support/TestEnv.h"

namespace {
// Radians per degree: the latitudes and longitudes below are written in degrees and multiplied by
// this before they reach CDbLatLon.
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;
constexpr std::uint16_t kAirportType = 0x12;
constexpr std::uint16_t kRunwayType = 0x1F;

// One airport's runway list: "airport index: designators".
struct ListText {
    std::uint16_t airport;
    std::vector<const char*> runways;
    // Comes last so that most descriptions can leave it out; tests with airports of several types
    // give it as a third value.
    std::uint8_t type = kAirportType;
};

// Derives each field from the airport number and the runway's position n, so that runways differ
// and a mix-up shows in a comparison. The second runway (n = 1) of airport 5 gets latitude 45,
// longitude -101, elevation word 1600, no heading present, heading word 1000 and length 8001.
CRunwayPDR MakeList(const ListText& t)
{
    CRunwayPDR list;
    list.SetAirport(t.type, t.airport);
    int n = 0;
    for (const char* d : t.runways) {
        CRunwayDescriptor rwy;
        rwy.SetDesignator(d);
        rwy.SetLatitude(CDbLatLon((40 + t.airport) * kDeg));
        rwy.SetLongitude(CDbLatLon((-100 - n) * kDeg));
        rwy.SetElevationWord(static_cast<std::uint16_t>(1500 + 100 * n));
        // Alternates so that both states of the flag occur in a list of two or more runways. The
        // heading word is set either way.
        rwy.SetHeadingPresent(n % 2 == 0);
        rwy.SetHeadingWord(static_cast<std::int16_t>(1000 * n));
        rwy.SetLength(static_cast<std::uint16_t>(8000 + n));
        list.AddRunway(rwy);
        ++n;
    }
    return list;
}

// Adds in order, so entry i of the description becomes list i in a database that starts empty. The
// tests compare by that position.
void Fill(CJeppRunwayDB& db, const std::vector<ListText>& lists)
{
    for (const ListText& t : lists)
        db.AddRunwayList(MakeList(t));
}

// Airports "KCCC", "KAAA", "KCCC", "KBBB" (navigation airports may share an
// identifier); runway lists of 2, 0 and 3 runways for airports 2, 1 and 0.
class RunwayDBSet : public ::testing::Test {
protected:
    RunwayDBSet()
    {
        auto airports = std::make_unique<CAirportDB>();
        airports->SetDBType(kAirportType);
        airports->SetSystemType(2);
        airports->SetMaxRecords(100);
        for (const char* id : {"KCCC", "KAAA", "KCCC", "KBBB"}) {
            CAirportRec rec;
            rec.SetIdent(id);
            airports->AddRecord(rec);
        }
        auto owned = std::make_unique<CJeppRunwayDB>();
        // The raw pointer is taken before ownership moves into the set. It stays usable for as
        // long as the set member lives, and the fixture must not delete it.
        runways = owned.get();
        runways->SetDBType(kRunwayType);
        runways->SetSystemType(2);
        runways->SetDatabaseSet(&set);
        // The airport numbers run against the list order: list 0 names airport 2 and list 2 names
        // airport 0. A lookup that confused the two indexes would therefore give a wrong answer.
        Fill(*runways, {{2, {"16L", "34R"}}, {1, {}}, {0, {"09", "27", "18C"}}});
        airports->SetDatabaseSet(&set);
        set.AddDatabase(std::move(airports));
        set.AddDatabase(std::move(owned));
    }
    CDatabaseSet set;
    CJeppRunwayDB* runways = nullptr;
};

// The callbacks receive only a percentage, so what they record and the cancel flag live at
// namespace scope. They outlast a single test, so a test that reads them has to reset them first.
std::vector<int> s_progress;
int s_cancel = 0;
void RecordProgress(int percent)
{
    s_progress.push_back(percent);
}
// Raises the flag only when the size is exactly 2, so s_progress must be empty when the load
// starts. With older entries left in it, the cancel would come at the wrong report or not at all.
void CancelOnSecondReport(int percent)
{
    s_progress.push_back(percent);
    if (s_progress.size() == 2)
        s_cancel = 1;
}
}  // namespace

TEST_F(RunwayDBSet, RunningNumbers)
{
    // Running numbers count runways across all lists and skip empty ones. List 0 holds numbers 0
    // and 1, list 1 holds none, and list 2 holds 2 to 4. Number 5 is one past the end and -1 is
    // below the range, and both give null rather than an exception.
    const struct {
        int number;
        int list;  // -1: none
        int runway;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 2, 0}, {3, 2, 1}, {4, 2, 2}, {5, -1, 0}, {-1, -1, 0}};
    for (const auto& c : cases) {
        CVkrDatabaseKey key(1, c.number, -1, -1, -1, 3);
        // With this flag the second key part is a running number over the whole database instead
        // of a list index.
        key.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
        const CVkrDatabaseKey before = key;
        const CBaseDBRec* rec = runways->GetRecord(key);
        // The lookup must not turn the caller's key into a list and runway pair, and the flag is
        // compared by itself as well.
        EXPECT_EQ(key, before);
        EXPECT_EQ(key.m_nFlag, 1);
        if (c.list < 0) {
            EXPECT_EQ(rec, nullptr) << c.number;
            continue;
        }
        EXPECT_EQ(rec, runways->GetRunwayList(c.list)->GetRunway(c.runway)) << c.number;
    }
}

TEST_F(RunwayDBSet, RecordsByKey)
{
    // The second key part selects the list and the third a runway in it. With the third at -1 the
    // list itself is the record. A missing list part, or a fourth part that is set, gives null.
    EXPECT_EQ(runways->GetRecord(CVkrDatabaseKey(1, 2, 1, -1, -1, 3)),
              runways->GetRunwayList(2)->GetRunway(1));
    EXPECT_EQ(runways->GetRecord(CVkrDatabaseKey(1, 2, -1, -1, -1, 3)), runways->GetRunwayList(2));
    EXPECT_EQ(runways->GetRecord(CVkrDatabaseKey(1, -1, -1, -1, -1, 3)), nullptr);
    EXPECT_EQ(runways->GetRecord(CVkrDatabaseKey(1, 2, 0, 0, -1, 3)), nullptr);
    CCapturedErrLog log(1);
    // An index past the end throws, unlike an absent one. There are lists 0 to 2, so 3 is refused
    // with or without a runway part, and list 0 has two runways, so runway 2 is refused as well.
    EXPECT_THROW(runways->GetRecord(CVkrDatabaseKey(1, 3, -1, -1, -1, 3)), CInvalidArgException);
    EXPECT_THROW(runways->GetRecord(CVkrDatabaseKey(1, 3, 0, -1, -1, 3)), CInvalidArgException);
    EXPECT_THROW(runways->GetRecord(CVkrDatabaseKey(1, 0, 2, -1, -1, 3)), CInvalidArgException);

    EXPECT_EQ(runways->pGetPDR(0), nullptr);
    EXPECT_EQ(log.Count("pGetPDR failed"), 1);

    std::unique_ptr<CBaseDBRec> copy;
    // Here an index past the end is reported by the return value, not by an exception.
    EXPECT_FALSE(runways->GetRecordCopy(3, copy));
    ASSERT_TRUE(runways->GetRecordCopy(2, copy));
    auto* list = dynamic_cast<CRunwayPDR*>(copy.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRunwayCount(), 3);
    // The copy is deep: its runways lie at other addresses than those of the source list.
    EXPECT_NE(list->GetRunway(0), runways->GetRunwayList(2)->GetRunway(0));
    EXPECT_EQ(list->GetRunway(2)->GetID(), "RW18C");
}

TEST_F(RunwayDBSet, AirportLookups)
{
    EXPECT_EQ(runways->GetRunwayList(0)->GetAirportIdent(&set), "KCCC");
    // The result is the index of the list, not of the airport. "KAAA" is airport 1, named by list
    // 1. "KBBB" is an airport without a list, and "KCC" is only the start of an identifier, so
    // both give -1.
    EXPECT_EQ(runways->FindAirportIndexByIdent("KAAA"), 1);
    EXPECT_EQ(runways->FindAirportIndexByIdent("KBBB"), -1);
    EXPECT_EQ(runways->FindAirportIndexByIdent("KCC"), -1);

    // Two lists whose airports share an identifier: only the first is listed.
    CStringArray texts;
    CKeyList keys;
    runways->ListMatchingKeys("KCCC", CVkrDatabaseKey(1, -1, -1, -1, -1, 1), texts, keys);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(texts[0], "Runway DB KCCC      ");
    EXPECT_EQ(*keys.GetAt(0), CVkrDatabaseKey(1, 0, -1, -1, -1, 3));
    runways->ListMatchingKeys("KBBB", CVkrDatabaseKey(1, -1, -1, -1, -1, 3), texts, keys);
    // Still 1: no list names "KBBB", so nothing is added, and the entry from the call before is
    // not cleared.
    EXPECT_EQ(keys.GetSize(), 1);

    // The runway list of an airport, then a runway of it by designator code.
    CVkrDatabaseKey key(1, -1, -1, -1, -1, 3);
    // Airport 0 is named by list 2, which is both returned and written to the key's second part.
    // The next call depends on that part, as it looks for the designator within the list already
    // selected: "27" is runway 1 of list 2.
    EXPECT_EQ(runways->FindAirportRecordKey(CVkrDatabaseKey(0, 0, -1, -1, -1, 3), key), 2);
    EXPECT_EQ(key.m_nPart[1], 2);
    runways->GetProceduralKey(std::string(1, static_cast<char>(RunwayTextToCode("27"))), key);
    EXPECT_EQ(key, CVkrDatabaseKey(1, 2, 1, -1, -1, 3));
    CVkrDatabaseKey none(1, -1, -1, -1, -1, 3);
    EXPECT_EQ(runways->FindAirportRecordKey(CVkrDatabaseKey(0, 3, -1, -1, -1, 3), none), -1);
    // A failed search leaves the key without a list.
    EXPECT_TRUE(none.IsNull(0));
    CVkrDatabaseKey viaSet(1, -1, -1, -1, -1, 3);
    // The overload taking an airport key selects the list directly: airport 2 is named by list 0.
    runways->GetProceduralKey(CVkrDatabaseKey(0, 2, -1, -1, -1, 3), viaSet);
    EXPECT_EQ(viaSet.m_nPart[1], 0);
    EXPECT_EQ(runways->FindRecordIndexByAirport(kAirportType, 1), 1);
}

class RunwayFiles : public ::testing::Test {
protected:
    // Saves under one fixed name, so each call in a test overwrites the file of the call before.
    // The returned path is what the loads open.
    std::string Save(CJeppRunwayDB& db)
    {
        db.SetFileName("RWY.001");
        EXPECT_EQ(db.SaveFile(dir.Path(), 0), 0);
        return dir.File("RWY.001");
    }
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    // Six runways in four lists. The empty list 1 checks that a list without runways keeps its
    // place, and the gaps between airports 1, 5 and 9 keep airport numbers apart from list
    // indexes.
    const std::vector<ListText> lists{{0, {"16L", "34R", "07"}}, {1, {}}, {5, {"09"}}, {9, {"01L", "19R"}}};
};

TEST_F(RunwayFiles, RoundTripInEverySystemType)
{
    for (int type : {0, 1, 2, 3}) {
        CJeppRunwayDB db;
        db.SetSystemType(type);
        db.SetDBType(kRunwayType);
        Fill(db, lists);
        const Bytes b = ReadAllBytes(Save(db));
        // A list starts with 5 bytes, or 6 from system type 2 on, and each runway takes 17. For
        // type 2 that is 6 * 17 + 4 * 6 = 126 bytes after the 32-byte header, 158 in all; for type
        // 0 it is 122 and 154.
        const int h = type >= 2 ? 6 : 5;
        const std::size_t lengths = (6 * 17 + 4 * static_cast<std::size_t>(h));
        ASSERT_EQ(b.size(), 32 + lengths) << type;
        // The header's length field counts 16 bytes more than the lists, 142 for type 2. The first
        // list's own length at offset 32 includes its leading bytes: 3 * 17 + 6 = 57.
        EXPECT_EQ(GetBE32(&b[20]), lengths + 16);
        EXPECT_EQ(GetBE16(&b[16]), 4);
        EXPECT_EQ(GetBE16(&b[32]), 3 * 17 + h);

        CJeppRunwayDB back;
        back.SetSystemType(type);
        ASSERT_EQ(back.LoadFile(dir.File("RWY.001"), nullptr, nullptr, nullptr, nullptr), 0) << type;
        ASSERT_EQ(back.GetRecordCount(), 4);
        // The loading database was given a system type but no database type, so this value comes
        // from the load.
        EXPECT_EQ(back.GetDBType(), kRunwayType);
        for (int i = 0; i < 4; ++i) {
            const CRunwayPDR& a = *db.GetRunwayList(i);
            const CRunwayPDR& r = *back.GetRunwayList(i);
            EXPECT_EQ(r.GetOwner(), &back);
            EXPECT_EQ(r.GetAirportIndex(), a.GetAirportIndex());
            ASSERT_EQ(r.GetRunwayCount(), a.GetRunwayCount());
            for (int k = 0; k < a.GetRunwayCount(); ++k) {
                EXPECT_EQ(r.GetRunway(k)->GetInfo(), a.GetRunway(k)->GetInfo());
                EXPECT_EQ(r.GetRunway(k)->GetHeadingWord(), a.GetRunway(k)->GetHeadingWord());
            }
        }
        // The same bytes through Serialize alone.
        CJeppRunwayDB again;
        again.SetSystemType(type);
        ASSERT_EQ(again.LoadFileSerialize(dir.File("RWY.001")), 0);
        EXPECT_EQ(again.GetRecordCount(), 4);
    }
}

TEST_F(RunwayFiles, LoadedRunwaysShareOneBlockUntilAListChanges)
{
    CJeppRunwayDB db;
    db.SetSystemType(2);
    db.SetDBType(kRunwayType);
    Fill(db, lists);
    Save(db);
    CJeppRunwayDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFile(dir.File("RWY.001"), nullptr, nullptr, nullptr, nullptr), 0);
    // Lists 0, 2 and 3 hold 3, 1 and 2 runways, one after the other.
    const CRunwayDescriptor* first = back.GetRunwayList(0)->GetRunway(0);
    // The empty list 1 takes no room in the block, so list 2 starts right after the three runways
    // of list 0. The second runway of list 3 follows at 3 + 1 + 1 = 5.
    EXPECT_EQ(back.GetRunwayList(2)->GetRunway(0), first + 3);
    EXPECT_EQ(back.GetRunwayList(3)->GetRunway(1), first + 5);
    EXPECT_EQ(back.GetRunwayList(3)->GetRunway(1)->GetOwner(), &back);

    // A copy owns its runways; a changed list takes its own and leaves the others.
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(back.GetRecordCopy(2, copy));
    const auto& copied = static_cast<const CRunwayPDR&>(*copy);
    EXPECT_NE(copied.GetRunway(0), back.GetRunwayList(2)->GetRunway(0));
    EXPECT_EQ(copied.GetRunway(0)->GetInfo(), back.GetRunwayList(2)->GetRunway(0)->GetInfo());
    CRunwayPDR& list = *back.GetRunwayList(0);
    // Removing a runway makes the list take its own copies first, so the pointer held in first
    // goes on reading the shared block and not the shortened list.
    ASSERT_TRUE(list.RemoveRunway(0));
    EXPECT_EQ(list.GetRunwayCount(), 2);
    EXPECT_EQ(list.GetRunway(0)->GetDesignatorText(), "34R");
    EXPECT_EQ(list.GetRunway(0)->GetOwner(), &back);
    CRunwayDescriptor added;
    added.SetDesignator("25");
    ASSERT_TRUE(list.AddRunway(added));
    EXPECT_EQ(list.GetRunway(2)->GetDesignatorText(), "25");
    EXPECT_EQ(first[0].GetDesignatorText(), "16L");  // the block keeps what was read
    EXPECT_EQ(back.GetRunwayList(2)->GetRunway(0)->GetDesignatorText(), "09");
    EXPECT_EQ(back.GetRunwayList(3)->GetRunway(0)->GetDesignatorText(), "01L");
}

// Lists made at first use are the store's to destroy: partly made lists,
// one changed in place and one replaced, are destroyed once when the member
// is loaded again or destroyed; the running numbers follow the replaced list.
TEST_F(RunwayFiles, PartlyMadeListsChangedReloadedAndDestroyed)
{
    std::vector<ListText> many;
    // Every third airport from 0 to 99 has two runways and the others one: 34 * 2 + 66 = 134 in
    // the file.
    for (std::uint16_t a = 0; a < 100; ++a)
        many.push_back(
            {a, a % 3 == 0 ? std::vector<const char*>{"09", "27"} : std::vector<const char*>{"18"}});
    CJeppRunwayDB db;
    db.SetSystemType(2);
    db.SetDBType(kRunwayType);
    Fill(db, many);
    const std::string path = Save(db);
    const auto addRunway = [](CRunwayPDR& list) {
        CRunwayDescriptor added;
        added.SetDesignator("36");
        // ASSERT_TRUE returns from the lambda only, so after a failure here the calling test still
        // runs on.
        ASSERT_TRUE(list.AddRunway(added));
    };

    CJeppRunwayDB back;
    back.SetSystemType(2);
    ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    addRunway(*back.GetRunwayList(40));  // its chunk made, the list owns its runways now
    CVkrDatabaseKey flat(0, 0, -1, -1, -1, 3);
    flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    // Asked before the replacement on purpose: anything worked out for running numbers at this
    // point is out of date once list 70 grows from one runway to three.
    ASSERT_EQ(back.GetRecord(flat), back.GetRunwayList(0)->GetRunway(0));
    ASSERT_TRUE(back.ReplaceRecord(70, MakeList({70, {"01", "19", "36"}})));
    int number = 0;
    for (int i = 0; i < back.GetRecordCount(); ++i)
        for (int k = 0; k < back.GetRunwayList(i)->GetRunwayCount(); ++k, ++number) {
            flat.m_nPart[1] = number;
            ASSERT_EQ(back.GetRecord(flat), back.GetRunwayList(i)->GetRunway(k)) << number;
        }
    // The 134 runways of the file, plus one added to list 40 and two more in the replaced list 70,
    // make 137.
    EXPECT_EQ(number, 34 * 2 + 66 + 1 + 2);

    // Loading into the same object drops both changes: lists 40 and 70 are back to the single
    // runway each has in the file.
    ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(back.GetRunwayList(40)->GetRunwayCount(), 1);
    EXPECT_EQ(back.GetRunwayList(70)->GetRunwayCount(), 1);
    // Leaves a changed list among lists not yet made, so that the destructor meets this mixture
    // too.
    addRunway(*back.GetRunwayList(80));
}

TEST_F(RunwayFiles, WithoutSystemTypeStoresTypeTwo)
{
    CJeppRunwayDB db;  // no type given
    Fill(db, {{3, {"09"}}});
    const Bytes b = ReadAllBytes(Save(db));
    // One list with one runway: 32 + 17 + 6 = 55 bytes. The 6 leading bytes are those of system
    // type 2, and the sixth of them, at offset 37, is the extra one.
    ASSERT_EQ(b.size(), 32u + 17 + 6);
    EXPECT_EQ(GetBE16(&b[32]), 23);
    EXPECT_EQ(b[37], 0);  // extra byte
    CJeppRunwayDB back;
    back.SetSystemType(2);
    EXPECT_EQ(back.LoadFileSerialize(dir.File("RWY.001")), 0);
}

TEST_F(RunwayFiles, DamagedFilesLoadEmpty)
{
    CJeppRunwayDB db;
    db.SetSystemType(0);
    Fill(db, lists);
    const Bytes good = ReadAllBytes(Save(db));
    Bytes flipped = good;
    flipped[good.size() - 3] ^= 0x04;  // inside the last runway
    Bytes badLength = good;
    // System type 0 uses 5 leading bytes, so the correct length is 56; writing 57 makes the list
    // one byte too long.
    PutBE16(3 * 17 + 6, &badLength[32]);
    Bytes badAirport = good;
    badAirport[34] = 0x13;
    Bytes manyLists = good;
    PutBE16(65000, &manyLists[16]);
    // No case rewrites the checksum. Only the flipped bit leaves a layout that still reads
    // correctly, and it alone is expected to give 5; the layout faults give 3.
    const struct {
        const char* what;
        Bytes bytes;
        int status;
    } cases[] = {
        {"checksum", flipped, 5},
        {"list length", badLength, 3},
        {"airport type", badAirport, 3},
        {"list count", manyLists, 3},
        {"cut", Bytes(good.begin(), good.end() - 10), 3},
    };
    for (const auto& c : cases) {
        WriteAllBytes(dir.File("BAD.001"), c.bytes);
        CJeppRunwayDB back;
        back.SetSystemType(0);
        EXPECT_EQ(back.LoadFile(dir.File("BAD.001"), nullptr, nullptr, nullptr, nullptr), c.status) << c.what;
        EXPECT_EQ(back.GetRecordCount(), 0) << c.what;
        // The same from the file held in memory, whose bytes a load keeps.
        CMemFile mem;
        ASSERT_TRUE(mem.Open(dir.File("BAD.001")));
        CJeppRunwayDB held;
        held.SetSystemType(0);
        EXPECT_EQ(held.LoadOpenFile(mem, nullptr, nullptr, nullptr, nullptr), c.status) << c.what;
        EXPECT_EQ(held.GetRecordCount(), 0) << c.what;
    }
}

// A load checks each list's runways where they lie in the file: a latitude
// out of range is reported once wherever it is, and the lists still load.
TEST_F(RunwayFiles, RunwayLatitudesOutOfRangeReportedAtLoad)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> bad;  // (list, runway)
    } cases[] = {
        {"none", {}},
        {"first runway of the first list", {{0, 0}}},
        {"last runway of the last list", {{3, 1}}},
        {"one in each of the lists after the empty one", {{2, 0}, {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJeppRunwayDB db;
        db.SetSystemType(2);
        db.SetDBType(kRunwayType);
        Fill(db, lists);
        // The lists use airports up to 9, so their latitudes reach 49 degrees at most. Only the
        // runways set to 95 here are out of range, and the expected number of reports is exactly
        // the size of this table entry.
        for (const auto& [list, runway] : c.bad)
            db.GetRunwayList(list)->GetRunway(runway)->SetLatitude(CDbLatLon(95 * kDeg));
        const std::string path = Save(db);
        CJeppRunwayDB back;
        back.SetSystemType(2);
        // Created after the save, so that it counts what the load reports and nothing from
        // building or writing the file.
        CCapturedErrLog log(1);
        ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(log.Assertions(), static_cast<int>(c.bad.size()));
        EXPECT_EQ(back.GetRecordCount(), 4);
    }
}

TEST_F(RunwayFiles, ProgressAndCancel)
{
    CJeppRunwayDB db;
    db.SetSystemType(3);
    std::vector<ListText> many;
    for (std::uint16_t i = 0; i < 200; ++i)
        many.push_back({i, {"09"}});
    Fill(db, many);
    const std::string path = Save(db);

    CJeppRunwayDB back;
    back.SetSystemType(3);
    s_progress.clear();
    s_cancel = 0;
    ASSERT_EQ(back.LoadFile(path, RecordProgress, nullptr, nullptr, &s_cancel), 0);
    // Reports come at lists 0, 80 and 160 of 200, which is 0, 40 and 80 percent, and a last one at
    // the end.
    EXPECT_EQ(s_progress, (std::vector<int>{0, 40, 80, 100}));
    EXPECT_EQ(back.GetRecordCount(), 200);

    // A cancel keeps the lists read so far and reports nothing further.
    s_progress.clear();
    back.LoadFile(path, CancelOnSecondReport, nullptr, nullptr, &s_cancel);
    EXPECT_EQ(s_progress, (std::vector<int>{0, 40}));
    // The second report comes at list 80, and that list is still kept, so lists 0 to 80 remain.
    // Each has one runway, which makes 80 the last valid running number and 81 the first to give
    // null.
    EXPECT_EQ(back.GetRecordCount(), 81);
    CVkrDatabaseKey last(0, 80, -1, -1, -1, 3);
    last.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    EXPECT_NE(back.GetRecord(last), nullptr);
    last.m_nPart[1] = 81;
    EXPECT_EQ(back.GetRecord(last), nullptr);

    // An empty file reports 100 only.
    CJeppRunwayDB empty;
    empty.SetSystemType(3);
    const std::string emptyPath = Save(empty);
    s_progress.clear();
    // Passes no cancel flag, since s_cancel is still 1 from the load before. The 81 lists of that
    // load must be gone afterwards.
    ASSERT_EQ(back.LoadFile(emptyPath, RecordProgress, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s_progress, (std::vector<int>{100}));
    EXPECT_EQ(back.GetRecordCount(), 0);
}

namespace {
// The first list naming each airport, by looking at every list.
int FirstListOf(const std::vector<ListText>& all, std::uint16_t type, std::uint16_t airport)
{
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].type == type && all[i].airport == airport)
            return static_cast<int>(i);
    return -1;
}
}  // namespace

// The list of each airport from a loaded file, with lists in airport order
// (over several steps of the index, repeated airports across a step's
// border, two airport types) and out of it, before and after lists are
// made, and after a list is added.
TEST_F(RunwayFiles, ListOfEachAirportInAndOutOfOrder)
{
    constexpr std::uint8_t kOther = 0x22;
    std::vector<ListText> ordered;
    for (std::uint16_t a = 0; a < 60; ++a) {
        // Gives 0, 4, 6, 10, 12, 16 and so on up to 178, leaving gaps such as 1 to 3, for which
        // the lookup must find nothing.
        ordered.push_back({static_cast<std::uint16_t>(3 * a + a % 2), {"09"}});
        if (a == 5 || a == 15 || a == 16)  // the repeat after list 15 crosses into the second step
            ordered.push_back({static_cast<std::uint16_t>(3 * a + a % 2), {"27"}});
    }
    // These airports overlap the first type's numbers, for example 4 and 6, so a lookup that
    // ignored the type would find the wrong list. The type is higher, which keeps the whole
    // sequence sorted by type, then airport.
    for (std::uint16_t a = 0; a < 20; ++a)
        ordered.push_back({static_cast<std::uint16_t>(2 * a), {}, kOther});
    std::vector<ListText> swapped = ordered;
    // Puts airport 114 before 112, the smallest break in the order, in the middle of the data.
    std::swap(swapped[40], swapped[41]);
    std::vector<ListText> reversed(ordered.rbegin(), ordered.rend());
    const struct {
        const char* what;
        std::vector<ListText> lists;
    } cases[] = {{"ordered", ordered}, {"two swapped", swapped}, {"reversed", reversed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJeppRunwayDB db;
        db.SetSystemType(2);
        db.SetDBType(kRunwayType);
        std::vector<ListText> held = c.lists;
        Fill(db, held);
        Save(db);
        CJeppRunwayDB back;
        back.SetSystemType(2);
        ASSERT_EQ(back.LoadFile(dir.File("RWY.001"), nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(back.GetRecordCount(), static_cast<int>(held.size()));
        // Captures held by reference, so a list added to it later is part of the next comparison.
        // Airports run past the highest one used, 178, and type 0x33 occurs in no list.
        const auto expectAll = [&](const char* when) {
            for (const std::uint16_t type : {kAirportType, std::uint16_t{kOther}, std::uint16_t{0x33}})
                for (std::uint16_t a = 0; a < 185; ++a)
                    ASSERT_EQ(back.FindRecordIndexByAirport(type, a), FirstListOf(held, type, a))
                        << when << " type " << type << " airport " << a;
            // The low byte of 0x112 is 0x12, for which airport 0 has a list. The type must be
            // compared in full, as cutting it to eight bits would find that list.
            EXPECT_EQ(back.FindRecordIndexByAirport(0x112, 0), -1) << when;
        };
        expectAll("packed");
        // Lists made in the middle (a chunk) read their airports from the lists.
        ASSERT_EQ(back.GetRunwayList(40)->GetAirportIndex(), held[40].airport);
        expectAll("partly made");
        // An added list: the index follows the changed lists.
        const ListText added{1, {"36"}};
        ASSERT_EQ(back.AddRunwayList(MakeList(added)), static_cast<int>(held.size()));
        held.push_back(added);
        expectAll("changed");
    }
}

// The list of an airport by identifier, as a look at every list finds it:
// lists naming airports of two members, interleaved, loaded from a file
// (before and after a list is made, and after a cancelled load), then
// after a list naming an airport of a third member is added.
TEST_F(RunwayFiles, AirportIdentifierSearchAsScan)
{
    const struct {
        std::uint8_t type;
        // "KBBB" and "KCCC" occur in two members, so one identifier can be reached through
        // airports of different types.
        std::vector<const char*> ids;  // sorted: record i has ids[i]
    } members[] = {
        {kAirportType, {"KAAA", "KBBB", "KCCC", "KDDD"}}, {0x22, {"CAAA", "KBBB", "KCCC"}}, {0x32, {"XAAA"}}};
    CDatabaseSet set;
    for (const auto& m : members) {
        auto airports = std::make_unique<CAirportDB>();
        airports->SetDBType(m.type);
        airports->SetSystemType(2);
        airports->SetMaxRecords(100);
        for (const char* id : m.ids) {
            CAirportRec rec;
            rec.SetIdent(id);
            ASSERT_GE(airports->AddRecord(rec), 0) << id;
        }
        airports->SetDatabaseSet(&set);
        set.AddDatabase(std::move(airports));
    }
    const auto idOf = [&](const ListText& t) -> std::string {
        // The size check matters for list 8, which names airport 3 of a member that has only 0 to
        // 2. It gets an empty text, which equals none of the identifiers searched for.
        for (const auto& m : members)
            if (m.type == t.type && t.airport < m.ids.size())
                return m.ids[t.airport];
        return "";
    };
    // The first list for an identifier may belong to either member: "KBBB" is first found at list
    // 1 through type 0x22, before list 2 of the default type, while "KCCC" is first at list 4
    // through the default type.
    std::vector<ListText> held{{0, {"09"}},   {1, {"27"}, 0x22}, {1, {}},     {0, {"01"}, 0x22}, {2, {"18"}},
                               {2, {}, 0x22}, {1, {"36"}, 0x22}, {3, {"04"}}, {3, {"22"}, 0x22}, {2, {"13"}}};
    CJeppRunwayDB db;
    db.SetSystemType(2);
    db.SetDBType(kRunwayType);
    Fill(db, held);
    const std::string path = Save(db);
    CJeppRunwayDB back;
    back.SetSystemType(2);
    back.SetDatabaseSet(&set);
    const auto expectAll = [&](const char* when) {
        // Besides the real identifiers there is a shortened one, an unknown one and one in lower
        // case, all of which must give -1.
        for (const char* id : {"KAAA", "KBBB", "KCCC", "KDDD", "CAAA", "XAAA", "KBB", "ZZZZ", "kbbb"}) {
            int first = -1;
            // Bounded by the loaded count and not by held, because after the cancelled load the
            // database has fewer lists than the description.
            for (std::size_t l = 0; l < static_cast<std::size_t>(back.GetRecordCount()) && first < 0; ++l)
                if (idOf(held[l]) == id)
                    first = static_cast<int>(l);
            EXPECT_EQ(back.FindAirportIndexByIdent(id), first) << when << " " << id;
        }
    };
    // A load cancelled at its first report keeps the first list.
    int cancel = 1;
    back.LoadFile(path, RecordProgress, nullptr, nullptr, &cancel);
    ASSERT_EQ(back.GetRecordCount(), 1);
    expectAll("cancelled");
    ASSERT_EQ(back.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(back.GetRecordCount(), static_cast<int>(held.size()));
    expectAll("packed");
    ASSERT_EQ(back.GetRunwayList(5)->GetAirportType(), 0x22);
    expectAll("partly made");
    // The first list to name the third member's airport, so "XAAA" changes from -1 to index 10.
    const ListText added{0, {"31"}, 0x32};
    ASSERT_EQ(back.AddRunwayList(MakeList(added)), static_cast<int>(held.size()));
    held.push_back(added);
    expectAll("changed");
}
