/*
 * Measures how fast LoadFileSerialize takes in point files, beside a plain read of the same files.
 * A fixture writes the files once into a temporary folder, and both benchmarks then run over its
 * path list and byte total.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "platform/core/File.h"
#include "support/TempDir.h"
#include "support/TestPointDB.h"

// Loading member files of fixed 10-byte records: 16 files of 62,500 records
// (one million records, 10 MB of records), against a plain read of the same bytes.
namespace {
constexpr int kFiles = 16;
constexpr int kRecords = 62500;

struct Fixture {
    CTempDir dir;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    Fixture()
    {
        CTestPointDB db(0x00A4, kRecords);
        db.SetSystemType(2);
        // Identifiers stay distinct because 62,500 is below 99,999; positions repeat every 21,000
        // records, the common period of 3,000 and 7,000.
        for (int i = 0; i < kRecords; ++i)
            db.AddRecord(
                CTestPointRec("W" + std::to_string(i % 99999), (i % 3000) * 1e-4, (i % 7000) * 1e-4));
        for (int f = 1; f <= kFiles; ++f) {
            db.SaveFile(dir.Path(), f);
            // Pads the number to three digits, POINTS.009 then POINTS.010, which holds up to 99
            // files.
            paths.push_back(dir.File("POINTS." + std::string(f < 10 ? "00" : "0") + std::to_string(f)));
        }
        bytes = FileBytes(paths);
    }
};

Fixture& Files()
{
    static Fixture f;
    return f;
}

void BM_LoadMemberFiles(benchmark::State& state)
{
    Fixture& f = Files();
    CTestPointDB db;
    db.SetSystemType(2);
    LoadFilesEachIteration(state, f.paths, f.bytes,
                           [&](const std::string& p) { return db.LoadFileSerialize(p); });
    // kIsRate divides the total by the measured time, giving records per second.
    state.counters["records"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFiles * kRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadMemberFiles)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = Files();
    PlainReadEachIteration(state, f.paths, f.bytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
}  // namespace
