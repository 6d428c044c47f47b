#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/DoubleArray.h"
#include "foundation/LatOrLon.h"
#include "platform/core/AppState.h"
#include "platform/core/File.h"

// Pieces the benchmarks share.

constexpr double kBenchDeg = 0.017453292519943295;

// The bytes of files together.
inline std::int64_t FileBytes(const std::vector<std::string>& paths)
{
    std::int64_t bytes = 0;
    for (const std::string& p : paths)
        bytes += static_cast<std::int64_t>(CFile(p, CFile::modeRead).GetLength());
    return bytes;
}

// Runs load(path) on each file every iteration; a status other than 0
// stops the run. Reports the bytes of the files as processed.
template <typename Load>
void LoadFilesEachIteration(benchmark::State& state, const std::vector<std::string>& paths,
                            std::int64_t bytes, Load load)
{
    for (auto _ : state)
        for (const std::string& p : paths)
            if (load(p) != 0)
                state.SkipWithError("load failed");
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The reference of every load ratio: a warm read() of each file whole into
// a buffer already touched (its pages in place), nothing decoded.
class CWarmRead {
public:
    explicit CWarmRead(const std::vector<std::string>& paths) : m_paths(paths)
    {
        std::size_t largest = 0;
        for (const std::string& p : paths)
            largest = std::max(largest, static_cast<std::size_t>(CFile(p, CFile::modeRead).GetLength()));
        m_buf.assign(largest + 1, 1);  // every page touched
    }
    // One read of every file; false when one fails.
    bool ReadAll()
    {
        for (const std::string& p : m_paths) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            std::size_t got = 0;
            while (got < m_buf.size()) {
                const ssize_t n = ::read(fd, m_buf.data() + got, m_buf.size() - got);
                if (n <= 0)
                    break;
                got += static_cast<std::size_t>(n);
            }
            ::close(fd);
            benchmark::DoNotOptimize(m_buf.data());
        }
        return true;
    }
    // The best of three reads in processor time of the thread, milliseconds
    // (the first warms the page cache too).
    double BestOfThreeMs()
    {
        double best = 0;
        for (int k = 0; k < 3; ++k) {
            const double t0 = ThreadCpuMs();
            ReadAll();
            const double t = ThreadCpuMs() - t0;
            best = k == 0 ? t : std::min(best, t);
        }
        return best;
    }
    static double ThreadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

private:
    std::vector<std::string> m_paths;
    std::vector<unsigned char> m_buf;
};

// The warm read of the same files each iteration: what their loads are set
// against.
inline void PlainReadEachIteration(benchmark::State& state, const std::vector<std::string>& paths,
                                   std::int64_t bytes)
{
    CWarmRead read(paths);
    read.ReadAll();
    for (auto _ : state)
        read.ReadAll();
    state.SetBytesProcessed(state.iterations() * bytes);
}

struct CBenchPlace {
    CLat lat;
    CLon lon;
};

// Random places for the position queries (latitudes 55 S to 65 N), the
// same sequence for a seed.
class CRandomPlaces {
public:
    CRandomPlaces(unsigned seed, double maxLon) : m_rng(seed), m_lat(-55.0, 65.0), m_lon(-maxLon, maxLon) {}
    CBenchPlace Next()
    {
        CBenchPlace place;
        place.lat = CLat(m_lat(m_rng) * kBenchDeg);  // latitude first
        place.lon = CLon(m_lon(m_rng) * kBenchDeg);
        return place;
    }

private:
    std::mt19937 m_rng;
    std::uniform_real_distribution<double> m_lat, m_lon;
};

// A nearest list of n empty places (distance DBL_MAX, null key), as
// ListNearby fills it.
inline void EmptyNearestList(int n, CDoubleArray& distances, CKeyList& keys)
{
    for (int i = 0; i < n; ++i) {
        distances.Add(DBL_MAX);
        keys.Add(CVkrDatabaseKey());
    }
}

// The application state of a benchmark: a navigation set and a system type.
class CBenchAppState : public IAppState {
public:
    CBenchAppState(CDatabaseSet* nav, int systemType) : m_pNav(nav), m_nSystemType(systemType) {}
    bool GetNavExpirationDate(CTime&) const override { return false; }
    CDatabaseSet* GetNavDatabaseSet() const override { return m_pNav; }
    int GetSystemType() const override { return m_nSystemType; }

private:
    CDatabaseSet* m_pNav;
    int m_nSystemType;
};
