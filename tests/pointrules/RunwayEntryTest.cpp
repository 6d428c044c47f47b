#include <gtest/gtest.h>

#include "DATABASE/POINTS/RunwayEntry.h"

TEST(RunwayEntry, DesignatorsAreNormalisedAndValidated)
{
    struct Case {
        const char* typed;
        const char* normalised;
        bool valid;
    };
    const Case cases[] = {
        {"9", "09", true},   {"7R", "07R", true}, {"36C", "36C", true},  {"01", "01", true},
        {"N", "N", true},    {"37", "37", false}, {"00", "00", false},   {"00L", "00L", false},
        {"A1", "A1", false}, {"", "", false},     {"123", "123", false}, {"0", "00", false},
    };
    for (const Case& c : cases) {
        const std::string n = NormalizeRunwayDesignator(c.typed);
        EXPECT_EQ(n, c.normalised) << c.typed;
        EXPECT_EQ(IsValidRunwayDesignator(n), c.valid) << c.typed;
    }
}

TEST(RunwayEntry, HeadingAndElevationWords)
{
    EXPECT_EQ(RunwayHeadingWord(90.0), 16384);
    EXPECT_EQ(RunwayHeadingWord(359.9), 65517);
    EXPECT_EQ(RunwayHeadingWord(360.0), 0);
    EXPECT_EQ(RunwayHeadingWord(0.0), 0);
    EXPECT_DOUBLE_EQ(RunwayHeadingDegrees(16384), 90.0);
    EXPECT_DOUBLE_EQ(RunwayHeadingDegrees(65517), 359.9);
    EXPECT_EQ(RunwayElevationWord(0), 1500);
    EXPECT_EQ(RunwayElevationWord(-1500), 0);
    EXPECT_EQ(RunwayElevationWord(64034), 65534);
}
