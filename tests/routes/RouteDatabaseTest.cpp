/*
 * Tests the company and pilot route databases at two levels: in memory, where adding, replacing
 * and deleting routes must respect an element budget, and on disk, where a route's elements become
 * a chain of records in separate reference files. The file tests build routes of GAP elements with
 * AddGapRoute, save them through CRouteFileSet, inspect the raw bytes and load them into a second
 * set. Saving numbers the elements into chains; loading links them back into their routes and
 * leaves one record in a reference file. Element length and system type are also set through free
 * functions outside the database objects, so some tests call those before building routes.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBFreeRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteReferenceDB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "RouteFileSet.h"
#include "RouteTestUtil.h"
#include "support/CountingHeap.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Route databases and their reference files: budgets, file forms, linking
// and distributing the element chains.
namespace {
using Bytes = std::vector<unsigned char>;
constexpr std::size_t kHeader = 16;  // file header of system types 0-2
// The 16 bytes after the header hold the record count at +0, the record length at +2 and the
// capacity at +10, so record 0 starts at byte 32. The tests that read single words save with type
// 2, for which these offsets hold.
constexpr std::size_t kRecords = kHeader + 16;

// Joins two bytes with the high byte first, so 0x01 0xF1 gives 497. There is no bounds check: at
// and at + 1 must lie inside the buffer.
std::uint16_t Word(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// A route of count GAP elements.
template <class Route>
void FillGaps(Route& route, int count)
{
    // The element is handed over as a raw pointer and nothing here deletes it, so the route has to
    // own it from then on.
    for (int i = 0; i < count; ++i)
        route.AppendElement(new CRouteRefDBRec(nullptr, NullRouteKey()));
}

// Returns what AddRecord returns: the new route's index, -1 for a route without elements or a full
// route table, or -2 when the elements would pass the limit.
int AddGapRoute(CCompRouteDB& db, int count, const std::string& name = "R")
{
    // Callers may pass a pilot database through the base reference, so the kind of record is
    // chosen by the runtime type. The record is destroyed on return, so the database cannot go on
    // referring to it.
    std::unique_ptr<CCompRouteDBRec> route;
    if (auto* pilot = dynamic_cast<CPilotRouteDB*>(&db))
        route = pilot->CreatePilotRecord();
    else
        route = db.CreateRecord();
    route->SetName(name);
    FillGaps(*route, count);
    return db.AddRecord(*route);
}
}  // namespace

TEST(RouteBudget, MemorySizeGivesTheElementLimitWithinTheFourFiles)
{
    CCapturedErrLog log;
    CCompRouteDB db;
    db.SetSystemType(1);
    // Before SetMemorySize is called the limit is 57,999, one less than the 58,000 records a
    // company reference file reports as its maximum.
    EXPECT_EQ(db.GetElementLimit(), 57999);
    // The limit is the budget less 16 bytes and an amount that depends on the type, divided by 14
    // and rounded down: 55,980 / 14 = 3998.57 gives 3998. With 1000 bytes the subtraction goes
    // below zero and must end at 0. The upper bound is 4 x 58,000 = 232,000.
    const struct {
        int bytes, type, limit;
    } cases[] = {
        {60000, 1, 3998},                           // (60000 - 16 - 4004) / 14
        {60000, 0, 4267},                           // (60000 - 16 - 240) / 14
        {60000, 3, 3998}, {1000, 1, 0},             // not enough memory: no elements, never a wrapped number
        {0, 0, 0},        {0x7FFFFFFF, 2, 232000},  // never more than the four reference files hold
    };
    for (const auto& c : cases) {
        db.SetMemorySize(c.bytes, c.type);
        EXPECT_EQ(db.GetElementLimit(), c.limit) << c.bytes << " " << c.type;
        // The budget is reported as it was given, even where the limit was held at 0 or at
        // 232,000.
        EXPECT_EQ(db.GetMemorySize(), c.bytes);
    }
    const int before = db.GetElementLimit();
    // Type 4 is refused with one logged assertion, and the limit of 232,000 from the last case
    // stays.
    db.SetMemorySize(60000, 4);
    EXPECT_EQ(db.GetElementLimit(), before);
    EXPECT_EQ(log.Assertions(), 1);
}

TEST(RouteBudget, AddReplaceDeleteKeepTheCount)
{
    CCompRouteDB db;
    db.SetSystemType(2);
    db.SetMemorySize(16 + 4004 + 14 * 10, 2);  // 10 elements
    ASSERT_EQ(db.GetElementLimit(), 10);
    EXPECT_EQ(AddGapRoute(db, 0), -1);  // no elements
    EXPECT_EQ(AddGapRoute(db, 4), 0);
    EXPECT_EQ(AddGapRoute(db, 7), -2);  // past the limit: nothing changes
    EXPECT_EQ(db.GetRecordCount(), 1);
    // 4 + 6 uses the ten exactly. Had the refused seven been counted, this route would no longer
    // fit.
    EXPECT_EQ(AddGapRoute(db, 6), 1);
    EXPECT_EQ(db.GetFreeElementCount(), 0);

    // A refused replacement keeps the route.
    auto big = db.CreateRecord();
    FillGaps(*big, 5);
    // A replacement is charged for the difference: 10 - 4 + 5 = 11 is refused, while the three
    // elements below give 10 - 4 + 3 = 9 and leave one free.
    EXPECT_FALSE(db.ReplaceRecord(0, *big));
    EXPECT_EQ(db.GetRoute(0)->GetElementCount(), 4);
    auto small = db.CreateRecord();
    FillGaps(*small, 3);
    EXPECT_TRUE(db.ReplaceRecord(0, *small));
    EXPECT_EQ(db.GetFreeElementCount(), 1);

    EXPECT_FALSE(db.DeleteRecord(2));  // index == count
    EXPECT_FALSE(db.DeleteRecord(-1));
    EXPECT_TRUE(db.DeleteRecord(1));
    // Deleting the route of six leaves the three elements of route 0 in use, so 10 - 3 = 7 are
    // free.
    EXPECT_EQ(db.GetFreeElementCount(), 7);
    EXPECT_EQ(db.GetRecordCount(), 1);

    // The pilot database holds 200 routes and 2499 elements.
    SetRouteElementLength(24);
    CPilotRouteDB pilot(2);
    pilot.SetSystemType(2);
    EXPECT_EQ(pilot.GetElementLimit(), 2499);
    // The two pilot limits are reached separately. Here 98 + 199 = 297 elements are far below
    // 2499, so the next refusal is for the route count and gives -1. The second database uses up
    // its elements with only 25 routes and gets -2.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(AddGapRoute(pilot, i == 0 ? 98 : 1), i);
    EXPECT_EQ(AddGapRoute(pilot, 1), -1);
    CPilotRouteDB fuller(2);
    fuller.SetSystemType(2);
    for (int i = 0; i < 25; ++i)
        ASSERT_GE(AddGapRoute(fuller, i < 24 ? 98 : 147), 0) << i;  // 24 x 98 + 147 = 2499
    EXPECT_EQ(AddGapRoute(fuller, 1), -2);
}

// A change that runs out of memory part way changes nothing: the routes and
// the count of elements in use stay as they were.
TEST(RouteBudget, ChangeThatRunsOutOfMemoryKeepsTheCount)
{
    SetRouteElementLength(24);
    // Recounts the elements from the routes themselves, as an independent check on the running
    // count the database keeps.
    const auto sumOfRoutes = [](const CCompRouteDB& db) {
        int sum = 0;
        for (int i = 0; i < db.GetRecordCount(); ++i)
            sum += db.GetRoute(i)->GetElementCount();
        return sum;
    };
    const struct {
        const char* name;
        std::function<bool(CCompRouteDB&)> change;
    } changes[] = {
        {"add", [](CCompRouteDB& db) { return AddGapRoute(db, 5, "NEW") >= 0; }},
        {"replace",
         [](CCompRouteDB& db) {
             // Building the replacement allocates as well, so for small n the failure can come
             // before ReplaceRecord is reached.
             std::unique_ptr<CCompRouteDBRec> route = db.CreateRecord();
             route->SetName("R1");
             FillGaps(*route, 2);
             return db.ReplaceRecord(1, *route);
         }},
        {"delete", [](CCompRouteDB& db) { return db.DeleteRecord(0); }},
    };
    for (const bool pilot : {false, true})
        for (const auto& c : changes)
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(pilot ? "pilot " : "company ") + c.name + ", allocation " +
                             std::to_string(n));
                // Bounds the loop, which otherwise ends only when a round passes without a failed
                // allocation.
                ASSERT_LT(n, 1000);
                // A fresh database for every round keeps the state left by one failure out of the
                // next.
                std::unique_ptr<CCompRouteDB> db =
                    pilot ? std::make_unique<CPilotRouteDB>(2) : std::make_unique<CCompRouteDB>();
                db->SetSystemType(2);
                ASSERT_EQ(AddGapRoute(*db, 3, "R0"), 0);
                ASSERT_EQ(AddGapRoute(*db, 4, "R1"), 1);
                bool changed = false, failed = false;
                {
                    // The failure is armed around the change alone: the set-up is done by then,
                    // and the expectations below, which may allocate themselves, run after it is
                    // gone. Failed() therefore has to be read inside this block.
                    CFailingAllocation failing(n);
                    try {
                        changed = c.change(*db);
                    } catch (const std::bad_alloc&) {
                    }
                    failed = failing.Failed();
                }
                // Must hold in every outcome, whether the change succeeded, was refused or threw.
                EXPECT_EQ(db->GetElementsInUse(), sumOfRoutes(*db));
                // No allocation failed, so n has gone past the last one the change makes. The
                // change must then have succeeded, and this case is finished.
                if (!failed) {
                    EXPECT_TRUE(changed);
                    break;
                }
                // A change may survive a failed allocation and still succeed; then only the count
                // check above applies. Otherwise both routes remain with 3 + 4 = 7 elements.
                if (!changed) {
                    EXPECT_EQ(db->GetRecordCount(), 2);
                    EXPECT_EQ(db->GetElementsInUse(), 7);
                }
            }
}

TEST(RouteReferenceFiles, CompanyFileHoldsItsRecordsAndCountsThemInTheCapacity)
{
    CTempDir dir;
    SetRouteSystemType(2);
    CRouteFileSet set(nullptr, false, 2);
    AddGapRoute(set.Routes(), 10);
    std::string error;
    ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
    const Bytes file = ReadAllBytes(dir.File("CRTEREF1.002"));
    // Ten elements and record 0 make 11 records: 32 + 11 x 24 = 296 bytes.
    ASSERT_EQ(file.size(), kRecords + 11 * 24);
    EXPECT_EQ(Word(file, kHeader), 11);       // records
    EXPECT_EQ(Word(file, kHeader + 2), 24);   // record length
    EXPECT_EQ(Word(file, kHeader + 10), 11);  // capacity field: the record count
    EXPECT_EQ(set.RefFile(0)->GetMaxRecords(), 58000);
    // Record 0 belongs to no route. Both of its link words are 0xFFFF and its other bytes are
    // zero.
    const Bytes record0(file.begin() + kRecords, file.begin() + kRecords + 24);
    Bytes expected(24, 0);
    expected[0] = expected[1] = expected[2] = expected[3] = 0xFF;
    EXPECT_EQ(record0, expected);
    // The chain: 497/2 ... 497/10, the last element ends it.
    EXPECT_EQ(Word(file, kRecords + 24), 497);
    EXPECT_EQ(Word(file, kRecords + 24 + 2), 2);
    EXPECT_EQ(Word(file, kRecords + 10 * 24), 0xFFFF);
    EXPECT_EQ(Word(file, kRecords + 10 * 24 + 2), 0xFFFF);
    // The other files hold record 0 only; CROUTE's capacity field is its route count.
    EXPECT_EQ(ReadAllBytes(dir.File("CRTEREF2.003")).size(), kRecords + 24);
    const Bytes routes = ReadAllBytes(dir.File("CROUTE.001"));
    EXPECT_EQ(Word(routes, kHeader + 10), 1);
    // A route record names the start of its chain by file type at +8 and record number at +10, and
    // has its element count at +13. The first chain starts at 1 because record 0 is reserved.
    EXPECT_EQ(Word(routes, kRecords + 8), 497);
    EXPECT_EQ(Word(routes, kRecords + 10), 1);
    EXPECT_EQ(routes[kRecords + 13], 10);

    // Read back: linked into the route, the reference files hold record 0 only.
    CRouteFileSet back(nullptr, false, 2);
    ASSERT_EQ(back.Load(dir.Path()), 0);
    EXPECT_EQ(back.Routes().GetRoute(0)->GetElementCount(), 10);
    EXPECT_EQ(back.Routes().GetElementsInUse(), 10);
    EXPECT_EQ(back.RefFile(0)->GetRecordCount(), 1);
    // The capacity words in the files were 11 and 1, yet loading gives the full capacities of
    // 58,000 and 2000. Taking the words as they stand would leave no room for another route.
    EXPECT_EQ(back.RefFile(0)->GetMaxRecords(), 58000);
    EXPECT_EQ(back.Routes().GetMaxRecords(), 2000);
}

TEST(RouteReferenceFiles, ChainsCrossFromTheFirstFileIntoTheSecond)
{
    CTempDir dir;
    CRouteFileSet set(nullptr, false, 2);
    // Raises the element limit to 232,000. The 58,003 elements added below would not fit the
    // default of 57,999 seen for type 1.
    set.Routes().SetMemorySize(0x7FFFFFFF, 2);
    AddGapRoute(set.Routes(), 200, "A");
    for (int i = 0; i < 289; ++i)
        ASSERT_GE(AddGapRoute(set.Routes(), 200, "B"), 0);  // 58,000 elements
    ASSERT_GE(AddGapRoute(set.Routes(), 3, "C"), 0);
    std::string error;
    ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
    const Bytes first = ReadAllBytes(dir.File("CRTEREF1.002"));
    ASSERT_EQ(Word(first, kHeader), 58001);
    // The last route before C ends at record 58,000; C starts in CRTEREF2 at record 1.
    const std::size_t last = kRecords + 58000 * 24;
    EXPECT_EQ(Word(first, last), 0xFFFF);
    const Bytes second = ReadAllBytes(dir.File("CRTEREF2.003"));
    // Record 0 and the three elements of C.
    EXPECT_EQ(Word(second, kHeader), 4);
    const Bytes routes = ReadAllBytes(dir.File("CROUTE.001"));
    // C is the 291st route and a route record takes 14 bytes, so its record begins 290 x 14 bytes
    // after the first.
    EXPECT_EQ(Word(routes, kRecords + 291 * 14 - 14 + 8), 498);
    EXPECT_EQ(Word(routes, kRecords + 291 * 14 - 14 + 10), 1);

    // A route split over the two files: its element at record 58,000 points to (498, 1).
    CRouteFileSet split(nullptr, false, 2);
    split.Routes().SetMemorySize(0x7FFFFFFF, 2);
    for (int i = 0; i < 291; ++i)
        ASSERT_GE(AddGapRoute(split.Routes(), 199), 0);  // 57,909 elements
    // Records 57,910 to 58,000 take the first 91 elements of S; the other 159 go into the second
    // file from record 1.
    ASSERT_GE(AddGapRoute(split.Routes(), 250, "S"), 0);
    ASSERT_TRUE(split.Save(dir.Path(), error)) << error;
    const Bytes crossing = ReadAllBytes(dir.File("CRTEREF1.002"));
    EXPECT_EQ(Word(crossing, last), 498);
    EXPECT_EQ(Word(crossing, last + 2), 1);
    CRouteFileSet back(nullptr, false, 2);
    ASSERT_EQ(back.Load(dir.Path()), 0);
    // Getting all 250 back shows that loading followed the link from one file into the other.
    EXPECT_EQ(back.Routes().GetRoute(291)->GetElementCount(), 250);
    for (int i = 0; i < back.RefFileCount(); ++i)
        EXPECT_EQ(back.RefFile(i)->GetRecordCount(), 1);
}

TEST(RouteReferenceFiles, PilotFileAlwaysHas2500RecordsWithAFreeChain)
{
    CTempDir dir;
    CRouteFileSet set(nullptr, true, 2);
    ASSERT_EQ(AddGapRoute(set.Routes(), 4), 0);
    ASSERT_EQ(AddGapRoute(set.Routes(), 3), 1);
    // The refused empty route takes neither an index nor a record, so the next route gets index 2
    // and starts at record 8.
    ASSERT_EQ(AddGapRoute(set.Routes(), 0), -1);
    ASSERT_EQ(AddGapRoute(set.Routes(), 29), 2);  // 36 elements: records 1-36, 37 in use
    std::string error;
    ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
    const Bytes file = ReadAllBytes(dir.File("RTEREF.002"));
    ASSERT_EQ(file.size(), kRecords + 2500 * 24);
    EXPECT_EQ(Word(file, kHeader), 2500);
    const auto record = [&](int i) { return kRecords + static_cast<std::size_t>(i) * 24; };
    // 2500 records less the 37 in use leave 2463 free. Record 0 points to the first free one, 37,
    // which repeats the count and points on to 38; record 2499 ends the free chain with 0xFFFF.
    EXPECT_EQ(Word(file, record(0)), 253);
    EXPECT_EQ(Word(file, record(0) + 2), 37);
    EXPECT_EQ(Word(file, record(0) + 4), 2463);
    EXPECT_EQ(Word(file, record(37)), 253);
    EXPECT_EQ(Word(file, record(37) + 2), 38);
    EXPECT_EQ(Word(file, record(37) + 4), 2463);
    EXPECT_EQ(Word(file, record(2499) + 2), 0xFFFF);
    // Chains: 1-4, then 5 -> 6 -> 7 -> (0, 0), the next route from 8.
    EXPECT_EQ(Word(file, record(4)), 0);
    // A pilot chain ends in (0, 0), where a company chain ends in 0xFFFF twice.
    EXPECT_EQ(Word(file, record(4) + 2), 0);
    EXPECT_EQ(Word(file, record(5)), 253);
    EXPECT_EQ(Word(file, record(5) + 2), 6);
    EXPECT_EQ(Word(file, record(6) + 2), 7);
    EXPECT_EQ(Word(file, record(7)), 0);
    EXPECT_EQ(Word(file, record(7) + 2), 0);
    const Bytes routes = ReadAllBytes(dir.File("ROUTE.001"));
    EXPECT_EQ(Word(routes, kHeader + 10), 200);  // the pilot file carries its capacity
    // The starts follow from the lengths before them: 1 + 4 = 5 and 5 + 3 = 8.
    EXPECT_EQ(Word(routes, kRecords + 14 + 10), 5);
    EXPECT_EQ(Word(routes, kRecords + 28 + 10), 8);

    CRouteFileSet back(nullptr, true, 2);
    ASSERT_EQ(back.Load(dir.Path()), 0);
    EXPECT_EQ(back.Routes().GetRoute(1)->GetElementCount(), 3);
    EXPECT_EQ(back.Routes().GetElementsInUse(), 36);
    EXPECT_EQ(back.RefFile(0)->GetRecordCount(), 1);  // the free records are deleted
    EXPECT_EQ(back.Routes().GetElementLimit(), 2499);
}

TEST(RouteReferenceFiles, SavedSetsReloadByteForByteInEverySystemType)
{
    // Runs eight combinations of type and database kind. Whole files are compared, so the check
    // does not depend on the offsets above, which leave out type 3.
    for (int type = 0; type <= 3; ++type) {
        for (bool pilot : {false, true}) {
            CTempDir dir, again;
            CRouteFileSet set(nullptr, pilot, type);
            AddGapRoute(set.Routes(), 5, "ONE");
            AddGapRoute(set.Routes(), 2, " TWO");
            std::string error;
            ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
            CRouteFileSet back(nullptr, pilot, type);
            ASSERT_EQ(back.Load(dir.Path()), 0) << type << pilot;
            ASSERT_TRUE(back.Save(again.Path(), error)) << error;
            for (const std::string& name : set.FileNames())
                EXPECT_EQ(ReadAllBytes(dir.File(name)), ReadAllBytes(again.File(name)))
                    << name << " " << type;
        }
    }
}

TEST(RouteReferenceFiles, EmptyRouteNamesNoChain)
{
    // A route emptied in the editor and stored keeps no link into the next route's chain.
    CTempDir dir;
    for (bool pilot : {false, true}) {
        CRouteFileSet set(nullptr, pilot, 2);
        AddGapRoute(set.Routes(), 2, "A");
        AddGapRoute(set.Routes(), 3, "B");
        // Adding an empty route is refused, so one can only be made here by replacing a filled
        // one. The explicit unique_ptr gives both branches of the conditional the same type.
        auto empty = pilot ? std::unique_ptr<CCompRouteDBRec>(
                                 static_cast<CPilotRouteDB&>(set.Routes()).CreatePilotRecord())
                           : set.Routes().CreateRecord();
        ASSERT_TRUE(set.Routes().ReplaceRecord(0, *empty));
        std::string error;
        ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
        CRouteFileSet back(nullptr, pilot, 2);
        ASSERT_EQ(back.Load(dir.Path()), 0);
        EXPECT_EQ(back.Routes().GetRoute(0)->GetElementCount(), 0);
        EXPECT_EQ(back.Routes().GetRoute(1)->GetElementCount(), 3);
    }
}

TEST(RouteReferenceFiles, PilotChainToAMissingRecordShowsTheCorruptionMessage)
{
    CTempDir dir;
    CRouteFileSet set(nullptr, true, 2);
    AddGapRoute(set.Routes(), 3);
    AddGapRoute(set.Routes(), 2);
    std::string error;
    ASSERT_TRUE(set.Save(dir.Path(), error)) << error;
    // Route 1 starts at a record number beyond the file.
    Bytes routes = ReadAllBytes(dir.File("ROUTE.001"));
    routes[kRecords + 14 + 10] = 0x27;  // 10000
    routes[kRecords + 14 + 11] = 0x10;
    // The checksums are brought up to date so that the load gets as far as the broken chain
    // instead of meeting a checksum mismatch.
    FixChecksums(routes);
    WriteAllBytes(dir.File("ROUTE.001"), routes);
    // Has to exist before Load runs, since Load raises the message that is examined below.
    CScriptedMessageBox boxes;
    CCapturedErrLog log;
    CRouteFileSet back(nullptr, true, 2);
    EXPECT_EQ(back.Load(dir.Path()), 0);
    // Load still returned 0: a lost route is reported through the message and GetRoutesLeftOut,
    // not through the result. The message counts routes from 1, so index 1 appears as 2, followed
    // by the route's name.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Corruption of data detected. Recommended action is to delete the database.\n\n"
              "Routes left out: 2 (R)");
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    // The other route is kept whole (the sanitizer build checks that every
    // element is deleted once).
    ASSERT_EQ(back.Routes().GetRecordCount(), 1);
    EXPECT_EQ(back.Routes().GetRoute(0)->GetElementCount(), 3);
    // The load says how many it left out; a whole set's load leaves none.
    EXPECT_EQ(back.Routes().GetRoutesLeftOut(), 1);
    CTempDir good;
    // Saving the same set a second time also relies on the first Save having left its routes in
    // place.
    ASSERT_TRUE(set.Save(good.Path(), error)) << error;
    CRouteFileSet whole(nullptr, true, 2);
    ASSERT_EQ(whole.Load(good.Path()), 0);
    EXPECT_EQ(whole.Routes().GetRecordCount(), 2);
    EXPECT_EQ(whole.Routes().GetRoutesLeftOut(), 0);
}
