/*
 * Checks 24-bit packed angles, their latitude and longitude text, and the database keys and the
 * list that holds them. Angles go in as radians or raw bytes and are compared as bytes, radians or
 * text, so packing, unpacking and formatting are each pinned to literal results. Bytes and
 * FromBytes carry raw values across for the packed-angle tests. Error paths are observed through a
 * CCapturedErrLog created before the call that should log, or through the exception thrown.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "foundation/DbLatLon.h"
#include "foundation/LatOrLon.h"
#include "foundation/Pi.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnv.h"

namespace {
// Slightly larger than pi / 180 (0.0174532925199...): times 180 it gives 3.1415926537588, twice
// the radians expected for 0x400000 in ValidityLimits. The exact comparison in DegMinAndAssignment
// depends on these digits.
constexpr double kRadiansADegree = 0.017453292520882225;

std::array<unsigned char, 3> Bytes(const CDbLatLon& v)
{
    std::array<unsigned char, 3> b{};
    v.GetBytes(b.data());
    return b;
}

// Takes the most significant byte first, so 0x40, 0, 1 is the unit just above 0x400000.
CDbLatLon FromBytes(unsigned char b0, unsigned char b1, unsigned char b2)
{
    const unsigned char b[3] = {b0, b1, b2};
    CDbLatLon v;
    v.SetBytes(b);
    return v;
}
}  // namespace

TEST(DbLatLon, PackingExamples)
{
    struct Case {
        double radians;
        std::array<unsigned char, 3> bytes;
    };
    // Radians / pi x 2^23, rounded to the nearest unit and kept as 24-bit two's complement: 0.7
    // gives 1869124 = 0x1C8544, and -0.7 gives 0x1000000 - 0x1C8544 = 0xE37ABC. Plus pi would need
    // +2^23, which does not fit, so it shares 0x800000 with -pi. The last two rows lie a small
    // fraction of a unit from 0 and from pi and round onto them.
    const Case cases[] = {
        {0.0, {0x00, 0x00, 0x00}},     {0.7, {0x1C, 0x85, 0x44}},        {-0.7, {0xE3, 0x7A, 0xBC}},
        {kPi / 2, {0x40, 0x00, 0x00}}, {kPi, {0x80, 0x00, 0x00}},        {-kPi, {0x80, 0x00, 0x00}},
        {1e-9, {0x00, 0x00, 0x00}},    {kPi - 1e-8, {0x80, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(CDbLatLon(c.radians)), c.bytes) << c.radians;
    EXPECT_NEAR(FromBytes(0x80, 0, 0).GetRadians(), -kPi, 1e-9);  // within the constant's precision
    // The tolerance is one whole unit; rounding to nearest loses at most about half of that.
    EXPECT_NEAR(CDbLatLon(0.7).GetRadians(), 0.7, kPi / (1 << 23));
}

TEST(DbLatLon, ValidityLimits)
{
    EXPECT_DOUBLE_EQ(FromBytes(0x40, 0, 0).GetRadians(), 1.5707963268794003);
    EXPECT_TRUE(FromBytes(0x40, 0, 0).IsValidLatitude());
    // One unit past a quarter turn is already outside the latitude range, while 0x400000 itself is
    // inside.
    EXPECT_FALSE(FromBytes(0x40, 0, 1).IsValidLatitude());
    EXPECT_TRUE(FromBytes(0x7F, 0xFF, 0xFF).IsValidLongitude());
    EXPECT_FALSE(IsValidLonRadians(3.2));
    // Stored values answer as their radians do: around every limit, and a
    // sample of the rest.
    std::vector<std::uint32_t> values;
    // The edges are zero, both latitude limits (0x400000 and 0xC00000) and both sides of the sign
    // change. The mask wraps the unsigned result to 24 bits, so 0 - 1 becomes 0xFFFFFF.
    for (std::uint32_t edge : {0x000000u, 0x400000u, 0x7FFFFFu, 0x800000u, 0xC00000u, 0xFFFFFFu})
        for (std::uint32_t d = 0; d < 64; ++d)
            values.insert(values.end(), {(edge + d) & 0xFFFFFF, (edge - d) & 0xFFFFFF});
    for (std::uint32_t v = 0; v < (1u << 24); v += 997)
        values.push_back(v);
    for (std::uint32_t v : values) {
        const CDbLatLon x = FromBytes(static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                      static_cast<unsigned char>(v));
        EXPECT_EQ(x.IsValidLatitude(), IsValidLatRadians(x.GetRadians())) << v;
        EXPECT_EQ(x.IsValidLongitude(), IsValidLonRadians(x.GetRadians())) << v;
    }
}

TEST(DbLatLon, WordAndNullBuffer)
{
    CDbLatLon v = FromBytes(0x11, 0x22, 0x33);
    // Replaces the upper two bytes only; the low byte 0x33 must survive.
    v.SetWord(0xABCD);
    EXPECT_EQ(Bytes(v), (std::array<unsigned char, 3>{0xAB, 0xCD, 0x33}));
    EXPECT_EQ(v.GetWord(), 0xABCD);
    CCapturedErrLog log;
    v.SetBytes(nullptr);
    EXPECT_EQ(log.Count("DBLATLON    , Assertion Failed!"), 1);
}

TEST(LatLonText, DisplayAndCompactForms)
{
    EXPECT_EQ(CLat(0.7).GetString(), "N  40\xC2\xB0 6.423'");
    EXPECT_EQ(CLon(-1.3).GetString(), "W 074\xC2\xB0 29.071'");
    EXPECT_EQ(CLat(0.7).GetCompactString(), "N400625");
    EXPECT_EQ(CLon(-1.3).GetCompactString(), "W0742904");
    // 59.9996' rounds to 60.000', which has to carry into the degrees rather than print as 40
    // degrees 60.000'.
    EXPECT_EQ(CLat((40 + 59.9996 / 60) * kRadiansADegree).GetString(), "N  41\xC2\xB0 0.000'");
    EXPECT_EQ(CLat((40 + 59.9994 / 60) * kRadiansADegree).GetString(), "N  40\xC2\xB0 59.999'");
    // The compact form cuts seconds off instead of rounding: 59.9" stays 59, so no carry arises.
    EXPECT_EQ(CLat((40 + 59 / 60.0 + 59.9 / 3600) * kRadiansADegree).GetCompactString(), "N405959");
    EXPECT_EQ(CLat(0.0).GetString(), "N  00\xC2\xB0 0.000'");
    EXPECT_EQ(CLat(-0.0).GetString(), "N  00\xC2\xB0 0.000'");
}

TEST(LatLonText, DegMinAndAssignment)
{
    CLat lat;
    lat.SetDegMin('S', 12, 30);
    EXPECT_DOUBLE_EQ(lat.GetRadians(), -12.5 * kRadiansADegree);
    char letter = 0;
    int deg = 0;
    double min = 0;
    lat.GetDegMin(letter, deg, min);
    EXPECT_EQ(letter, 'S');
    EXPECT_EQ(deg, 12);
    EXPECT_NEAR(min, 30.0, 1e-6);

    CLon lon(-0.5);
    CLatOrLon& base = lat;
    // Assigning through the base reference copies the radians but leaves the object a latitude, so
    // -0.5 reads as S and not W.
    base = lon;
    EXPECT_EQ(lat.GetRadians(), -0.5);
    EXPECT_EQ(lat.GetString()[0], 'S');  // keeps its own letters

    CCapturedErrLog log;
    // A letter of the wrong axis logs one assertion, yet the value is still stored, as positive:
    // it replaces the -0.5 set above.
    lat.SetDegMin('E', 1, 0);
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_GT(lat.GetRadians(), 0);
}

TEST(Keys, ConstructionAndComparison)
{
    // 0xFFFF in a part marks it as null.
    const CVkrDatabaseKey k(3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 2);
    EXPECT_EQ(k.m_nPart[0], 3);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(k.IsNull(i));
    EXPECT_EQ(k.m_nKind, 2);

    CVkrDatabaseKey a(1, 2, 3, -1, -1, 1), b = a;
    // The flag takes no part in equality, whereas the kind does.
    b.m_nFlag = 1;
    EXPECT_EQ(a, b);
    b.m_nKind = 3;
    EXPECT_NE(a, b);

    // Clears the parts but keeps the kind, which stays 1 rather than going back to the default 3.
    a.SetNull();
    EXPECT_TRUE(a.IsNull(0) && a.IsNull(1));
    EXPECT_EQ(a.m_nKind, 1);
    const CVkrDatabaseKey fresh;
    EXPECT_TRUE(fresh.IsNull(0));
    EXPECT_EQ(fresh.m_nKind, 3);
}

TEST(Keys, ListOwnsCopies)
{
    CKeyList list;
    CVkrDatabaseKey k(0, 0, -1, -1, -1, 3);
    for (int i = 0; i < 3; ++i) {
        k.m_nPart[1] = i;
        EXPECT_EQ(list.Add(k), i);
    }
    k.m_nPart[1] = 99;  // the list holds copies
    // Later entries move down, so the keys numbered 1 and 2 are now at indexes 0 and 1.
    list.RemoveAt(0);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(0)->m_nPart[1], 1);
    EXPECT_EQ(list.GetAt(1)->m_nPart[1], 2);

    CCapturedErrLog log;
    list.InsertAt(2, k);  // at the end: assertion line, appended
    EXPECT_EQ(log.Count("keylist     , Assertion Failed!"), 1);
    EXPECT_EQ(list.GetAt(2)->m_nPart[1], 99);
    // The append made the size 3, so index 3 is the first one out of range.
    EXPECT_THROW(list.GetAt(3), CInvalidArgException);
    EXPECT_THROW(list.RemoveAt(-1), CInvalidArgException);
    list.RemoveAll();
    // Clearing an already empty list must be harmless.
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LatLonText, TypedMinutesShowAsTyped)
{
    // The stored value is the nearest 24-bit unit (180 / 2^23 degrees, about
    // 0.00129'); the text shows the minutes with the fewest decimals that
    // give back the same stored value.
    struct Case {
        bool latitude;
        double degrees;
        std::array<unsigned char, 3> bytes;
        const char* text;
    };
    const Case cases[] = {
        // 47.25 / 180 x 2^23 = 2202009.6 -> 2202010 = 0x21999A, which is
        // 47 deg 15.000515' (rounded to three decimals 15.001).
        {true, 47.25, {0x21, 0x99, 0x9A}, "N  47\xC2\xB0 15.000'"},
        // 8 deg 18.5' -> 387195.6 -> 387196 = 0x05E87C, 18.499489'.
        {true, 8 + 18.5 / 60, {0x05, 0xE8, 0x7C}, "N  08\xC2\xB0 18.500'"},
        // -121.25 / 180 x 2^23 = -5650659.6 -> -5650660 = 0xA9C71C, 15.000572'.
        {false, -121.25, {0xA9, 0xC7, 0x1C}, "W 121\xC2\xB0 15.000'"},
        {false, 180.0, {0x80, 0x00, 0x00}, "W 180\xC2\xB0 0.000'"},
    };
    for (const Case& c : cases) {
        // Packing first matters: the text is made from the rounded unit, not from the typed
        // degrees. For 180 the unit wraps to 0x800000, which reads back as -pi and so shows W.
        const CDbLatLon stored(c.degrees * kRadiansADegree);
        EXPECT_EQ(Bytes(stored), c.bytes) << c.degrees;
        const std::string text =
            c.latitude ? CLat(stored.GetRadians()).GetString() : CLon(stored.GetRadians()).GetString();
        EXPECT_EQ(text, c.text) << c.degrees;
    }
    // The next unit up, 2202011 = 47 deg 15.001802': no shorter text reads
    // back to it, so it shows 15.002.
    EXPECT_EQ(CLat(FromBytes(0x21, 0x99, 0x9B).GetRadians()).GetString(), "N  47\xC2\xB0 15.002'");
    // A computed value (not a stored one) keeps the plain rounding.
    EXPECT_EQ(CLat((47 + 15.0005 / 60) * kRadiansADegree).GetString(), "N  47\xC2\xB0 15.001'");
}
