// Cost of one prediction step: the library's fnComputePos and the built-in
// RAIM computation, each over a day of one-minute epochs at one site; and,
// where RTKLIB is installed, the same work done with its routines as the
// reference (satellite positions from the almanac, look angles, weighted
// geometry, least squares and slopes for the full set and every set that
// leaves one satellite out).

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>
#include <fstream>
#include <vector>

#include "../gps/AlmanacBuilder.h"
#include "gps/Almanac.h"
#include "gps/RaimComputation.h"
#include "navorix/Exports.h"
#include "support/TempDir.h"

namespace {

constexpr int kEpochs = 1440;
constexpr double kStart = 503808.0;
constexpr double kLat = 0.8, kLon = -1.2;

void BM_fnComputePos(benchmark::State& state)
{
    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    fnIniWAAS_10(gps.data(), 31, 2, nullptr, 0, nullptr, 0, static_cast<std::int32_t>(state.range(0)), 1, 2);
    PredictionResultBlock block{};
    std::int64_t used = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEpochs; ++i) {
            benchmark::DoNotOptimize(
                fnComputePos(kStart + 60.0 * i, 2, 38, kLat, kLon, 6096.0, 0, -1, -1, &block));
            used += block.satellites;
        }
    }
    state.counters["satellites"] =
        static_cast<double>(used) / static_cast<double>(state.iterations() * kEpochs);
    state.SetItemsProcessed(state.iterations() * kEpochs);
}
BENCHMARK(BM_fnComputePos)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ComputeRaimAvailability(benchmark::State& state)
{
    CTempDir dir;
    std::ofstream(dir.File("gps.txt")) << YumaText(GpsConstellation(31));
    CAlmanac almanac;
    almanac.ReadFile(dir.File("gps.txt"));
    CRaimSatelliteTable table;
    BuildRaimSatelliteTable(almanac, table);
    CRaimStep step{};
    step.latitude = kLat;
    step.longitude = kLon;
    step.height = 6096.0;
    CRaimResult result{};
    for (auto _ : state) {
        for (int i = 0; i < kEpochs; ++i) {
            step.time = kStart + 60.0 * i;
            benchmark::DoNotOptimize(ComputeRaimAvailability(&step, &table, 0, &result));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEpochs);
}
BENCHMARK(BM_ComputeRaimAvailability)->Unit(benchmark::kMillisecond);

}  // namespace

#ifdef MDN_HAVE_RTKLIB
// The few RTKLIB declarations used (its development package ships the
// library without its header).
extern "C" {
struct gtime_t {
    std::time_t time;
    double sec;
};
struct alm_t {
    int sat, svh, svconf, week;
    gtime_t toa;
    double A, e, i0, OMG0, omg, M0, OMGd;
    double toas;
    double f0, f1;
};
gtime_t gpst2time(int week, double sec);
void alm2pos(gtime_t time, const alm_t* alm, double* rs, double* dts);
void pos2ecef(const double* pos, double* r);
double geodist(const double* rs, const double* rr, double* e);
double satazel(const double* pos, const double* e, double* azel);
void matmul(const char* tr, int n, int k, int m, double alpha, const double* A, const double* B, double beta,
            double* C);
int matinv(double* A, int n);
void tracelevel(int level);
char* time_str(gtime_t t, int n);

// Progress callbacks the library expects from its program.
int showmsg(const char*, ...)
{
    return 0;
}
void settspan(gtime_t, gtime_t) {}
void settime(gtime_t) {}
}

