/*
 * Tests loading, saving and listing of the procedure databases for SIDs, STARs and approaches.
 * WriteProcFile packs a short text description into a temporary file, the database is told the
 * file's group through SetSystemType, and LoadFile reads the records. The group has to be set
 * before the load because the byte layout depends on it. The listing tests also attach a set of
 * point databases, since a procedure whose fix cannot be found there is left out of the lists.
 */
#include <gtest/gtest.h>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/ISbasBlockFlag.h"
#include "DATABASE/NAVDB/JeppApproachDB.h"
#include "DATABASE/NAVDB/JeppSidDB.h"
#include "DATABASE/NAVDB/JeppStarDB.h"
#include "ProcTestUtil.h"
#include "support/TempDir.h"
#include "support/TestPointDB.h"

namespace {
using Bytes = std::vector<unsigned char>;

// The progress callback receives nothing but the percentage, so what it records and the flag it
// sets live in globals. Load resets them before it calls LoadFile; otherwise the reports of one
// load would run into the next.
std::vector<int> g_progress;
int g_cancel = 0;
int g_cancelAt = -1;

void OnProgress(int percent)
{
    g_progress.push_back(percent);
    if (percent == g_cancelAt)
        g_cancel = 1;
}

std::string ManySids(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "record airport=0x12:" + std::to_string(i) + "\nproc P" + std::to_string(i) +
                "\nseg 0x50\nleg IF fix=0x14:1\n";
    return text;
}

std::string ManyApproaches(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "record airport=0x12:" + std::to_string(i) +
                "\nappr type=1\nseg 0x70 rwy=24\nleg IF fix=0x14:1\n";
    return text;
}

struct Loaded {
    int status;
    std::vector<int> progress;
    int count;
};

// Runs one load from a clean start and copies out what the tests compare, because the database
// itself ends with this function. The default cancelAt of -1 equals none of the percentages
// reported, so nothing is cancelled.
template <class DB>
Loaded Load(const std::string& path, int group, int cancelAt = -1)
{
    g_progress.clear();
    g_cancel = 0;
    g_cancelAt = cancelAt;
    DB db;
    db.SetSystemType(group);
    const int status = db.LoadFile(path, OnProgress, nullptr, nullptr, &g_cancel);
    return {status, g_progress, db.GetRecordCount()};
}

// A record of another kind that carries the SBAS block flag.
class CFlagRec : public CBaseDBRec, public ISbasBlockFlag {
public:
    explicit CFlagRec(bool block) : m_bBlock(block) {}
    bool HasBlock() const override { return m_bBlock; }
    bool m_bBlock;
};
}  // namespace

TEST(ProcDatabase, LoadProgressByKind)
{
    // Reports follow record numbers: 250 SIDs report 40 at record 100 and 80 at record 200, 25
    // STARs do the same at records 10 and 20, and 100 approaches go straight from 0 to 80 at
    // record 80. A file with no records reports 100 alone.
    CTempDir dir;
    struct Case {
        std::string file;
        int kind;
        int records;
        std::vector<int> progress;
    } cases[] = {
        {WriteProcFile(dir.Path(), "SID.001", ManySids(250), 2, 0, 0x1A), 10, 250, {0, 40, 80, 100}},
        {WriteProcFile(dir.Path(), "STAR.001", ManySids(25), 0, 0, 0x1B), 11, 25, {0, 40, 80, 100}},
        {WriteProcFile(dir.Path(), "APPR.001", ManyApproaches(100), 3, 1, 0x1E), 14, 100, {0, 80, 100}},
        {WriteProcFile(dir.Path(), "SID.002", "", 2, 0, 0x1A), 10, 0, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int group = c.file.ends_with("STAR.001") ? 0 : c.file.ends_with("APPR.001") ? 3 : 2;
        const Loaded got = c.kind == 10   ? Load<CJeppSidDB>(c.file, group)
                           : c.kind == 11 ? Load<CJeppStarDB>(c.file, group)
                                          : Load<CJeppApproachDB>(c.file, group);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.count, c.records);
        EXPECT_EQ(got.progress, c.progress);
    }
}

