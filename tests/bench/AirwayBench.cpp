/*
 * Times the two ways an airway file is used: loading it whole, and querying it once loaded. The
 * first call of Files() generates the file in a temporary directory, and both benchmarks then read
 * that same file. Each calls Files() before its timing loop, so generating the data is not
 * counted.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppAirwayDB.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestPointDB.h"

// Airway files: loading 20,000 airways of 12 fixes, and the lookups by
// identifier and by fix on the loaded database.
namespace {
constexpr int kAirways = 20000;
constexpr int kFixes = 12;

std::string AirwayId(int i)
{
    // The remainder picks the letter and the quotient the number, so no two indices share an
    // identifier: 0 gives A1, 10 gives B2, 19999 gives B2223.
    static const char kLetters[] = "ABGJLRUVW";
    return std::string(1, kLetters[i % 9]) + std::to_string(i / 9 + 1);
}

struct Fixture {
    CTempDir dir;
    std::string path;
    std::int64_t bytes = 0;
    std::vector<std::string> ids;
    Fixture()
    {
        CJeppAirwayDB db;
        db.SetSystemType(2);
        db.SetHeaderSize(8);
        db.SetDBType(0xA9);
        db.SetMaxRecords(65535);
        db.SetFileName("AWY.DAT");
        for (int i = 0; i < kAirways; ++i)
            ids.push_back(AirwayId(i));
        // Text order, so A10 comes before A2; the records are added in this order.
        std::sort(ids.begin(), ids.end());
        for (int i = 0; i < kAirways; ++i) {
            CJeppAirwayRec rec;
            rec.SetID(ids[static_cast<std::size_t>(i)]);
            rec.SetAltitudeClass(CJeppAirwayRec::altHigh);
            // Fixes of one airway lie 131 apart, airway 0 running from 0 to 1441. The remainder
            // keeps every number below 60000, within 16 bits: airway 10000 starts at 70000, stored
            // as 10000.
            for (int f = 0; f < kFixes; ++f)
                rec.AddFix(
                    {CJeppAirwayFix::MakeRef(0xA4, static_cast<std::uint16_t>((i * 7 + f * 131) % 60000)), 0,
                     0});
            db.AddRecord(rec);
        }
        db.SaveFile(dir.Path(), 9);
        // The 9 given to SaveFile returns here as the extension.
        path = dir.File("AWY.009");
        bytes = FileBytes({path});
    }
};

Fixture& Files()
{
    static Fixture f;
    return f;
}

void BM_LoadAirways(benchmark::State& state)
{
    Fixture& f = Files();
    CJeppAirwayDB db;
    db.SetSystemType(2);
    LoadFilesEachIteration(state, {f.path}, f.bytes, [&](const std::string& p) {
        return db.LoadFile(p, nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_LoadAirways)->Unit(benchmark::kMillisecond);

void BM_AirwayLookups(benchmark::State& state)
{
    Fixture& f = Files();
    CDatabaseSet set;
    set.AddDatabase(std::make_unique<CTestPointDB>(0xA4));  // the fixes' member
    auto db = std::make_unique<CJeppAirwayDB>();
    db->SetSystemType(2);
    db->LoadFile(f.path, nullptr, nullptr, nullptr, nullptr);
    db->SetDatabaseSet(&set);
    // Taken before the move below, which hands the database over to the set.
    const CJeppAirwayDB* airways = db.get();
    set.AddDatabase(std::move(db));
    std::size_t i = 0;
    for (auto _ : state) {
        CStringArray names;
        CKeyList keys;
        airways->ListMatchingKeys(f.ids[i % f.ids.size()], CVkrDatabaseKey(1, -1, -1, -1, -1, 3), names,
                                  keys);
        airways->ListAirwaysAtFix(CVkrDatabaseKey(0, static_cast<int>(i % 60000), -1, -1, -1, 3),
                                  CVkrDatabaseKey(1, -1, -1, -1, -1, 3), names, keys);
        if (keys.GetSize() < 1)
            state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(keys.GetSize());
        // 7919 shares no factor with 20000 or 60000, so the steps reach every identifier and fix
        // number before repeating: 0, 7919, 15838, then 3757 among the identifiers.
        i += 7919;
    }
}
BENCHMARK(BM_AirwayLookups);
}  // namespace