namespace {

// Covariance, DOPs and slopes of one weighted geometry (rows of 4, n rows),
// as the engine computes them, with RTKLIB's matrix routines.
double ReferenceEvaluation(const double* h, int n)
{
    // RTKLIB's matrices are column-major: h holds H^T (4 x n).
    double q[16], k[4 * 24];
    matmul("NT", 4, 4, n, 1.0, h, h, 0.0, q);
    if (matinv(q, 4) != 0)
        return -1.0;
    matmul("NN", 4, n, 4, 1.0, q, h, 0.0, k);  // K = Q H^T
    double worst = 0.0;
    int iH = 0;
    for (int i = 0; i < n; ++i) {
        double gk = 0.0;
        for (int c = 0; c < 4; ++c)
            gk += h[c + 4 * i] * k[c + 4 * i];
        const double sii = 1.0 - gk;
        const double hor = (k[4 * i] * k[4 * i] + k[1 + 4 * i] * k[1 + 4 * i]) / sii;
        if (hor > worst) {
            worst = hor;
            iH = i;
        }
    }
    double scale = 0.0;
    for (int j = 0; j < n; ++j) {
        double gk = 0.0;
        for (int c = 0; c < 4; ++c)
            gk += h[c + 4 * j] * k[c + 4 * iH];
        const double sj = (j == iH ? 1.0 : 0.0) - gk;
        scale += sj * sj;
    }
    return std::sqrt(q[0] + q[5]) + std::sqrt(worst) / std::sqrt(scale);
}

constexpr int kWeek = 2048 + 38;

std::vector<alm_t> ReferenceAlmanac()
{
    std::vector<alm_t> alm;
    for (const YumaSatellite& y : GpsConstellation(31)) {
        alm_t a{};
        a.sat = y.id;
        a.week = kWeek;
        a.toas = y.toa;
        a.toa = gpst2time(kWeek, y.toa);
        a.A = y.sqrtA * y.sqrtA;
        a.e = y.e;
        a.i0 = y.incl;
        a.OMG0 = y.ra;
        a.omg = y.argP;
        a.M0 = y.mean;
        a.OMGd = y.rate;
        a.f0 = y.af0;
        a.f1 = y.af1;
        alm.push_back(a);
    }
    return alm;
}

// A day of epochs with RTKLIB's routines; answers the satellites used.
std::int64_t ReferenceDay(const std::vector<alm_t>& alm)
{
    const double pos[3] = {kLat, kLon, 6096.0};
    double rr[3];
    pos2ecef(pos, rr);
    constexpr double kMask = 5.0 * M_PI / 180.0;
    std::int64_t used = 0;
    for (int step = 0; step < kEpochs; ++step) {
        const gtime_t t = gpst2time(kWeek, kStart + 60.0 * step);
        struct Seen {
            double el, az;
        } seen[32];
        int nSeen = 0;
        for (const alm_t& a : alm) {
            double rs[6], dts[2], e[3], azel[2];
            alm2pos(t, &a, rs, dts);
            if (geodist(rs, rr, e) <= 0.0)
                continue;
            satazel(pos, e, azel);
            if (azel[1] >= kMask)
                seen[nSeen++] = {azel[1], azel[0]};
        }
        std::sort(seen, seen + nSeen, [](const Seen& a, const Seen& b) { return a.el > b.el; });
        const int n = std::min(nSeen, 12);
        used += n;
        // Weighted rows: east, north, up, clock.
        double rows[4 * 12];
        for (int i = 0; i < n; ++i) {
            const double m = 1.0458689159999999 / std::sin(std::max(seen[i].el, kMask));
            const double w = 1.0 / std::sqrt(4.0 * 4.0 + m * m);
            const double ce = std::cos(seen[i].el);
            rows[4 * i] = ce * std::sin(seen[i].az) * w;
            rows[4 * i + 1] = ce * std::cos(seen[i].az) * w;
            rows[4 * i + 2] = std::sin(seen[i].el) * w;
            rows[4 * i + 3] = w;
        }
        double total = ReferenceEvaluation(rows, n);
        for (int left = 0; left < n && n > 5; ++left) {
            double sub[4 * 12];
            int r = 0;
            for (int i = 0; i < n; ++i)
                if (i != left)
                    std::copy(rows + 4 * i, rows + 4 * i + 4, sub + 4 * r++);
            total += ReferenceEvaluation(sub, n - 1);
        }
        benchmark::DoNotOptimize(total);
    }
    return used;
}

// What RTKLIB spends on trace formatting in that day: alm2pos formats the
// time for its trace line (time_str) whatever the trace level.
void ReferenceTraceFormatting(const std::vector<alm_t>& alm)
{
    for (int step = 0; step < kEpochs; ++step) {
        const gtime_t t = gpst2time(kWeek, kStart + 60.0 * step);
        for (std::size_t i = 0; i < alm.size(); ++i)
            benchmark::DoNotOptimize(time_str(t, 3));
    }
}

void BM_ReferenceRtklib(benchmark::State& state)
{
    tracelevel(0);
    const std::vector<alm_t> alm = ReferenceAlmanac();
    std::int64_t used = 0;
    for (auto _ : state)
        used += ReferenceDay(alm);
    state.counters["satellites"] =
        static_cast<double>(used) / static_cast<double>(state.iterations() * kEpochs);
    state.SetItemsProcessed(state.iterations() * kEpochs);
}
BENCHMARK(BM_ReferenceRtklib)->Unit(benchmark::kMillisecond);

double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The library's epoch against RTKLIB's for the same work without its trace
// formatting, side by side in each iteration (processor time of the
// thread, a day of epochs each): epoch_us, rtklib_us (RTKLIB's epoch less
// its formatting), format_us, and ratio = epoch / rtklib.
void BM_EpochAgainstRtklib(benchmark::State& state)
{
    tracelevel(0);
    const std::vector<alm_t> alm = ReferenceAlmanac();
    const std::vector<AlmanacRecord> gps = ToRecords(GpsConstellation(31));
    fnIniWAAS_10(gps.data(), 31, 2, nullptr, 0, nullptr, 0, 1, 1, 2);
    PredictionResultBlock block{};
    double ours = 0, reference = 0, formatting = 0;
    for (auto _ : state) {
        const double t0 = ThreadCpuUs();
        for (int i = 0; i < kEpochs; ++i)
            benchmark::DoNotOptimize(
                fnComputePos(kStart + 60.0 * i, 2, 38, kLat, kLon, 6096.0, 0, -1, -1, &block));
        const double t1 = ThreadCpuUs();
        benchmark::DoNotOptimize(ReferenceDay(alm));
        const double t2 = ThreadCpuUs();
        ReferenceTraceFormatting(alm);
        const double t3 = ThreadCpuUs();
        ours += t1 - t0;
        reference += t2 - t1;
        formatting += t3 - t2;
    }
    const double epochs = static_cast<double>(state.iterations() * kEpochs);
    state.counters["epoch_us"] = ours / epochs;
    state.counters["rtklib_us"] = (reference - formatting) / epochs;
    state.counters["format_us"] = formatting / epochs;
    state.counters["ratio"] = reference > formatting ? ours / (reference - formatting) : 0;
}
BENCHMARK(BM_EpochAgainstRtklib)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