TEST(ProcDatabase, CancelKeepsTheRecordsRead)
{
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "APPR.001", ManyApproaches(200), 2, 1, 0x1E);
    // The flag is set when record 160 reports 80 %: 161 records stay, no 100 %.
    const Loaded got = Load<CJeppApproachDB>(path, 2, 80);
    EXPECT_EQ(got.count, 161);
    EXPECT_EQ(got.progress, (std::vector<int>{0, 40, 80}));
}

TEST(ProcDatabase, BadFilesFailTheLoad)
{
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "SID.001", ManySids(3), 2, 0, 0x1A);
    // The undamaged bytes stay in memory because the loop overwrites the file. Each case starts
    // from them, so a single 16-bit word is wrong at a time.
    const Bytes good = ReadAllBytes(path);
    // The record count is at byte 8 and a record length at byte 24, both big-endian. The file
    // holds 3 records, so a count of 4 is already one too many, and a length of 9 is less than the
    // 21 bytes the shortest group 2 record takes.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
    } cases[] = {
        {"a count the file cannot hold", 8, 1000},
        {"a count past the records", 8, 4},
        {"a record length past the file", 24, 0x0FFF},
        {"a record length inside a leg", 24, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        PutBE16(c.value, bad.data() + c.offset);
        WriteAllBytes(path, bad);
        CJeppSidDB db;
        db.SetSystemType(2);
        EXPECT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), CBaseDatabase::loadFailed);
        // A failed load leaves no records, not even the good ones read before the damage was met;
        // a cancelled load keeps them.
        EXPECT_EQ(db.GetRecordCount(), 0);
    }
}

// The load's databases store in the layout of the group they were read in:
// what was read comes back byte for byte.
TEST(ProcDatabase, StoresInItsOwnGroupLayout)
{
    const std::string approaches =
        "record airport=0x12:0 extra=3\nappr type=0x66 flags=1 facility=0x1C:1\n"
        "seg 0x70 rwy=24L\nleg IF fix=0x14:1 alt=1:3000 speed=250\n"
        "leg CF crs=240 fix=0x14:2 role=FAF\nleg CONT2 payload=1200000000000000000A\n"
        "seg 0x90 name=MISS\nleg CA crs=240 alt2=2000\nleg HM crs=60 fix=0x14:3 hold=1min\n";
    const std::string sids = ManySids(2) + "proc Q1\nseg 0x60 name=NOVEM\nleg TF fix=0x14:2\n";
    for (int group : {0, 2, 3}) {
        for (int kind : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "group " << group << " kind " << kind);
            CTempDir dir;
            const std::string path = WriteProcFile(dir.Path(), "PROC.001", kind == 1 ? approaches : sids,
                                                   group, kind, kind == 1 ? 0x1E : 0x1A);
            std::unique_ptr<CJeppProceduralDB> db;
            if (kind == 1)
                db = std::make_unique<CJeppApproachDB>();
            else
                db = std::make_unique<CJeppSidDB>();
            db->SetSystemType(group);
            ASSERT_EQ(db->LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
            // Saving with number 2 writes PROC.002 next to PROC.001, so the source file is still
            // there to compare with.
            ASSERT_EQ(db->SaveFile(dir.Path(), 2), 0);
            EXPECT_EQ(db->GetSystemType(), group);
            EXPECT_EQ(ReadAllBytes(dir.File("PROC.002")), ReadAllBytes(path));

            CJeppApproachDB again;
            again.SetSystemType(group);
            if (kind == 1) {
                ASSERT_EQ(again.LoadFile(dir.File("PROC.002"), nullptr, nullptr, nullptr, nullptr), 0);
                const CProceduralDataRecord* rec = again.pGetPDR(0);
                EXPECT_EQ(rec->GetRecordLength(), rec->GetPackedLength());
                // Group 0 does not carry the extra byte, so the 3 from the description reads back
                // as 0 there.
                EXPECT_EQ(rec->GetExtraByte(), group == 0 ? 0 : 3);
                // The name is put together from type 0x66 and runway 24L. The five legs are
                // counted over both segments and include the CONT2 continuation.
                EXPECT_EQ(rec->GetProcedure(0)->GetID(), "ILS 24L");
                EXPECT_EQ(rec->GetLegTotal(), 5);
                EXPECT_EQ(rec->PackProcedures(), PackDescription(approaches, group));
            }
        }
    }
    // A database without a group is written as group 2.
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "PROC.001", sids, 2, 0, 0x1A);
    CJeppSidDB db;
    db.SetSystemType(2);
    ASSERT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    // 4 is none of the groups stored above. The save falls back to group 2 and leaves the database
    // set to it, so the bytes equal those of the group 2 file.
    db.SetSystemType(4);
    ASSERT_EQ(db.SaveFile(dir.Path(), 2), 0);
    EXPECT_EQ(db.GetSystemType(), 2);
    EXPECT_EQ(ReadAllBytes(dir.File("PROC.002")), ReadAllBytes(path));
}

