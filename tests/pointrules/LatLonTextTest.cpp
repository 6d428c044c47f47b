#include <gtest/gtest.h>
#include <numbers>

#include "foundation/DbLatLon.h"
#include "foundation/LatLonText.h"
#include "platform/core/Cp1252.h"
#include "support/TestEnv.h"

namespace {
constexpr double kExactPi = std::numbers::pi;
constexpr double kRad = 0.017453292520882225;

// Overwrites the characters of a text at a caret, as typing does.
std::string TypeAt(CLatLonText& t, int caret, const std::string& chars,
                   std::vector<CLatLonText::Typed>* results)
{
    int s = caret, e = caret;
    for (char c : chars) {
        const auto r = t.TypeChar(c, s, e);
        if (results)
            results->push_back(r);
    }
    return t.GetText();
}

// The character shown at a position of the mask (the text is UTF-8).
char16_t Cell(const CLatLonText& t, int pos)
{
    return Utf8ToUtf16(t.GetText()).at(static_cast<std::size_t>(pos));
}
}  // namespace

TEST(LatLonText, FormatsAndReadsBackWithTheCarryOfRoundedMinutes)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    struct Case {
        bool latitude;
        double radians;
        int precision;
        const char* text;
        double readBack;
    };
    const Case cases[] = {
        {true, kExactPi / 4, 2, "N  45\xC2\xB0 00.00'", 45 * kRad},
        {false, -2.0, 2, "W 114\xC2\xB0 35.49'", -(114 + 35.49 / 60) * kRad},
        {false, 10.99999 * kExactPi / 180, 2, "E 011\xC2\xB0 00.00'", 11 * kRad},
        {true, 10.99999 * kExactPi / 180, 2, "N  11\xC2\xB0 00.00'", 11 * kRad},
        {true, -(33 + 52.5 / 60) * kExactPi / 180, 3, "S  33\xC2\xB0 52.500'", -(33 + 52.5 / 60) * kRad},
        {false, (151 + 12.3456 / 60) * kExactPi / 180, 4, "E 151\xC2\xB0 12.3456'",
         (151 + 12.3456 / 60) * kRad},
    };
    for (const Case& c : cases) {
        CLatLonText t;
        t.SetPrecision(c.precision);
        if (c.latitude)
            t.SetLatitude(c.radians);
        else
            t.SetLongitude(c.radians);
        EXPECT_EQ(t.GetText(), c.text);
        EXPECT_EQ(Utf8ToUtf16(t.GetText()).size(), static_cast<std::size_t>(11 + c.precision));
        const double back = c.latitude ? t.GetLatitude() : t.GetLongitude();
        EXPECT_NEAR(back, c.readBack, 1e-12) << c.text;
        // The other mode reads 0.
        EXPECT_EQ(c.latitude ? t.GetLongitude() : t.GetLatitude(), 0.0);
    }
}

TEST(LatLonText, PrecisionChangesOnlyToTwoThreeOrFour)
{
    CLatLonText t;
    t.SetLatitude((12 + 34.567 / 60) * kExactPi / 180);
    EXPECT_EQ(t.GetText(), "N  12\xC2\xB0 34.57'");
    EXPECT_TRUE(t.SetPrecision(3));
    EXPECT_EQ(t.GetText(), "N  12\xC2\xB0 34.567'");
    EXPECT_NEAR(t.GetLatitude(), (12 + 34.567 / 60) * kRad, 1e-12);
    EXPECT_FALSE(t.SetPrecision(5));
    EXPECT_FALSE(t.SetPrecision(3));
    EXPECT_EQ(t.GetPrecision(), 3);
    EXPECT_EQ(t.GetText(), "N  12\xC2\xB0 34.567'");
}

