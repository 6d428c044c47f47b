/*
 * Checks the encoders and decoders for packed record fields: six-bit text, blank-padded text, big
 * and little endian integers, angles, scaled numbers and runway names. Most tests compare exact
 * bytes or codes and then decode them again, so a change to either direction shows up. Bad input
 * is checked through a captured error log, whose assertion count grows over the calls of one test.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "support/TestEnv.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Fills the buffer with 0xEE first, so a byte the packer leaves unwritten shows up in the
// comparison.
Bytes Packed(const std::string& text, int length)
{
    Bytes b(static_cast<std::size_t>(length), 0xEE);
    PackSixBitString(text, b.data(), length);
    return b;
}
}  // namespace

TEST(SixBit, PackedFieldsOfEveryLength)
{
    struct Case {
        std::string text;
        int length;
        Bytes bytes;
    };
    // Each character is stored as its code minus 32, so A (65) becomes 33 and a blank 0. ABC12
    // needs 30 of the 32 bits in four bytes, and the two spare bits come first: 00 100001 100010
    // and so on gives 0x21, 0x8A. In the eight-byte field the text starts at the top bit instead,
    // and the four spare bits come last.
    const Case cases[] = {
        {"ABC12", 4, {0x21, 0x8A, 0x34, 0x52}},
        {"WPT001", 5, {0x0D, 0xF0, 0xD1, 0x04, 0x11}},
        {"AB", 4, {0x21, 0x88, 0x00, 0x00}},
        {"ABCDEFGH", 6, {0x86, 0x28, 0xE4, 0x96, 0x69, 0xE8}},
        {"", 5, {0, 0, 0, 0, 0}},
        // Ten characters fill 60 of 64 bits; nine bytes hold 12.
        {"ZULU1 KBTH", 8, {0xEB, 0x5B, 0x35, 0x44, 0x0A, 0xE2, 0xD2, 0x80}},
        {"ZULU1 KBTH", 9, {0xEB, 0x5B, 0x35, 0x44, 0x0A, 0xE2, 0xD2, 0x80, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Packed(c.text, c.length), c.bytes) << c.text << " in " << c.length;
}

TEST(SixBit, FixedPackersMatchTheGeneralOne)
{
    unsigned char four[4];
    PackSixBit5To4("ABC12", four);
    EXPECT_EQ(Bytes(four, four + 4), Packed("ABC12", 4));
    unsigned char five[5];
    PackSixBit6To5("WPT001", five);
    EXPECT_EQ(Bytes(five, five + 5), Packed("WPT001", 5));

    char chars[6];
    UnpackSixBit4To5(four, chars);
    // The unpackers get a bare array of exactly five or six characters, so the length is passed
    // explicitly instead of relying on a terminator.
    EXPECT_EQ(std::string(chars, 5), "ABC12");
    UnpackSixBit5To6(five, chars);
    EXPECT_EQ(std::string(chars, 6), "WPT001");
}

TEST(SixBit, UnpackIgnoresSpareBitsAndPadsWithBlanks)
{
    Bytes b = Packed("AB", 4);
    b[0] |= 0xC0;  // spare bits
    char chars[5];
    UnpackSixBit4To5(b.data(), chars);
    EXPECT_EQ(std::string(chars, 5), "AB   ");
    EXPECT_EQ(UnpackSixBitString(Packed("KDEN", 6).data(), 6), "KDEN    ");
}

TEST(SixBit, CharactersOutsideTheSetLoseTheirHighBits)
{
    // Lower case decodes as the character 64 below it.
    EXPECT_EQ(UnpackSixBitString(Packed("abc12", 4).data(), 4), "!\"#12");
}

TEST(SixBit, ShortFieldIsPackedWithAnAssertionLine)
{
    CCapturedErrLog log;
    // Three bytes hold exactly four characters, so the result is still right, but a field this
    // short adds an assertion line.
    EXPECT_EQ(Packed("ABCD", 3), (Bytes{0x86, 0x28, 0xE4}));
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_NE(log.Text().find("PACK        , Assertion Failed!"), std::string::npos);
}

TEST(SixBit, NullBufferIsReportedNotCrashed)
{
    CCapturedErrLog log;
    EXPECT_EQ(PackSixBitString("ABC", nullptr, 4), 1);
    EXPECT_EQ(log.Assertions(), 1);
}

TEST(FixedField, CopyPadsAndBytesKeepZeros)
{
    char buf[6];
    CopyToFixedField("KDEN", buf, 6);
    EXPECT_EQ(std::string(buf, 6), "KDEN  ");
    CopyToFixedField("TOOLONGTEXT", buf, 6);
    EXPECT_EQ(std::string(buf, 6), "TOOLON");

    const unsigned char raw[4] = {'A', 0, 'B', ' '};
    std::string s;
    BytesToString(raw, 4, s);
    // The count of 4 is needed: without it the expected string would end at the zero byte.
    EXPECT_EQ(s, std::string("A\0B ", 4));

    std::string t = "KDEN \t\r\n\v\f";
    TrimTrailingSpaces(t);
    EXPECT_EQ(t, "KDEN");
}

TEST(Port, BigAndLittleEndian)
{
    unsigned char b[4];
    PutBigEndian16(0x1234, b);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(GetBigEndian16(b), 0x1234);
    EXPECT_EQ(GetBE16(b), 0x1234);
    PutBigEndian32(0xA1B2C3D4u, b);
    EXPECT_EQ(b[0], 0xA1);
    EXPECT_EQ(GetBigEndian32(b), 0xA1B2C3D4u);
    PutLE16(0x1234, b);
    EXPECT_EQ(b[0], 0x34);
    std::uint16_t v = 0;
    GetLE16(b, v);
    EXPECT_EQ(v, 0x1234);
}

TEST(Port, NullBufferLogsAssertion)
{
    CCapturedErrLog log;
    // A null read yields 0 and a null write returns normally. Each adds one assertion line.
    EXPECT_EQ(GetBigEndian16(nullptr), 0);
    PutLE16(1, nullptr);
    EXPECT_EQ(log.Assertions(), 2);
    EXPECT_NE(log.Text().find("PORT        , Assertion Failed!"), std::string::npos);
}

TEST(AngleWord, RoundTripAndRange)
{
    // The scale maps pi to 32767, so a quarter turn is 16383.5, and the fraction is cut toward
    // zero for both signs.
    EXPECT_EQ(RadiansToSemicircle((kPi / 2)), 16383);
    EXPECT_EQ(RadiansToSemicircle(-(kPi / 2)), -16383);
    EXPECT_NEAR(SemicircleToRadians(32767), kPi, 1e-12);
    EXPECT_NEAR(SemicircleToRadians(-32767), -kPi, 1e-12);

    CCapturedErrLog log;
    // -32768 lies one step beyond -pi. It is still converted, but logged as out of range, as is
    // 4.0 radians below.
    EXPECT_LT(SemicircleToRadians(-32768), -kPi);
    EXPECT_EQ(log.Assertions(), 1);
    RadiansToSemicircle(4.0);
    EXPECT_EQ(log.Assertions(), 2);
}

TEST(AngleWord, HeadingText)
{
    EXPECT_EQ(SemicircleToHeadingText(16384), "090.0\xC2\xB0");
    EXPECT_EQ(SemicircleToHeadingText(0), "000.0\xC2\xB0");
    EXPECT_EQ(SemicircleToHeadingText(-16384), "270.0\xC2\xB0");
}

TEST(TenBitAngle, Layout)
{
    // Starting from all ones shows that packing also clears the bits after the angle. The top
    // eight of the ten bits go into the first byte and the low two into the top of the second.
    unsigned char b[3] = {0xFF, 0xFF, 0xFF};
    Pack10BitAngle((kPi / 2), b);  // 511 = 0x1FF
    EXPECT_EQ(b[0], 0x7F);
    EXPECT_EQ(b[1], 0xC0);
    EXPECT_EQ(b[2], 0x00);
    EXPECT_FLOAT_EQ(static_cast<float>(Unpack10BitAngle(b)), static_cast<float>(511 * kPi / 1022));

    Pack10BitAngle(-(kPi / 2), b);  // -511 = 0x201 in 10 bits
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(b[1], 0x40);
    EXPECT_NEAR(Unpack10BitAngle(b), -(kPi / 2), 1e-6);

    Pack10BitAngle(0.3, b);
    // The tolerance is one step of the code, pi / 1022, because 0.3 falls between two codes.
    EXPECT_NEAR(Unpack10BitAngle(b), 0.3, kPi / 1022);
}

TEST(Words, ThousandthsAndAltitude)
{
    struct Case {
        double value;
        std::uint16_t word;
    };
    // Zero and anything above 20 share the word 0xFFFF, so zero does not survive a round trip.
    // 1.2345 loses its last half thousandth.
    for (const Case c : {Case{0, 0xFFFF}, Case{20.001, 0xFFFF}, Case{20, 20000}, Case{1.2345, 1234}})
        EXPECT_EQ(DoubleToThousandths(c.value), c.word) << c.value;
    EXPECT_DOUBLE_EQ(ThousandthsToDouble(1234), 1.234);
    EXPECT_EQ(AltitudeCodeToText(0), "-1500");
    EXPECT_EQ(AltitudeCodeToText(1500), "0");
    // The altitude is the code less 1500 even for 0xFFFF: 65535 - 1500 = 64035.
    EXPECT_EQ(AltitudeCodeToText(0xFFFF), "64035");
}

TEST(Runway, TextToCodeAndBack)
{
    struct Case {
        const char* text;
        unsigned char code;
        const char* back;
    };
    // A numbered runway is coded as four times its number plus 0 for no suffix, 1 for C, 2 for L
    // or 3 for R: 09L is 9 * 4 + 2 = 38. Text does not always come back as given: 9L returns as
    // 09L and blanks as 00.
    const Case cases[] = {
        {"09L", 38, "09L"}, {"9L", 38, "09L"}, {"27R", 111, "27R"}, {"36", 144, "36"},
        {"N", 200, "N"},    {"   ", 0, "00"},  {"04C", 17, "04C"},  {"AL", 150, "AL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunwayTextToCode(c.text), c.code) << c.text;
        EXPECT_EQ(RunwayCodeToText(c.code), c.back) << c.text;
    }
}

TEST(Runway, EmptyTextLogsAssertion)
{
    CCapturedErrLog log;
    RunwayTextToCode("");
    EXPECT_EQ(log.Assertions(), 1);
}

TEST(RoundToDecimals, TruncatesHalfUp)
{
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.2345, 2), 1.23);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.235, 1), 1.2);
    // A half goes up, to 3, where rounding to even would give 2.
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.5, 0), 3.0);
}
