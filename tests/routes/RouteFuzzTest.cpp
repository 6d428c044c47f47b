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
// range, truncated or flipped bytes): every load ends cleanly, the chains
// failing with the corrupt status; the sanitizer build checks that no
// record is lost or deleted twice.
namespace {
using Bytes = std::vector<unsigned char>;
constexpr std::size_t kRecords = 32;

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
        if (pilot)
            route = static_cast<CPilotRouteDB&>(set.Routes()).CreatePilotRecord();
        for (int e = 0; e < 4; ++e)
            route->AppendElement(new CRouteRefDBRec(nullptr, NullRouteKey()));
        set.Routes().AddRecord(*route);
    }
    std::string error;
    ASSERT_TRUE(set.Save(folder, error)) << error;
}

int LoadSet(bool pilot, const std::string& folder)
{
    CScriptedMessageBox boxes;
    CCapturedErrLog log;
    CRouteFileSet set(nullptr, pilot, 2);
    return set.Load(folder);
}
}  // namespace

TEST(RouteFuzz, BrokenChainsFailTheLoad)
{
    // Element record r of the first reference file: its next link.
    const auto next = [](int r) { return kRecords + static_cast<std::size_t>(r) * 24; };
    const struct {
        const char* what;
        bool pilot;
        std::size_t at;      // offset in the reference file
        std::uint16_t type;  // 0: leave the type
        std::uint16_t record;
    } cases[] = {
        {"loop", false, next(3), 497, 1},
        {"into the next route", false, next(2), 497, 6},
        {"past the file", false, next(1), 497, 999},
        {"record 0", false, next(1), 497, 0},
        {"foreign file", false, next(1), 496, 2},
        {"empty file", false, next(1), 498, 1},
        {"pilot loop", true, next(3), 253, 2},
        {"pilot shared", true, next(6), 253, 2},
        {"pilot free record", true, next(4), 253, 2000},
        {"pilot past the file", true, next(2), 253, 3000},
    };
    for (const auto& c : cases) {
        CTempDir dir;
        WriteSet(c.pilot, dir.Path());
        const std::string name = c.pilot ? "RTEREF.002" : "CRTEREF1.002";
        Bytes file = ReadAllBytes(dir.File(name));
        SetWord(file, c.at, c.type);
        SetWord(file, c.at + 2, c.record);
        FixChecksums(file);
        WriteAllBytes(dir.File(name), file);
        EXPECT_EQ(LoadSet(c.pilot, dir.Path()), CBaseDatabase::loadFailed) << c.what;
    }
}

TEST(RouteFuzz, TruncatedAndFlippedFilesLoadOrFailCleanly)
{
    std::mt19937 random(7);
    for (bool pilot : {false, true}) {
        CTempDir dir;
        WriteSet(pilot, dir.Path());
        CRouteFileSet names(nullptr, pilot, 2);
        for (const std::string& name : names.FileNames()) {
            const Bytes original = ReadAllBytes(dir.File(name));
            for (int round = 0; round < 40; ++round) {
                Bytes file = original;
                if (round % 2 == 0) {
                    file.resize(std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random));
                } else {
                    const std::size_t at =
                        std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random);
                    file[at] ^= static_cast<unsigned char>(1u << (round % 8));
                }
                if (round % 4 == 1)
                    FixChecksums(file);  // past the checksums, into the records and chains
                WriteAllBytes(dir.File(name), file);
                const int status = LoadSet(pilot, dir.Path());
                EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 5)
                    << name << " " << status;
            }
            WriteAllBytes(dir.File(name), original);
        }
    }
}
