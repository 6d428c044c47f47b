/*
 * Damages saved route sets on disk and checks how CRouteFileSet loads them. WriteSet saves a good
 * set of three routes with four elements each. The first test overwrites one link per case and
 * expects a load that drops a single route and reports it in a message box. The second cuts or
 * flips bytes in one file at a time and accepts only a few status codes. Both run for company and
 * pilot routes, in temporary folders.
 */
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/PilotRouteDB.h"
#include "DATABASE/ROUTES/PilotRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteReferenceDB.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "RouteFileSet.h"
#include "RouteTestUtil.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Broken route and reference files (loops, shared records, links out of
// range, truncated or flipped bytes): every load ends cleanly, a broken
// chain leaving its route out; the sanitizer build checks that no record
// is lost or deleted twice.
namespace {
using Bytes = std::vector<unsigned char>;
constexpr std::size_t kRecords = 32;

// Stores the high byte first, so 497 (0x01F1) becomes 01 F1. The caller must keep at + 1 inside
// the buffer, as nothing is checked here.
void SetWord(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

void WriteSet(bool pilot, const std::string& folder)
{
    CRouteFileSet set(nullptr, pilot, 2);
    for (int r = 0; r < 3; ++r) {
        std::unique_ptr<CCompRouteDBRec> route = set.Routes().CreateRecord();
        // The cast holds because the set was built with the same pilot flag. The assignment
        // deletes the record that CreateRecord made.
        if (pilot)
            route = static_cast<CPilotRouteDB&>(set.Routes()).CreatePilotRecord();
        for (int e = 0; e < 4; ++e)
            route->AppendElement(new CRouteRefDBRec(nullptr, NullRouteKey()));
        // The unique_ptr still owns the record after this call and deletes it at the end of each
        // pass.
        set.Routes().AddRecord(*route);
    }
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(set.Save(folder, error)) << error;
}

int LoadSet(bool pilot, const std::string& folder)
{
    // Both captures are declared before the set, so they outlive it. The set is destroyed before
    // the caller sees the status, so each round covers cleanup as well as loading.
    CScriptedMessageBox boxes;
    CCapturedErrLog log;
    CRouteFileSet set(nullptr, pilot, 2);
    return set.Load(folder);
}
}  // namespace

TEST(RouteFuzz, BrokenChainsLeaveOutTheirRoutes)
{
    // Element record r of the first reference file: its next link. Routes
    // 1 to 3 hold records 1-4, 5-8 and 9-12.
    const auto next = [](int r) { return kRecords + static_cast<std::size_t>(r) * 24; };
    // In "loop", record 3 at offset 32 + 3 * 24 = 104 points back to 1, giving 1, 2, 3, 1, and
    // route 1 goes. In "into the next route", route 1 runs 1, 2, 6, 7, 8 and is kept with five
    // elements; route 2 then meets record 6, already taken, and is the one left out. "pilot
    // shared" is the reverse: route 2 runs 5, 6, 2 into a record of route 1.
    const struct {
        const char* what;
        bool pilot;
        std::size_t at;      // offset in the reference file
        std::uint16_t type;  // 0: leave the type
        std::uint16_t record;
        int leftOut;                // the route left out (1-based)
        std::vector<int> elements;  // element counts of the routes kept
    } cases[] = {
        {"loop", false, next(3), 497, 1, 1, {4, 4}},
        {"into the next route", false, next(2), 497, 6, 2, {5, 4}},
        {"past the file", false, next(1), 497, 999, 1, {4, 4}},
        {"record 0", false, next(1), 497, 0, 1, {4, 4}},
        {"foreign file", false, next(1), 496, 2, 1, {4, 4}},
        {"empty file", false, next(1), 498, 1, 1, {4, 4}},
        {"pilot loop", true, next(3), 253, 2, 1, {4, 4}},
        {"pilot shared", true, next(6), 253, 2, 2, {4, 4}},
        {"pilot free record", true, next(4), 253, 2000, 1, {4, 4}},
        {"pilot past the file", true, next(2), 253, 3000, 1, {4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        WriteSet(c.pilot, dir.Path());
        const std::string name = c.pilot ? "RTEREF.002" : "CRTEREF1.002";
        Bytes file = ReadAllBytes(dir.File(name));
        SetWord(file, c.at, c.type);
        SetWord(file, c.at + 2, c.record);
        // Must follow both writes, so that the load gets past the checksums and meets the bad link
        // itself.
        FixChecksums(file);
        WriteAllBytes(dir.File(name), file);

        CScriptedMessageBox boxes;
        CCapturedErrLog log;
        CRouteFileSet set(nullptr, c.pilot, 2);
        // A dropped route is no load failure: the status stays 0 and the single message box
        // carries the news.
        ASSERT_EQ(set.Load(dir.Path()), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  "Corruption of data detected. Recommended action is to delete the database.\n\n"
                  "Routes left out: " +
                      std::to_string(c.leftOut));
        std::vector<int> elements;
        for (int r = 0; r < set.Routes().GetRecordCount(); ++r)
            elements.push_back(set.Routes().GetRoute(r)->GetElementCount());
        EXPECT_EQ(elements, c.elements);
        // What is kept saves as a consistent set.
        CTempDir again;
        std::string error;
        ASSERT_TRUE(set.Save(again.Path(), error)) << error;
        CRouteFileSet back(nullptr, c.pilot, 2);
        ASSERT_EQ(back.Load(again.Path()), 0);
        EXPECT_EQ(back.Routes().GetRecordCount(), 2);
        // The same capture is still active, so an unchanged count shows that the second load
        // raised no message.
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
}

TEST(RouteFuzz, TruncatedAndFlippedFilesLoadOrFailCleanly)
{
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(7);
    for (bool pilot : {false, true}) {
        CTempDir dir;
        WriteSet(pilot, dir.Path());
        // Never loaded; it only supplies the file names of this kind of set.
        CRouteFileSet names(nullptr, pilot, 2);
        for (const std::string& name : names.FileNames()) {
            const Bytes original = ReadAllBytes(dir.File(name));
            for (int round = 0; round < 40; ++round) {
                Bytes file = original;
                // Even rounds shorten the file by at least one byte, possibly to nothing. Odd
                // rounds flip one bit, and since round is odd only bits 1, 3, 5 and 7 come up. The
                // size() - 1 bound needs a file that isn't empty.
                if (round % 2 == 0) {
                    file.resize(std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random));
                } else {
                    const std::size_t at =
                        std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random);
                    file[at] ^= static_cast<unsigned char>(1u << (round % 8));
                }
                // Holds for rounds 1, 5, 9 and so on, half of the flips. The other flips and all
                // cut files keep their old checksums.
                if (round % 4 == 1)
                    FixChecksums(file);  // past the checksums, into the records and chains
                WriteAllBytes(dir.File(name), file);
                const int status = LoadSet(pilot, dir.Path());
                EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 5)
                    << name << " " << status;
            }
            // Puts the good bytes back, so that the next file is tested with only its own damage.
            WriteAllBytes(dir.File(name), original);
        }
    }
}