TEST(LatLonText, TypingFollowsThePositionRules)
{
    std::vector<CLatLonText::Typed> r;
    {
        // A value beyond the range stays as typed and reads out of range;
        // nothing else in the text changes.
        CLatLonText t;
        t.SetLatitude((45 + 30.0 / 60) * kExactPi / 180);
        EXPECT_TRUE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 3, "95", &r), "N  95\xC2\xB0 30.00'");
        EXPECT_EQ(r[0], CLatLonText::Typed::Accepted);
        EXPECT_EQ(r[1], CLatLonText::Typed::Accepted);
        EXPECT_FALSE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 3, "90", nullptr), "N  90\xC2\xB0 30.00'");
        EXPECT_FALSE(t.IsInRange());  // 90 30 is past the pole
        EXPECT_EQ(TypeAt(t, 7, "00", nullptr), "N  90\xC2\xB0 00.00'");
        EXPECT_TRUE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 0, "S", nullptr), "S  90\xC2\xB0 00.00'");
        EXPECT_TRUE(t.IsInRange());
    }
    {
        // Longitude: hundreds take 0, 1 or a blank; 195 and 180 00.01 are out of range.
        CLatLonText t;
        t.SetLongitude((95 + 30.0 / 60) * kExactPi / 180);
        EXPECT_EQ(TypeAt(t, 2, "1", nullptr), "E 195\xC2\xB0 30.00'");
        EXPECT_FALSE(t.IsInRange());
        r.clear();
        EXPECT_EQ(TypeAt(t, 2, "2", &r), "E 195\xC2\xB0 30.00'");
        EXPECT_EQ(r[0], CLatLonText::Typed::Refused);
        EXPECT_EQ(TypeAt(t, 3, "80", nullptr), "E 180\xC2\xB0 30.00'");
        EXPECT_FALSE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 7, "0001", nullptr), "E 180\xC2\xB0 00.01'");
        EXPECT_FALSE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 0, "W", nullptr), "W 180\xC2\xB0 00.01'");
        EXPECT_FALSE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 11, "0", nullptr), "W 180\xC2\xB0 00.00'");
        EXPECT_TRUE(t.IsInRange());
    }
    {
        // Minutes tens: 6 stays but is out of range, a blank accepted; lower
        // case hemisphere taken upper.
        CLatLonText t;
        t.SetLatitude(0.1);
        r.clear();
        TypeAt(t, 7, "6", &r);
        EXPECT_EQ(r[0], CLatLonText::Typed::Accepted);
        EXPECT_FALSE(t.IsInRange());
        TypeAt(t, 7, " ", &r);
        EXPECT_EQ(Cell(t, 7), u' ');
        EXPECT_TRUE(t.IsInRange());
        EXPECT_EQ(TypeAt(t, 0, "s", nullptr)[0], 'S');
        EXPECT_LT(t.GetLatitude(), 0.0);
    }
    {
        // Typing at a fixed character goes to the next editable position;
        // past the last decimal nothing is taken.
        CLatLonText t;
        t.SetLatitude(0.0);
        int s = 5, e = 5;
        EXPECT_EQ(t.TypeChar('4', s, e), CLatLonText::Typed::Accepted);
        EXPECT_EQ(t.GetText(), "N  00\xC2\xB0 40.00'");
        EXPECT_EQ(s, 8);
        s = e = 12;
        EXPECT_EQ(t.TypeChar('1', s, e), CLatLonText::Typed::Ignored);
    }
}

TEST(LatLonText, KeysMoveAndResetOnlyEditablePositions)
{
    CLatLonText t;
    t.SetLatitude((45 + 30.25 / 60) * kExactPi / 180);
    ASSERT_EQ(t.GetText(), "N  45\xC2\xB0 30.25'");
    // Backspace just after the degree sign resets the units of degrees.
    int s = 6, e = 6;
    t.KeyDown(CLatLonText::Key::Backspace, s, e);
    EXPECT_EQ(t.GetText(), "N  40\xC2\xB0 30.25'");
    EXPECT_EQ(s, 4);
    // End goes before the last decimal; Right from there does nothing.
    t.KeyDown(CLatLonText::Key::End, s, e);
    EXPECT_EQ(s, 11);
    t.KeyDown(CLatLonText::Key::Right, s, e);
    EXPECT_EQ(s, 11);
    // Left skips the decimal point; Home goes to 0; Backspace there does nothing.
    s = e = 10;
    t.KeyDown(CLatLonText::Key::Left, s, e);
    EXPECT_EQ(s, 8);
    t.KeyDown(CLatLonText::Key::Home, s, e);
    EXPECT_EQ(s, 0);
    t.KeyDown(CLatLonText::Key::Backspace, s, e);
    EXPECT_EQ(t.GetText(), "N  40\xC2\xB0 30.25'");
    // Delete over a selection resets the editable positions inside it, the
    // hemisphere to its blank N.
    s = 0;
    e = 9;
    t.SetLatitude(-0.5);
    t.KeyDown(CLatLonText::Key::Delete, s, e);
    EXPECT_EQ(t.GetText().substr(0, 10), std::string("N  00\xC2\xB0 00"));
    // Backspace at the end of the text resets the last decimal.
    CLatLonText u;
    u.SetLongitude(0.5);
    s = e = 13;
    u.KeyDown(CLatLonText::Key::Backspace, s, e);
    EXPECT_EQ(s, 11);
    EXPECT_EQ(Cell(u, 11), u'0');
}

TEST(LatLonText, StoredPositionShowsAsTyped)
{
    // N 47 15.000' typed, stored (nearest 24-bit unit: 47 deg 15.000515') and
    // shown again: the minutes read as typed, at 3 and 4 decimals, and typed
    // again give the same stored value.
    const double typed = (47 + 15.0 / 60) * kRad;
    const double stored = CDbLatLon(typed).GetRadians();
    EXPECT_NEAR((stored / kRad - 47) * 60, 15.000515, 1e-6);
    for (const auto& [precision, text] :
         {std::pair{3, "N  47\xC2\xB0 15.000'"}, std::pair{4, "N  47\xC2\xB0 15.0000'"}}) {
        CLatLonText t;
        t.SetPrecision(precision);
        t.SetLatitude(stored);
        EXPECT_EQ(t.GetText(), text);
        EXPECT_TRUE(CDbLatLon(t.GetLatitude()) == CDbLatLon(stored));
    }
    // W 121 15.000' (an imported -121.25): 121 deg 15.000572' stored.
    CLatLonText lon;
    lon.SetPrecision(3);
    lon.SetLongitude(CDbLatLon(-121.25 * kRad).GetRadians());
    EXPECT_EQ(lon.GetText(), "W 121\xC2\xB0 15.000'");
}
