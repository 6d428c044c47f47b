#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/Geodesy.h"

// Any change to the inverse must keep its results bit for bit: a table of
// results kept from this implementation, and the results of a fixed seeded
// set of pairs kept in InverseBits.txt beside this file (made once from
// the inverse as it was; with glibc's maths library on x86-64).
namespace {
std::uint64_t Bits(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A result as kept. The kept NaNs carry the signs of GCC's code, where two
// NaNs (a NaN input and one the arithmetic made) meet in an operation:
// which one goes on depends on the order the compiler gives the operands,
// so under another compiler a NaN is kept whatever its sign.
bool AsKept(double got, std::uint64_t kept)
{
#if defined(__clang__)
    if (std::isnan(got) && std::isnan(std::bit_cast<double>(kept)))
        return true;
#endif
    return Bits(got) == kept;
}

std::string Pair(const double p[4])
{
    char text[160];
    std::snprintf(text, sizeof text, "%a %a %a %a", p[0], p[1], p[2], p[3]);
    return text;
}

constexpr double kExactPi = std::numbers::pi, kHalf = kExactPi / 2, kPacked90 = 1.5707963268794003;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(),
                 kInf = std::numeric_limits<double>::infinity();

struct Kept {
    double lat1, lon1, lat2, lon2;
    std::uint64_t course, distance;
};
// Coincident, the poles, antipodal, on the equator, wrapped longitudes, NaN
// and infinities, and a near-antipodal pair left to GeographicLib.
constexpr Kept kKept[] = {
    {0.5, 1.0, 0.5, 1.0, 0x0000000000000000, 0x0000000000000000},
    {kHalf, 0.0, kHalf, 1.0, 0x0000000000000000, 0x0000000000000000},
    {-kHalf, 2.0, -kHalf, -1.0, 0x0000000000000000, 0x0000000000000000},
    {kPacked90, 0.3, 0.2, 0.1, 0x400abb94edddc6a3, 0x4160a8feb11f68b2},
    {0.2, 0.1, -kPacked90, 0.3, 0x400921fb54442d18, 0x41657e8cbd8da154},
    {kHalf, 0.0, -kHalf, 0.0, 0x0000000000000000, 0x417313c5b7568508},
    {0.0, 0.0, 0.0, kExactPi, 0x0000000000000000, 0x417313c5b7568508},
    {0.0, 0.0, 0.0, kExactPi - 1e-3, 0x3fb85c74d8494fef, 0x417313b2c70ea035},
    {0.0, 0.0, 0.0, 0.1, 0x3ff921fb54442d18, 0x412376eb66666fcb},
    {0.0, -3.0, 0.0, 3.0, 0x4012d97c7f3321cb, 0x413b8f72af821fa6},
    {0.1, 0.2, 0.7, 0.2, 0x0000000000000000, 0x414d0d34e8c70d3a},
    {0.3, 0.5, -0.3, 0.5 + kExactPi, 0x0000000000000000, 0x417313c5b7568508},
    {0.3, 0.5, -0.3 + 1e-9, 0.5 - kExactPi + 2e-9, 0x401921fb46ebbfff, 0x417313c5b73c8e9d},
    {0.1, 0.0, -0.1005, kExactPi - 0.002, 0x4007aad94009e59b, 0x417312b76f490e16},
    {0.3, 3.1, 0.2, -3.1, 0x4003983c44d57855, 0x4128e79eb4cb93ed},
    {0.3, 0.1 + 2 * kExactPi, 0.2, 0.2, 0x4002d8b4689f246d, 0x412b0375c7b25683},
    {0.3, -7.0, 0.2, 7.0, 0x3ff6aa6637431a6e, 0x4160d3af7300434d},
    {0.5, 1.0, 0.5, 1.0 + 1e-15, 0x0000000000000000, 0x0000000000000000},
    {0.5, 1.0, 0.5 + 1e-12, 1.0, 0x0000000000000000, 0x3edaa27bac0ad300},
    {0.0, -0.0, -0.0, 0.0, 0x0000000000000000, 0x0000000000000000},
    {-0.0, 0.0, 1e-300, 0.0, 0x0000000000000000, 0x0000000000000000},
    {2.0, 0.0, -2.0, 1.0, 0x0000000000000000, 0x417313c5b7568508},
    {kNaN, 0.0, 0.2, 0.3, 0x7ff8000000000000, 0x7ff8000000000000},
    {0.1, kNaN, 0.2, 0.3, 0x7ff8000000000000, 0x7ff8000000000000},
    {0.1, 0.2, kNaN, kNaN, 0x7ff8000000000000, 0x7ff8000000000000},
    {kInf, 0.0, 0.2, 0.3, 0x4006bb94edddc6b2, 0x4160a8feb11f68b2},
    {0.1, -kInf, 0.2, 0.3, 0xfff8000000000000, 0xfff8000000000000},
    {0.1, 0.2, 0.3, kInf, 0xfff8000000000000, 0xfff8000000000000},
    {0x1.402c9c0547146p-4, -0x1.5908dd6d6f90bp-1, -0x1.3e5e68c0f4c74p-4, 0x1.3b91bf2f53d15p+1,
     0x3fcb3ee2e93c5df3, 0x417312b615fa03f0},
};

// Pairs of every kind the iteration meets, from a fixed seed. Made from
// the generator's integers with exact arithmetic only (no distribution of
// the library, no call of the maths library), so that every platform makes
// the same pairs.
std::vector<double> SeededPairs()
{
    std::vector<double> p;
    std::mt19937_64 rng(51);
    const auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };  // [0, 1)
    const auto lat = [&] { return (2 * unit() - 1) * kHalf; };
    const auto lon = [&] { return (2 * unit() - 1) * kExactPi; };
    // A signed step of 2^-3 down to 2^-53.
    const auto tiny = [&] {
        const int shift = static_cast<int>(rng() % 51);
        const double v = std::ldexp(1 + unit(), -3 - shift);
        return rng() % 2 ? -v : v;
    };
    // The kept file was made drawing the last value first: each draw has a
    // statement of its own, so every compiler draws in that order.
    const auto add = [&](double a, double b, double c, double d) { p.insert(p.end(), {a, b, c, d}); };
    for (int i = 0; i < 3000; ++i) {
        const double d = lon(), c = lat(), b = lon(), a = lat();
        add(a, b, c, d);
    }
    for (int i = 0; i < 1500; ++i) {  // near antipodal
        const double a = lat(), b = lon();
        const double d = b + kExactPi + tiny();
        add(a, b, -a + tiny(), d);
    }
    for (int i = 0; i < 1500; ++i) {  // short lines, down to coincident
        const double a = lat(), b = lon();
        const double c = a + tiny();
        add(a, b, c, b + (i % 3 == 0 ? 0.0 : tiny()));
    }
    for (int i = 0; i < 1000; ++i) {  // on the equator, across it, along a meridian, at a pole
        const double a = lat(), b = lon();
        switch (i % 4) {
            case 0:
                add(0.0, b, 0.0, lon());
                break;
            case 1:
                add(a, b, -a, lon());
                break;
            case 2:
                add(a, b, lat(), b);
                break;
            default:
                add(i % 8 == 3 ? kHalf : -kHalf, b, a, lon());
                break;
        }
    }
    for (int i = 0; i < 500; ++i) {  // longitudes a turn or two off
        const double a = lat(), b = lon() + 2 * kExactPi * (i % 5 - 2);
        const double d = lon() - 2 * kExactPi * (i % 3 - 1);
        add(a, b, lat(), d);
    }
    const double lats[] = {-kPacked90, -kHalf,       -kHalf + 1e-9, -0.7,      -1e-300, -0.0, 0.0,  1e-12,
                           0.4,        kHalf - 1e-7, kHalf,         kPacked90, 2.0,     kNaN, -kInf};
    const double lons[] = {-3 * kExactPi,    -kExactPi, -kExactPi + 1e-12, -0.0,         0.0, 1e-13, 1.0,
                           kExactPi - 1e-12, kExactPi,  kExactPi + 1e-9,   2 * kExactPi, 7.0, kNaN,  kInf};
    for (double a : lats)
        for (double b : lons)
            for (int k = 0; k < 4; ++k) {
                const double d = lons[rng() % std::size(lons)];
                add(a, b, lats[rng() % std::size(lats)], d);
            }
    return p;
}

// The kept results, course and distance of each pair as the hexadecimal
// bits of the doubles; lines that begin with # are comments.
bool ReadKeptBits(std::vector<std::uint64_t>& bits, std::string& error)
{
    std::ifstream in(MDN_INVERSE_BITS_FILE);
    if (!in) {
        error = "cannot open " MDN_INVERSE_BITS_FILE;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        unsigned long long course = 0, distance = 0;
        char end = 0;
        if (std::sscanf(line.c_str(), "%16llx %16llx%c", &course, &distance, &end) != 2) {
            error = "line " + std::to_string(number) + " unreadable: " + line;
            return false;
        }
        bits.insert(bits.end(), {course, distance});
    }
    return true;
}
}  // namespace

