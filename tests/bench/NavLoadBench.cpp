#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sys/resource.h>

#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "platform/core/File.h"
#include "support/TempDir.h"

// Loading a large navigation database (200,000 waypoints, 20,000 navaids
// and NDBs, 30,000 airports with runways, over ten regions) with every
// check, against a plain read of the same files through CFile in 64 KiB blocks.
// "faults" counts the minor page faults of one load: memory the load touches
// that the process had not touched before (or had handed back since).
namespace {
struct Folder {
    CTempDir dir;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    explicit Folder(int group)
    {
        CLargeNavDbSpec spec;
        spec.group = group;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        std::vector<std::string> names;
        if (!WriteNavDbFolder(desc, dir.Path(), error, &names))
            throw std::runtime_error(error);
        for (const auto& n : names) {
            paths.push_back(dir.File(n));
            CFile file(paths.back(), CFile::modeRead);
            bytes += static_cast<std::int64_t>(file.GetLength());
        }
    }
};

Folder& FolderOf(int group)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[group];
    if (!f)
        f = std::make_unique<Folder>(group);
    return *f;
}

void BM_LoadDirectory(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    int members = 0;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        CJeppesenDBSet set;
        int cancel = 0;
        if (set.LoadDirectory(f.dir.Path(), nullptr, nullptr, nullptr, &cancel, false) != 0)
            state.SkipWithError("load failed");
        members = set.GetDatabaseCount();
    }
    getrusage(RUSAGE_SELF, &after);
    state.counters["faults"] =
        static_cast<double>(after.ru_minflt - before.ru_minflt) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * f.bytes);
    state.counters["files"] = static_cast<double>(f.paths.size());
    state.counters["members"] = members;
    state.counters["MB"] = static_cast<double>(f.bytes) / 1e6;
}
BENCHMARK(BM_LoadDirectory)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    Folder& f = FolderOf(static_cast<int>(state.range(0)));
    std::vector<unsigned char> buf(64 * 1024);
    for (auto _ : state)
        for (const auto& p : f.paths) {
            CFile file(p, CFile::modeRead);
            while (file.Read(buf.data(), buf.size()) == buf.size()) {
            }
            benchmark::DoNotOptimize(buf.data());
        }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
}  // namespace
