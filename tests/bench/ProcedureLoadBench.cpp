/*
 * Measures how long a generated procedure file takes to load into a CJeppSidDB, with an unparsed
 * read as the floor. Files() builds the fixture on its first call, before any timed loop: it
 * composes a text description, has CProcSection parse it and fill a database, and saves that to a
 * temporary folder. Both benchmarks then share its path and byte count.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "DATABASE/NAVDB/JeppSidDB.h"
#include "ProcSection.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Loading a SID file of 4,000 airports, each with 8 procedures of 4
// segments of 6 legs (768,000 legs), against a plain read of the same bytes.
namespace {
constexpr int kAirports = 4000;

struct Fixture {
    CTempDir dir;
    std::string path;
    std::int64_t bytes = 0;
    Fixture()
    {
        static const char* const kLegs[] = {"IF fix=0xA5:1",           "TF fix=0xA5:2 alt=1:3000",
                                            "CF crs=90 fix=0xA5:3",    "CA crs=90 alt2=2000",
                                            "DF fix=0xA4:7 speed=250", "RF fix=0xA5:4 center=0xA5:5 rnp=0.3"};
        std::string text;
        for (int a = 0; a < kAirports; ++a) {
            text += "record airport=0xA2:" + std::to_string(a) + "\n";
            for (int p = 0; p < 8; ++p) {
                text += "proc SID" + std::to_string(p) + "\n";
                for (int s = 0; s < 4; ++s) {
                    // The first segment carries a runway, the last a name, and the two between
                    // them neither.
                    text += s == 0 ? "seg 0x00 rwy=16L\n" : s == 3 ? "seg 0x60 name=ENRT\n" : "seg 0x50\n";
                    for (const char* leg : kLegs)
                        text += std::string("leg ") + leg + "\n";
                }
            }
        }
        CProcSection section;
        std::string error;
        CJeppProceduralDB db;
        db.SetSystemType(2);
        db.SetHeaderSize(8);
        db.SetDBType(0xAA);
        db.SetFileName("SID.001");
        // Fill runs only after a successful Parse. If either fails, path stays empty and bytes
        // stays 0.
        if (!section.Parse(text, error) || !section.Fill(db, 0, error))
            return;
        // The count is known only once Fill has run, so the maximum is set here, just before the
        // save.
        db.SetMaxRecords(db.GetRecordCount());
        db.SaveFile(dir.Path(), 0);
        path = dir.File("SID.001");
        bytes = FileBytes({path});
    }
};

Fixture& Files()
{
    static Fixture f;
    return f;
}

void BM_LoadSidFile(benchmark::State& state)
{
    Fixture& f = Files();
    CJeppSidDB db;
    LoadFilesEachIteration(state, {f.path}, f.bytes, [&](const std::string& p) {
        db.SetSystemType(2);
        return db.LoadFile(p, nullptr, nullptr, nullptr, nullptr);
    });
    // 4000 * 8 * 4 * 6 = 768,000 legs per iteration. The literals repeat the loop bounds and the
    // six entries of kLegs in Fixture, so they must change together.
    state.counters["legs"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kAirports * 8 * 4 * 6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadSidFile)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = Files();
    PlainReadEachIteration(state, {f.path}, f.bytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
}  // namespace
