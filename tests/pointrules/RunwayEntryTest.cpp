/*
 * Checks how a runway's typed fields become the words of a descriptor and how they are read back.
 * A designator is normalised first and validated afterwards; heading and elevation are converted
 * to 16-bit words. The last test sends whole sets of fields through FillRunwayDescriptor and
 * RunwayFieldsOf, which brings the separate conversions together.
 */
#include <gtest/gtest.h>

#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "DATABASE/POINTS/RunwayEntry.h"

TEST(RunwayEntry, DesignatorsAreNormalisedAndValidated)
{
    struct Case {
        const char* typed;
        const char* normalised;
        bool valid;
    };
    // A single leading digit gets a zero in front, so "7R" becomes "07R". The number must then lie
    // from 01 to 36: "0" turns into "00" and fails just as "37" does.
    const Case cases[] = {
        {"9", "09", true},
        {"7R", "07R", true},
        {"36C", "36C", true},
        {"01", "01", true},
        {"N", "N", true},
        {"37", "37", false},
        {"00", "00", false},
        {"00L", "00L", false},
        {"A1", "A1", false},
        {"", "", false},
        {"123", "123", false},
        {"0", "00", false},
        // Only L, C and R fit the designator byte: any other suffix would be lost.
        {"09L", "09L", true},
        {"9R", "09R", true},
        {"09X", "09X", false},
        {"9N", "09N", false},
    };
    for (const Case& c : cases) {
        const std::string n = NormalizeRunwayDesignator(c.typed);
        EXPECT_EQ(n, c.normalised) << c.typed;
        EXPECT_EQ(IsValidRunwayDesignator(n), c.valid) << c.typed;
    }
}

TEST(RunwayEntry, HeadingAndElevationWords)
{
    // A full circle is 65536 units, so 90 degrees is 65536 / 4 = 16384. 359.9 degrees is 65517.8
    // units, cut to 65517; that is 359.896 degrees, read back as 359.9 after rounding to tenths.
    // 360 degrees would be 65536, which wraps to 0.
    EXPECT_EQ(RunwayHeadingWord(90.0), 16384);
    EXPECT_EQ(RunwayHeadingWord(359.9), 65517);
    EXPECT_EQ(RunwayHeadingWord(360.0), 0);
    EXPECT_EQ(RunwayHeadingWord(0.0), 0);
    EXPECT_DOUBLE_EQ(RunwayHeadingDegrees(16384), 90.0);
    EXPECT_DOUBLE_EQ(RunwayHeadingDegrees(65517), 359.9);
    // Elevations are stored 1500 higher, so -1500 becomes 0 and 64034 becomes 65534.
    EXPECT_EQ(RunwayElevationWord(0), 1500);
    EXPECT_EQ(RunwayElevationWord(-1500), 0);
    EXPECT_EQ(RunwayElevationWord(64034), 65534);
}

TEST(RunwayEntry, FieldsIntoTheDescriptorAndBack)
{
    struct Case {
        const char* designator;
        int elevation, length;
        double heading;
        std::uint8_t code;
        std::uint16_t elevationWord, headingWord;
        double headingBack;
    };
    // Designator code = number x 4 + suffix (1 C, 2 L, 3 R); "N" is letter 78 - 28 = 50.
    const Case cases[] = {
        {"09L", 0, 8000, 90.0, 38, 1500, 16384, 90.0},
        {"36C", -1500, 32766, 359.9, 145, 0, 65517, 359.9},
        {"01", 64034, 0, 360.0, 4, 65534, 0, 0.0},
        {"N", 12, 1, 45.0, 200, 1512, 8192, 45.0},
    };
    for (const Case& c : cases) {
        SRunwayFields f;
        f.designator = c.designator;
        f.lat = CDbLatLon(0.5);
        f.lon = CDbLatLon(-1.25);
        f.elevation = c.elevation;
        f.length = c.length;
        f.heading = c.heading;
        CRunwayDescriptor d;
        FillRunwayDescriptor(f, d);
        EXPECT_EQ(d.GetDesignatorCode(), c.code) << c.designator;
        EXPECT_EQ(d.GetElevationWord(), c.elevationWord) << c.designator;
        // Compared as unsigned: in a signed 16-bit word 65517 would read as -19.
        EXPECT_EQ(static_cast<std::uint16_t>(d.GetHeadingWord()), c.headingWord) << c.designator;
        EXPECT_TRUE(d.IsHeadingPresent());
        EXPECT_EQ(d.GetLengthWord(), c.length);
        const SRunwayFields back = RunwayFieldsOf(d);
        EXPECT_EQ(back.designator, c.designator);
        EXPECT_EQ(back.elevation, c.elevation);
        EXPECT_EQ(back.length, c.length);
        EXPECT_DOUBLE_EQ(back.heading, c.headingBack);
        // Positions are kept in 24-bit units of a circle, about 3.7e-7 radians, so they come back
        // close to the input but not exactly equal.
        EXPECT_NEAR(back.lat.GetRadians(), 0.5, 1e-6);
        EXPECT_NEAR(back.lon.GetRadians(), -1.25, 1e-6);
    }
    // An empty designator keeps the descriptor's; no length reads as 0.
    CRunwayDescriptor d;
    d.SetDesignator("27R");
    d.SetLength(CRunwayDescriptor::kNoLength);
    EXPECT_EQ(RunwayFieldsOf(d).length, 0);
    SRunwayFields f = RunwayFieldsOf(d);
    f.designator.clear();
    FillRunwayDescriptor(f, d);
    EXPECT_EQ(d.GetDesignatorText(), "27R");
}
