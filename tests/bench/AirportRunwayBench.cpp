/*
 * Measures loading an airport file and a runway file, a plain read of the same bytes for
 * comparison, and a single runway lookup. A shared fixture writes both files on first use, before
 * the timed loops run, and the benchmarks take paths and byte counts from it.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Loading an airport file of 30,000 airports and a runway file of 30,000
// runway lists (1 to 4 runways each, 75,000 runways), against a plain read
// of the same bytes.
namespace {
constexpr int kAirports = 30000;

struct Fixture {
    CTempDir dir;
    std::string airportPath;
    std::string runwayPath;
    std::int64_t airportBytes = 0;
    std::int64_t runwayBytes = 0;
    Fixture()
    {
        CAirportDB airports;
        airports.SetSystemType(3);
        airports.SetMaxRecords(kAirports);
        airports.SetFileName("AIR.001");
        CJeppRunwayDB runways;
        runways.SetSystemType(3);
        runways.SetFileName("RWY.001");
        char id[16];
        for (int i = 0; i < kAirports; ++i) {
            // Identifiers repeat after 10,000, so three airports share each one.
            std::snprintf(id, sizeof id, "K%04d", i % 10000);
            CAirportRec rec;
            rec.SetIdent(id);
            rec.SetPosition(CDbLatLon((i % 3000) * 1e-4), CDbLatLon((i % 7000) * 1e-4));
            rec.SetElevation(i % 9000);
            airports.AddRecord(rec);
            CRunwayPDR list;
            list.SetAirport(0x12, static_cast<std::uint16_t>(i));
            // Runs 1 to 4 times as i % 4 goes from 0 to 3, which averages 2.5 runways per list.
            // The designator codes come out as 4, 40, 76 and 112 and so fit the byte.
            for (int r = 0; r <= i % 4; ++r) {
                CRunwayDescriptor rwy;
                rwy.SetDesignatorCode(static_cast<std::uint8_t>(4 * (1 + r * 9)));
                rwy.SetLength(static_cast<std::uint16_t>(6000 + r));
                list.AddRunway(rwy);
            }
            runways.AddRunwayList(list);
        }
        // With number 0 the file name stays as set, including its extension 001.
        airports.SaveFile(dir.Path(), 0);
        runways.SaveFile(dir.Path(), 0);
        airportPath = dir.File("AIR.001");
        runwayPath = dir.File("RWY.001");
        airportBytes = FileBytes({airportPath});
        runwayBytes = FileBytes({runwayPath});
    }
};

Fixture& Files()
{
    // Built on the first call and kept until the program ends, so the paths stay valid for all
    // benchmarks and the files are written once.
    static Fixture f;
    return f;
}

void BM_LoadAirportFile(benchmark::State& state)
{
    Fixture& f = Files();
    // One database serves all iterations, so a repeated load also has to replace the contents of
    // the one before.
    CAirportDB db;
    db.SetSystemType(3);
    LoadFilesEachIteration(state, {f.airportPath}, f.airportBytes, [&](const std::string& p) {
        return db.LoadFile(p, nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_LoadAirportFile)->Unit(benchmark::kMillisecond);

void BM_LoadRunwayFile(benchmark::State& state)
{
    Fixture& f = Files();
    CJeppRunwayDB db;
    db.SetSystemType(3);
    LoadFilesEachIteration(state, {f.runwayPath}, f.runwayBytes, [&](const std::string& p) {
        return db.LoadFile(p, nullptr, nullptr, nullptr, nullptr);
    });
}
BENCHMARK(BM_LoadRunwayFile)->Unit(benchmark::kMillisecond);

void BM_PlainReadBoth(benchmark::State& state)
{
    Fixture& f = Files();
    PlainReadEachIteration(state, {f.airportPath, f.runwayPath}, f.airportBytes + f.runwayBytes);
}
BENCHMARK(BM_PlainReadBoth)->Unit(benchmark::kMillisecond);

void BM_RunwayByRunningNumber(benchmark::State& state)
{
    Fixture& f = Files();
    CJeppRunwayDB db;
    db.SetSystemType(3);
    db.LoadFile(f.runwayPath, nullptr, nullptr, nullptr, nullptr);
    CVkrDatabaseKey key(0, 12345, -1, -1, -1, 3);
    key.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    for (auto _ : state) {
        // 7919 shares no factor with 70000, so the key passes through all 70000 numbers before it
        // repeats, jumping around the file instead of walking it. The range stays below the 75,000
        // runways written.
        key.m_nPart[1] = (key.m_nPart[1] + 7919) % 70000;
        benchmark::DoNotOptimize(db.GetRecord(key));
    }
}
BENCHMARK(BM_RunwayByRunningNumber);
}  // namespace
