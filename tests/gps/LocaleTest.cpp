#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>

#include "AlmanacBuilder.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/GenStr.h"
#include "foundation/LatOrLon.h"
#include "gps/Almanac.h"
#include "support/TestEnv.h"

// Under a locale with a decimal comma the system still reads and writes '.'.
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr const char* kCommaLocale = "de_DE.UTF-8";

std::string Printf(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

TEST(CommaLocale, TextsAndAlmanacKeepTheDecimalPoint)
{
    // The almanac text is made first: the builder writes with printf.
    CTempDir dir;
    YumaSatellite sat;
    sat.e = 0.0052;
    sat.sqrtA = 5153.62;
    std::ofstream(dir.File("gps.txt")) << YumaText({sat});

    const CScopedGlobalLocale comma(kCommaLocale);
    // The switch took: the C library and C++ streams write commas now.
    ASSERT_EQ(Printf(1.5), "1,5");
    std::ostringstream stream;
    stream << 1.5;
    ASSERT_EQ(stream.str(), "1,5");

    EXPECT_EQ(CLat((45 + 6.423 / 60) * kDeg).GetString(), "N  45\xC2\xB0 6.423'");
    EXPECT_EQ(CLon(-(7 + 30.5 / 60) * kDeg).GetString(), "W 007\xC2\xB0 30.500'");
    EXPECT_EQ(SemicircleToHeadingText(16384), "090.0\xC2\xB0");
    EXPECT_EQ(FormatString("%6.2fnm", 12.345), " 12.35nm");
    char buf[16];
    FormatBytes(buf, sizeof buf, "%.3f", 0.5);
    EXPECT_STREQ(buf, "0.500");
    char* end = nullptr;
    const char* text = "5.2000000000E-03 rest";
    EXPECT_EQ(StrToDouble(text, &end), 0.0052);
    EXPECT_EQ(end, text + 16);

    CAlmanac almanac;
    EXPECT_EQ(almanac.ReadFile(dir.File("gps.txt")) & 0xFFFF, 0u);
    ASSERT_TRUE(almanac.IsLoaded());
    EXPECT_EQ(almanac.GetRecords()[0].eccentricity, 0.0052);
    EXPECT_EQ(almanac.GetRecords()[0].sqrtA, 5153.62);

    // The helpers switched only for their own call.
    EXPECT_EQ(Printf(2.5), "2,5");
    {
        const CClassicNumbers classic;
        EXPECT_EQ(Printf(2.5), "2.5");
    }
    EXPECT_EQ(Printf(2.5), "2,5");
}
