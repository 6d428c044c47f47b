#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "DATABASE/NAVDB/NavDataInstall.h"
#include "NavDbBuilder.h"
#include "support/TempDir.h"

// Installing a cycle from one disk folder (the builder's large folder of
// group 0: a header and 60 member files) with CopyNavDatabase, set against
// a careful copy of the same files into a fresh folder: each file written,
// flushed and closed, then the folder flushed. Both in elapsed time (the
// flushes wait on the disk), one after the other in each iteration, each
// into a folder of its own. Shapes (argument):
//   0  into an empty folder
//   1  replacing a cycle installed before
//   2  beside a user's file (the folder holds one file of no set)
// Counters: copy_ms, install_ms (means), ratio_median, ratio_min and
// ratio_max of install / copy over the iterations; files.
namespace {
namespace fs = std::filesystem;

struct Disk {
    CTempDir dir;
    std::vector<std::string> paths;
    Disk()
    {
        CLargeNavDbSpec spec;
        spec.group = 0;
        CNavDbDescription desc;
        MakeLargeNavDb(spec, desc);
        std::string error;
        std::vector<std::string> names;
        if (!WriteNavDbFolder(desc, dir.Path(), error, &names))
            throw std::runtime_error(error);
        for (const auto& n : names)
            paths.push_back(dir.File(n));
    }
};

Disk& TheDisk()
{
    static Disk disk;
    return disk;
}

class CQuietUi : public INavInstallUi {
public:
    void SetStatus(const std::string&) override {}
    void SetStatus3(const std::string&) override {}
    void ShowDiskProgress(unsigned) override {}
    void SetDiskProgress(int) override {}
    void ShowFileProgress(unsigned) override {}
    void SetFileProgress(int) override {}
    bool IsCancelled() override { return false; }
    bool PromptForDisk(const std::string&, std::string&) override { return false; }
};

bool WriteWhole(int fd, const std::vector<char>& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteNewFile(const std::string& path, const std::vector<char>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 && WriteWhole(fd, bytes);
    return fd >= 0 && ::close(fd) == 0 && ok;
}

bool FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Each file read whole, written to a new file of the folder, flushed and
// closed; then the folder flushed.
bool CarefulCopy(const std::vector<std::string>& paths, const std::string& folder)
{
    std::vector<char> bytes;
    for (const std::string& p : paths) {
        std::error_code ec;
        bytes.resize(static_cast<std::size_t>(fs::file_size(p, ec)));
        const int in = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || ec)
            return false;
        const bool read = ::read(in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(in);
        const std::string to = folder + "/" + fs::path(p).filename().string();
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (!read || out < 0)
            return false;
        const bool ok = WriteWhole(out, bytes) && ::fsync(out) == 0;
        if (::close(out) != 0 || !ok)
            return false;
    }
    return FlushFolder(folder);
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_Install(benchmark::State& state)
{
    const Disk& disk = TheDisk();
    const int shape = static_cast<int>(state.range(0));
    CTempDir work;
    std::vector<double> ratios;
    double copyMs = 0, installMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string copy = work.Path() + "/copy" + std::to_string(round);
        const std::string dest = work.Path() + "/dest" + std::to_string(round);
        ++round;
        fs::create_directories(copy);
        fs::create_directories(dest);
        CQuietUi ui;
        bool ready = true;
        if (shape == 1)
            ready = CopyNavDatabase(disk.dir.Path(), dest, 0, ui);
        else if (shape == 2)
            ready = WriteNewFile(dest + "/NOTES.TXT", {'n', 'o', 't', 'e', 's', '\n'});
        if (!ready) {
            state.SkipWithError("the folder could not be prepared");
            return;
        }
        ::sync();
        state.ResumeTiming();
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        const bool copied = CarefulCopy(disk.paths, copy);
        const auto t1 = Clock::now();
        const bool installed = CopyNavDatabase(disk.dir.Path(), dest, 0, ui);
        const auto t2 = Clock::now();
        if (!copied || !installed) {
            state.SkipWithError(copied ? "install failed" : "copy failed");
            return;
        }
        state.PauseTiming();
        copyMs += Ms(t1 - t0);
        installMs += Ms(t2 - t1);
        ratios.push_back(Ms(t2 - t1) / Ms(t1 - t0));
        std::error_code ec;
        fs::remove_all(copy, ec);
        fs::remove_all(dest, ec);
        state.ResumeTiming();
    }
    std::sort(ratios.begin(), ratios.end());
    const auto n = static_cast<double>(ratios.size());
    static const char* const kShapes[] = {"into an empty folder", "replacing a cycle",
                                          "beside a user's file"};
    state.SetLabel(kShapes[shape]);
    state.counters["copy_ms"] = copyMs / n;
    state.counters["install_ms"] = installMs / n;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["files"] = static_cast<double>(disk.paths.size());
}
BENCHMARK(BM_Install)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(15);
}  // namespace