// The shortest record of groups 0/1 takes 17 bytes: a 5-byte header, a
// 5-byte procedure header, a 2-byte segment header and a 5-byte leg.
TEST(ProcDatabase, ShortestRecordsLoad)
{
    CTempDir dir;
    const std::string text = "record airport=0x12:0\nproc P\nseg 0x10\nleg VM crs=57\n";
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        const std::string path =
            WriteProcFile(dir.Path(), "SID.00" + std::to_string(group + 1), text + text, group, 0, 0x1A);
        CJeppSidDB db;
        db.SetSystemType(group);
        ASSERT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(db.GetRecordCount(), 2);
        // Groups 2 and 3 need 4 bytes more than group 0. The two records must fill the file
        // exactly from the data offset on, 34 bytes in group 0 and 42 in the others, with no
        // padding.
        const std::size_t shortest = group == 0 ? 17 : 21;
        EXPECT_EQ(ReadAllBytes(path).size(), static_cast<std::size_t>(db.GetDataOffset()) + 2 * shortest);
    }
}

TEST(ProcDatabase, ApproachListings)
{
    CTestSet set;
    CTestPointDB* airports = set.Add(0x12);
    airports->AddRecord(CTestPointRec("KSEA", 0, 0));
    airports->AddRecord(CTestPointRec("KPDX", 0, 0));
    CTestPointDB* fixes = set.Add(0x14);
    for (const char* id : {"ALPHA", "BRAVO", "CHRLY"})
        fixes->AddRecord(CTestPointRec(id, 0, 0));
    auto sbas = std::make_unique<CBaseDatabase>();
    sbas->SetDBType(0x0117);
    sbas->SetMaxRecords(2);
    sbas->Append(std::make_unique<CFlagRec>(true));
    sbas->Append(std::make_unique<CFlagRec>(false));
    set.AddDatabase(std::move(sbas));
    CTestAppState state(2, &set);

    CTempDir dir;
    // Five approaches for KSEA, in file order: ILS, RNV, VOR, one whose fix is in database 0x13,
    // which was not added to the set, and a LOC with no runway. KPDX gets no record.
    const std::string path = WriteProcFile(dir.Path(), "APPR.001",
                                           "record airport=0x12:0\n"
                                           "appr type=0x66 flags=0x04\nseg 0x70 rwy=24L\nleg TF fix=0x14:0\n"
                                           "leg CONT3 value=0x0117 fix=0x17:0\n"
                                           "seg 0x90 name=MISS\nleg HM fix=0x14:0 crs=1\n"
                                           "appr type=0x04\nseg 0x74 rwy=24L\nleg TF fix=0x14:1\n"
                                           "appr type=0x01\nseg 0x70 rwy=16\nleg TF fix=0x14:2\n"
                                           "leg CONT3 value=0x0117 fix=0x17:1\n"
                                           "appr type=0x03\nseg 0x70 rwy=24L\nleg TF fix=0x13:0\n"
                                           "appr type=0x0B\nseg 0x80 name=TRANS\nleg TF fix=0x14:2\n",
                                           2, 1, 0x1E);
    // The set takes ownership below, but moving the unique_ptr does not move the object, so db
    // stays valid. The member index that AddDatabase returns becomes the first part of the keys.
    auto owned = std::make_unique<CJeppApproachDB>();
    CJeppApproachDB& db = *owned;
    db.SetSystemType(2);
    ASSERT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    db.SetDatabaseSet(&set);
    const int member = set.AddDatabase(std::move(owned));
    const CVkrDatabaseKey seattle = set.MakeKey(0x12, 0, 0xFFFF);
    const CVkrDatabaseKey portland = set.MakeKey(0x12, 1, 0xFFFF);
    const CVkrDatabaseKey key(member, -1, -1, -1, -1, 3);

    EXPECT_FALSE(db.IsProcedureAvailable(db.pGetPDR(0), 3));
    EXPECT_TRUE(db.IsProcedureAvailable(db.pGetPDR(0), 0));

    CStringArray names;
    CKeyList keys;
    // Procedure 3 drops out, so the fourth row is the LOC, and its key holds 4, the place in the
    // record and not the row. Code 0 lists approaches of whatever runway; the LOC, having none,
    // shows 00.
    EXPECT_EQ(db.ListApproaches(seattle, key, 0, names, keys), 4);
    EXPECT_EQ(names, (CStringArray{"Approach  ILS 24L", "Approach  RNV 24L", "Approach  VOR 16",
                                   "Approach  LOC 00"}));
    ASSERT_EQ(keys.GetSize(), 4);
    EXPECT_EQ(*keys[3], CVkrDatabaseKey(member, 0, 4, -1, -1, 3));
    names.clear();
    EXPECT_EQ(db.ListApproaches(seattle, key, RunwayTextToCode("24L"), names, keys), 2);
    EXPECT_EQ(names, (CStringArray{"Approach  ILS 24L", "Approach  RNV 24L"}));
    // An airport without approaches gives a negative result, not 0.
    EXPECT_LT(db.ListApproaches(portland, key, 0, names, keys), 0);

    CStringArray c1, c2, c3, c4;
    keys.RemoveAll();
    // Without a runway this list leaves out the RNV and splits type and runway into two columns.
    // With a runway it includes the RNV, and the columns hold "Approach" and the full name
    // instead.
    db.ListApproachesWithFlags(seattle, key, 0, c1, c2, keys, c3, c4);
    EXPECT_EQ(c1, (CStringArray{"ILS", "VOR", "LOC"}));
    EXPECT_EQ(c2, (CStringArray{"24L", "16", "00"}));
    EXPECT_EQ(c3, (CStringArray{"ADV", "   ", "   "}));
    EXPECT_EQ(c4, (CStringArray{"REQ", "   ", "   "}));
    c1.clear(), c2.clear(), c3.clear(), c4.clear();
    db.ListApproachesWithFlags(seattle, key, RunwayTextToCode("24L"), c1, c2, keys, c3, c4);
    EXPECT_EQ(c1, (CStringArray{"Approach", "Approach"}));
    EXPECT_EQ(c2, (CStringArray{"ILS 24L", "RNV 24L"}));

    c1.clear(), c2.clear(), c3.clear();
    db.ListApproachesMultiColumn(seattle, key, 0, c1, c2, c3, keys);
    EXPECT_EQ(c1, (CStringArray{"ILS", "RNV", "VOR", "LOC"}));
    EXPECT_EQ(c2, (CStringArray{"24L", "24L", "16", "00"}));
    EXPECT_EQ(c3, (CStringArray{"REQ", "   ", "   ", "   "}));

    CStringArray types, runways, adv, req, dme, w, suffix;
    keys.RemoveAll();
    // The LOC, which has no runway, is missing here. The ILS's CONT3 leg leads to the record with
    // the block and its row gets W; the VOR's leads to the one without and its row stays empty.
    EXPECT_EQ(db.ListApproachDetails(seattle, key, 0, types, runways, keys, adv, req, dme, w, suffix), 3);
    EXPECT_EQ(types, (CStringArray{"ILS", "RNV", "VOR"}));
    EXPECT_EQ(runways, (CStringArray{"24L", "24L", "16"}));
    EXPECT_EQ(w, (CStringArray{"W", "", ""}));
    EXPECT_EQ(suffix, (CStringArray{" ", " ", " "}));
    EXPECT_EQ(keys[2]->m_nPart[2], 2);
}