TEST(GeodesyBits, InverseKeepsItsResults)
{
    for (const Kept& k : kKept) {
        double course = -1, distance = -1;
        GetCourseDistance(k.lat1, k.lon1, k.lat2, k.lon2, course, distance);
        const double p[4] = {k.lat1, k.lon1, k.lat2, k.lon2};
        EXPECT_EQ(Bits(course), k.course) << Pair(p);
        EXPECT_EQ(Bits(distance), k.distance) << Pair(p);
    }
}

TEST(GeodesyBits, InverseGivesTheKeptBits)
{
    std::vector<std::uint64_t> kept;
    std::string error;
    ASSERT_TRUE(ReadKeptBits(kept, error)) << error;
    const std::vector<double> p = SeededPairs();
    ASSERT_EQ(kept.size(), p.size() / 2) << "the file keeps another set of pairs";
    int differ = 0;
    for (std::size_t i = 0; i < p.size(); i += 4) {
        double got[2] = {-1, -1};
        GetCourseDistance(p[i], p[i + 1], p[i + 2], p[i + 3], got[0], got[1]);
        const std::uint64_t want[2] = {kept[i / 2], kept[i / 2 + 1]};
        if ((!AsKept(got[0], want[0]) || !AsKept(got[1], want[1])) && ++differ <= 5)
            ADD_FAILURE() << "pair " << i / 4 << " (" << Pair(&p[i]) << "): " << std::hex << Bits(got[0])
                          << " " << Bits(got[1]) << " instead of " << want[0] << " " << want[1];
    }
    EXPECT_EQ(differ, 0) << "of " << p.size() / 4 << " pairs";
}
