/*
 * Measures the throughput of Crc32Q and ByteSum over equal 16 MiB buffers, filled before the
 * timing loop so that only the checksum is timed.
 */
#include <benchmark/benchmark.h>
#include <vector>

#include "DATABASE/FRAMEWORK/Checksum.h"

namespace {
std::vector<unsigned char> Buffer()
{
    std::vector<unsigned char> b(16u << 20);
    // The first term alone repeats every 256 bytes; the second shifts the pattern by one every
    // 512, so byte 0 is 0 but byte 512 is 1.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    return b;
}

void BM_Crc32Q(benchmark::State& state)
{
    const auto buf = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc32Q(buf.data(), buf.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Crc32Q)->Unit(benchmark::kMillisecond);

void BM_ByteSum(benchmark::State& state)
{
    const auto buf = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(ByteSum(buf.data(), buf.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_ByteSum)->Unit(benchmark::kMillisecond);
}  // namespace