TEST(ProcDatabase, SidListing)
{
    CTestSet set;
    set.Add(0x12)->AddRecord(CTestPointRec("KSEA", 0, 0));
    set.Add(0x14)->AddRecord(CTestPointRec("ALPHA", 0, 0));
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "SID.001",
                                           "record airport=0x12:0\nproc SUMMA2\nseg 0x50\nleg TF fix=0x14:0\n"
                                           "proc GONE1\nseg 0x50\nleg TF fix=0x15:0\n",
                                           0, 0, 0x1A);
    CJeppSidDB db;
    db.SetSystemType(0);
    ASSERT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    db.SetDatabaseSet(&set);
    CStringArray names;
    CKeyList keys;
    // GONE1 is dropped because no database 0x15 was added to the set. The 7 and 3 of the passed
    // key are carried into the result, and the record and procedure indexes are filled in between.
    EXPECT_EQ(
        db.ListProcedures(set.MakeKey(0x12, 0, 0xFFFF), CVkrDatabaseKey(7, -1, -1, -1, -1, 3), names, keys),
        1);
    EXPECT_EQ(names, CStringArray{"SID  SUMMA2"});
    EXPECT_EQ(*keys[0], CVkrDatabaseKey(7, 0, 0, -1, -1, 3));
    EXPECT_EQ(db.pGetPDR(0)->GetProcedure(0)->GetInfo(), "SID: SUMMA2");
}

