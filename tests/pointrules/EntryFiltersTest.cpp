/*
 * Exercises two filters for entry fields, one for numbers within a range and one for sets of
 * characters. The number filter answers three separate questions: whether a character may be
 * typed, whether a text may stand in the field so far, and whether it is a finished number. The
 * tests set the filter's public fields first and query it afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/EntryFilters.h"
#include "support/TestEnv.h"

TEST(DoubleFilter, WouldBeTextsInsideTheRange)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    struct Case {
        double min, max;
        bool integers;
        const char* text;
        bool accepted;
        double value;  // when accepted and a number
    };
    // A lone "-" or "." passes as the start of a number even where the minimum is 0, while "-5" is
    // refused there. An empty text counts as 0, so it passes for -1500 to 14882 but not for 1 to
    // 10.
    const Case cases[] = {
        {0, 360, false, "3", true, 3},
        {0, 360, false, "36", true, 36},
        {0, 360, false, "360", true, 360},
        {0, 360, false, "3601", false, 0},
        {0, 360, false, "-", true, 0},
        {0, 360, false, "-5", false, 0},
        {0, 360, false, ".", true, 0},
        {0, 360, false, "12.5", true, 12.5},
        {0, 360, false, "1e2", false, 0},
        {0, 360, false, " 5", false, 0},
        {0, 360, false, "\x16", false, 0},  // Ctrl+V
        {-1500, 14882, true, "", true, 0},
        {1, 10, false, "", false, 0},
        {-1500, 14882, true, "-1500", true, -1500},
        {-1500, 14882, true, "14882", true, 14882},
        {-1500, 14882, true, "14883", false, 0},
        {-1500, 14882, true, "-1501", false, 0},
        {-1500, 14882, true, "1.5", false, 0},
        {0, 32766, true, "32767", false, 0},
    };
    for (const Case& c : cases) {
        CDoubleFilter f;
        f.m_dMin = c.min;
        f.m_dMax = c.max;
        f.m_bIntegersOnly = c.integers;
        // -99 is not an expected result of any case, so it shows that a refusal leaves the
        // caller's value alone.
        double value = -99;
        EXPECT_EQ(f.Accepts(c.text, value), c.accepted) << c.text;
        // For a bare sign or point just the acceptance is checked, not the number.
        if (c.accepted && std::string(c.text) != "-" && std::string(c.text) != ".") {
            EXPECT_EQ(value, c.value) << c.text;
        }
        if (!c.accepted) {
            EXPECT_EQ(value, -99) << c.text;
        }
    }
}

TEST(DoubleFilter, CharactersThatMayBeTyped)
{
    CDoubleFilter f;
    EXPECT_TRUE(f.PassesChar('7'));
    EXPECT_TRUE(f.PassesChar('.'));
    EXPECT_TRUE(f.PassesChar('-'));
    EXPECT_TRUE(f.PassesChar('\b'));
    EXPECT_FALSE(f.PassesChar('e'));
    f.m_bIntegersOnly = true;
    EXPECT_FALSE(f.PassesChar('.'));
}

TEST(CharFilter, LettersDigitsAndExtras)
{
    CCharFilter f;
    f.m_bLetters = true;
    f.m_strAllowed = "-";
    std::string kept;
    // '1' is dropped because digits are not enabled yet; '-' gets in as an extra character.
    for (char c : std::string("A-1"))
        if (f.Passes(c))
            kept += c;
    EXPECT_EQ(kept, "A-");
    EXPECT_TRUE(f.Passes('\b'));
    EXPECT_TRUE(f.PassesAll("AB-C"));
    EXPECT_FALSE(f.PassesAll("AB1"));
    f.m_bDigits = true;
    EXPECT_TRUE(f.PassesAll("AB1"));
    EXPECT_FALSE(f.PassesAll("A B"));
}

TEST(DoubleFilter, FinishedNumbersAndTheRangeMessage)
{
    // IsComplete is stricter than Accepts: "-", "." and the empty text fail although 0 lies in the
    // range, while "5." passes. The bounds 200 and -1500 themselves count as inside.
    const struct {
        double min, max;
        bool integers;
        const char* text;
        bool complete;
    } cases[] = {
        {0, 200, false, "-", false},         {0, 200, false, ".", false},
        {0, 200, false, "", false},          {0, 200, false, "200", true},
        {0, 200, false, "5.", true},         {0, 200, false, "200.5", false},
        {-1500, 14882, true, "-1500", true}, {-1500, 14882, true, "14883", false},
    };
    for (const auto& c : cases) {
        CDoubleFilter f;
        f.m_dMin = c.min;
        f.m_dMax = c.max;
        f.m_bIntegersOnly = c.integers;
        double value = 0;
        EXPECT_EQ(f.IsComplete(c.text, value), c.complete) << c.text;
    }
    CDoubleFilter radial;
    radial.m_dMin = 0;
    radial.m_dMax = 360;
    EXPECT_EQ(radial.RangeText(), "Enter a number from 0 to 360.");
    CDoubleFilter elevation;
    elevation.m_dMin = -1500;
    elevation.m_dMax = 14882;
    elevation.m_bIntegersOnly = true;
    EXPECT_EQ(elevation.RangeText(), "Enter a whole number from -1500 to 14882.");
}
