#pragma once

#include <benchmark/benchmark.h>
#include <cfloat>
#include <cstdint>
#include <random>
#include <string>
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

// A plain read of the same files in blocks, nothing decoded: what their
// loads are set against.
inline void PlainReadEachIteration(benchmark::State& state, const std::vector<std::string>& paths,
                                   std::int64_t bytes, std::size_t block = 1 << 20)
{
    std::vector<unsigned char> buf(block);
    for (auto _ : state)
        for (const std::string& p : paths) {
            CFile file(p, CFile::modeRead);
            while (file.Read(buf.data(), buf.size()) == buf.size()) {
            }
            benchmark::DoNotOptimize(buf.data());
        }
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
