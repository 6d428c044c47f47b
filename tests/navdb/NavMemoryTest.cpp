#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "NavDbDescription.h"
#include "platform/core/File.h"
#include "support/CountingHeap.h"
#include "support/TempDir.h"

namespace {
// A tenth of the builder's large folder (group 2): 20,000 waypoints, 2,000
// navaids and NDBs, 3,000 airports with two runways each.
struct CSmallLargeFolder {
    CTempDir dir;
    std::int64_t bytes = 0;
    CSmallLargeFolder()
    {
        CLargeNavDbSpec spec;
        spec.waypoints = 20000;
        spec.navaids = 2000;
        spec.airports = 3000;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        std::vector<std::string> names;
        EXPECT_TRUE(WriteNavDbFolder(desc, dir.Path(), error, &names)) << error;
        for (const auto& n : names)
            bytes += static_cast<std::int64_t>(CFile(dir.File(n), CFile::modeRead).GetLength());
    }
};

template <class Db>
Db* Member(const CJeppesenDBSet& set)
{
    for (int i = 0; i < set.GetDatabaseCount(); ++i)
        if (auto* db = dynamic_cast<Db*>(set.GetDatabase(i)))
            return db;
    return nullptr;
}
}  // namespace

// The heap a loaded set keeps stays near its file bytes: records without
// per-record pointers, runway lists made at their first use, identifier
// keys and the nearest-point index made at the first search.
TEST(NavMemory, LoadedSetKeepsLittleMoreThanItsFiles)
{
    CSmallLargeFolder folder;
    const std::int64_t before = LiveBytes();
    auto set = std::make_unique<CJeppesenDBSet>();
    int cancel = 0;
    ASSERT_EQ(set->LoadDirectory(folder.dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    const std::int64_t kept = LiveBytes() - before;
    EXPECT_LT(static_cast<double>(kept), 4.0 * static_cast<double>(folder.bytes));
}

// Records held in their load block go on through every later use: the
// runway lists appear at the first lookup, and a changed point member
// answers from its changed records.
TEST(NavMemory, RecordsMadeOnDemandAnswerAsLoaded)
{
    CSmallLargeFolder folder;
    CJeppesenDBSet set;
    int cancel = 0;
    ASSERT_EQ(set.LoadDirectory(folder.dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);

    auto* runways = Member<CJeppRunwayDB>(set);
    ASSERT_NE(runways, nullptr);
    const int lists = runways->GetRecordCount();
    ASSERT_GT(lists, 2);
    // Every list has two runways: running number 2k + 1 is the second of list k.
    const int k = lists / 2;
    CVkrDatabaseKey flat(0, 2 * k + 1, -1, -1, -1, 0);
    flat.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    const CBaseDBRec* second = runways->GetRunwayByFlatIndex(flat);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, runways->GetRunwayList(k)->GetRunway(1));
    for (int i = 0; i < lists; ++i)
        ASSERT_EQ(runways->GetRunwayList(i)->GetRunwayCount(), 2) << i;

    auto* enroute = Member<CJeppEnrouteDB>(set);
    ASSERT_NE(enroute, nullptr);
    const int count = enroute->GetRecordCount();
    ASSERT_GT(count, 2);
    // The first record asked for, the last, makes them all from the kept
    // bytes; a search then finds it.
    const std::string lastId = enroute->GetRecordPtr(count - 1)->GetID();
    const int found = enroute->BinarySearchByIdent(lastId, 0, count - 1);
    ASSERT_GE(found, 0);
    EXPECT_EQ(enroute->GetRecordPtr(found)->GetID(), lastId);
    const std::string firstId = enroute->GetRecordPtr(0)->GetID();
    const CBaseDBRec* next = enroute->GetRecordPtr(1);
    EXPECT_EQ(enroute->BinarySearchByIdent(firstId, 0, count - 1), 0);
    ASSERT_TRUE(enroute->DeleteRecord(0));
    EXPECT_EQ(enroute->GetRecordCount(), count - 1);
    EXPECT_EQ(enroute->GetRecordPtr(0), next);
    EXPECT_EQ(enroute->GetAt(count - 1), nullptr);
    if (firstId != next->GetID()) {
        EXPECT_EQ(enroute->BinarySearchByIdent(firstId, 0, count - 2), -1);
    }
    EXPECT_EQ(enroute->BinarySearchByIdent(next->GetID(), 0, count - 2), 0);
}

// A change before any record was asked for makes the records first: deleting
// record 0 of a fresh load leaves what another load holds from record 1 on.
TEST(NavMemory, ChangeBeforeFirstUseStartsFromTheLoadedRecords)
{
    CSmallLargeFolder folder;
    CJeppesenDBSet changed, reference;
    int cancel = 0;
    ASSERT_EQ(changed.LoadDirectory(folder.dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    ASSERT_EQ(reference.LoadDirectory(folder.dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    auto* db = Member<CJeppEnrouteDB>(changed);
    const auto* ref = Member<CJeppEnrouteDB>(reference);
    ASSERT_TRUE(db && ref);
    const int count = ref->GetRecordCount();
    ASSERT_GT(count, 3);
    ASSERT_TRUE(db->DeleteRecord(0));
    ASSERT_EQ(db->GetRecordCount(), count - 1);
    for (int i : {0, 1, count - 2})
        EXPECT_EQ(db->GetRecordPtr(i)->GetID(), ref->GetRecordPtr(i + 1)->GetID()) << i;
}
