#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchChild.h"
#include "NavDbBuilder.h"
#include "platform/core/BulkMemory.h"
#include "support/TempDir.h"

// Why large blocks come from BulkMemory: the blocks of a navigation load
// (for each member file of the builder's large folder, one block of the
// file's size, as a file read whole, and one of twice its size, as the
// records made from it), made and filled in a fresh process, then freed.
// Modes (the argument): 0 operator new, 1 operator new with glibc's
// huge-page tunable (GLIBC_TUNABLES=glibc.malloc.hugetlb=1 in the child's
// environment), 2 BulkMemory, 3 BulkMemory with transparent huge pages
// switched off for the process (prctl PR_SET_THP_DISABLE).
// Counters: faults (minor page faults of making and filling), fill_ms,
// free_ms (wall), MB filled.
namespace {
const char* const kModeNames[] = {"operator new", "operator new, glibc.malloc.hugetlb=1", "BulkMemory",
                                  "BulkMemory, THP off"};

struct Folder {
    CTempDir dir;
    Folder()
    {
        CLargeNavDbSpec spec;
        spec.group = 2;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        if (!WriteNavDbFolder(desc, dir.Path(), error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
};

// The child's side: one fill and free of the folder's blocks.
int Child(int mode, const std::string& folder)
{
    if (mode == 3)
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    std::vector<std::size_t> sizes;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) {
            sizes.push_back(static_cast<std::size_t>(e.file_size()));
            sizes.push_back(2 * static_cast<std::size_t>(e.file_size()));
        }
    const bool bulk = mode >= 2;
    std::vector<void*> blocks;
    std::size_t bytes = 0;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double t0 = ChildWallMs();
    for (const std::size_t n : sizes) {
        void* p = bulk ? BulkMemory::Allocate(n) : ::operator new(n);
        std::memset(p, 0x5A, n);
        blocks.push_back(p);
        bytes += n;
    }
    const double t1 = ChildWallMs();
    getrusage(RUSAGE_SELF, &after);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (bulk)
            BulkMemory::Free(blocks[i], sizes[i]);
        else
            ::operator delete(blocks[i]);
    }
    const double t2 = ChildWallMs();
    std::printf("%ld %.4f %.4f %zu %zu\n", after.ru_minflt - before.ru_minflt, t1 - t0, t2 - t1, bytes,
                blocks.size());
    return 0;
}

bool RunChild(int mode, const std::string& folder, long& faults, double& fillMs, double& freeMs, double& mb)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            env.emplace_back(*e);
    if (mode == 1)
        env.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    std::string text;
    if (!RunThisProgram({"--fill", std::to_string(mode), folder}, text, &env))
        return false;
    std::size_t bytes = 0, count = 0;
    if (std::sscanf(text.c_str(), "%ld %lf %lf %zu %zu", &faults, &fillMs, &freeMs, &bytes, &count) != 5)
        return false;
    mb = static_cast<double>(bytes) / 1e6;
    return true;
}

void BM_FillLoadBlocks(benchmark::State& state)
{
    static Folder folder;
    const int mode = static_cast<int>(state.range(0));
    long faults = 0, sumFaults = 0;
    double fill = 0, freeMs = 0, sumFill = 0, sumFree = 0, mb = 0;
    for (auto _ : state) {
        if (!RunChild(mode, folder.dir.Path(), faults, fill, freeMs, mb)) {
            state.SkipWithError("child failed");
            return;
        }
        sumFaults += faults;
        sumFill += fill;
        sumFree += freeMs;
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetLabel(kModeNames[mode]);
    state.counters["faults"] = static_cast<double>(sumFaults) / n;
    state.counters["fill_ms"] = sumFill / n;
    state.counters["free_ms"] = sumFree / n;
    state.counters["MB"] = mb;
}
BENCHMARK(BM_FillLoadBlocks)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(8);
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--fill")
        return Child(std::atoi(argv[2]), argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