namespace {
// A derived record family as the pilot procedures build it: the database
// hands out its own records, the records their own element classes.
class CMyLeg : public CProceduralLegRecord {};
class CMySegment : public CProceduralSegment {};
class CMyProcedure : public CPDRProcedure {};
class CMyRecord : public CProceduralDataRecord {
protected:
    // The three hooks return a block typed by the base class but built of derived elements, so
    // code that works with base pointers still fills the derived objects.
    std::unique_ptr<CProcElementBlock<CPDRProcedure>> NewProcedureBlock(std::size_t n) const override
    {
        return std::make_unique<TProcElementBlock<CMyProcedure, CPDRProcedure>>(n);
    }
    std::unique_ptr<CProcElementBlock<CProceduralSegment>> NewSegmentBlock(std::size_t n) const override
    {
        return std::make_unique<TProcElementBlock<CMySegment, CProceduralSegment>>(n);
    }
    std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> NewLegBlock(std::size_t n) const override
    {
        return std::make_unique<TProcElementBlock<CMyLeg, CProceduralLegRecord>>(n);
    }
};
class CMyDB : public CJeppSidDB {
protected:
    // Takes the address of each element separately. Stepping a base pointer through the array
    // would go wrong as soon as CMyRecord differed in size from its base.
    void NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records) override
    {
        CMyRecord* block = NewRecordBlock<CMyRecord>(count);
        records.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            records[i] = &block[i];
    }
};
}  // namespace

TEST(ProcDatabase, DerivedRecordsThroughTheFactoryHooks)
{
    CTempDir dir;
    const std::string path = WriteProcFile(dir.Path(), "SID.001", ManySids(3), 2, 0, 0x1A);
    CMyDB db;
    db.SetSystemType(2);
    ASSERT_EQ(db.LoadFile(path, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db.GetRecordCount(), 3);
    // One object is checked at each level because the hooks are separate: a level that ignored its
    // hook would hold plain base objects, and its cast would give null. The name P2 shows that the
    // last derived record was also filled with its own data.
    const CProceduralDataRecord* rec = db.pGetPDR(2);
    EXPECT_NE(dynamic_cast<const CMyRecord*>(rec), nullptr);
    EXPECT_NE(dynamic_cast<const CMyProcedure*>(rec->GetProcedure(0)), nullptr);
    EXPECT_NE(dynamic_cast<const CMySegment*>(rec->GetProcedure(0)->GetSegment(0)), nullptr);
    EXPECT_NE(dynamic_cast<const CMyLeg*>(rec->GetProcedure(0)->GetSegment(0)->GetLeg(0)), nullptr);
    EXPECT_EQ(rec->GetProcID(0), "P2");
}
