/*
 * Checks a single airport record: how variation and elevation share three bytes, the texts it
 * shows, its short and long file forms, what a copy keeps, and its one or two reference points.
 * Expected bytes are mostly written out by hand, and the file forms go through archives on a
 * temporary file. Two settings outside the record change the results, the airport format type and
 * the application state, so the tests that set them put the old value back.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "ArchiveBytes.h"
#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "platform/core/AppState.h"
#include "support/TestEnv.h"

namespace {
constexpr double kDeg = 0.017453292519943295;

CAirportRec MakeAirport(const std::string& id, double latDeg, double lonDeg, int elevation, double varDeg)
{
    CAirportRec rec(CAirportRec::kShortLength, nullptr);
    rec.SetIdent(id);
    rec.SetPosition(CDbLatLon(latDeg * kDeg), CDbLatLon(lonDeg * kDeg));
    rec.SetElevation(elevation);
    rec.SetMagVar(static_cast<float>(varDeg * kDeg));
    return rec;
}

class TrueBearings : public IAppState {
public:
    bool GetNavExpirationDate(CTime&) const override { return false; }
    bool IsMagnetic() const override { return false; }
};

// Sets the shared format type for one scope. prev is read before the constructor body changes the
// setting, and the destructor restores it even when an ASSERT leaves the test early.
struct FormatType {
    explicit FormatType(int type) : prev(GetAirportFormatType()) { SetAirportFormatType(type); }
    ~FormatType() { SetAirportFormatType(prev); }
    int prev;
};
}  // namespace

TEST(AirportRec, VariationAndElevationField)
{
    struct Case {
        double varRadians;
        int elevation;
        unsigned char bytes[3];
        int raw;  // variation raw value read back
    };
    // 10 degrees is 0.17453 * 1022 / pi = 56.8, cut to 56 or 0x38: the upper eight of its ten bits
    // make 0x0E, the lower two go on top of byte 1. Elevation is stored with 1500 added, so 5000
    // becomes 6500 or 0x1964, and -1500 becomes 0.
    const Case cases[] = {
        {10 * kDeg, 5000, {0x0E, 0x19, 0x64}, 56},
        {-2 * kDeg, 0, {0xFD, 0x45, 0xDC}, -11},  // raw 0x3F5: bits 1-0 = 01 on top of byte 1
        {0.0, -1500, {0x00, 0x00, 0x00}, 0},
    };
    CAirportRec rec;
    for (const Case& c : cases) {
        unsigned char field[3];
        rec.PackMagVarElevation(c.varRadians, c.elevation, field);
        EXPECT_EQ(Bytes(field, field + 3), Bytes(c.bytes, c.bytes + 3)) << c.elevation;
        float var = 0;
        int elevation = 0;
        rec.UnpackMagVarElevation(field, &var, &elevation);
        EXPECT_FLOAT_EQ(var, static_cast<float>(c.raw * kPi / 1022.0));
        EXPECT_EQ(elevation, c.elevation);
    }

    // All ones in the elevation: no elevation, read as 0; the variation still counts.
    const unsigned char missing[3] = {0x0E, 0x3F, 0xFF};
    rec.SetMagVarElevation(missing);
    // Starts at -1 so that the 0 below is known to have been written.
    std::int32_t elevation = -1;
    rec.GetElevation(elevation);
    EXPECT_EQ(elevation, 0);
    double var = 0;
    rec.GetStoredMagVar(var);
    EXPECT_FLOAT_EQ(static_cast<float>(var), static_cast<float>(56 * kPi / 1022.0));
}

TEST(AirportRec, EveryVariationSurvivesReadAndWrite)
{
    // The variation is held as a float; writing it again must give the raw
    // value it was read from, or every save would move it.
    CAirportRec rec;
    // Runs through all 1024 values of the ten bits. The mask gives negative ones their two's
    // complement form, so -512 becomes 0x200.
    for (int raw = -512; raw < 512; ++raw) {
        const auto bits = static_cast<unsigned>(raw) & 0x3FFu;
        // 0x19 and 0x64 encode the 5000 ft that is packed again below, which keeps the elevation
        // bits equal.
        const unsigned char field[3] = {static_cast<unsigned char>(bits >> 2),
                                        static_cast<unsigned char>(((bits & 3u) << 6) | 0x19), 0x64};
        rec.SetMagVarElevation(field);
        unsigned char back[3];
        rec.PackMagVarElevation(rec.GetMagVarValue(), 5000, back);
        ASSERT_EQ(Bytes(back, back + 3), Bytes(field, field + 3)) << raw;
    }
}

TEST(AirportRec, Texts)
{
    CAirportRec rec = MakeAirport("KDEN", 39.8617, -104.6731, 5434, 8.1);
    EXPECT_EQ(rec.GetID(), "KDEN");
    EXPECT_EQ(rec.GetElevationText(), "5434ft.");
    EXPECT_EQ(rec.GetMagVarText(), "E   8.1\xC2\xB0");
    // In radians: 0.1 is 5.7 degrees, and the minus sign turns into W.
    rec.SetMagVar(-0.1f);
    EXPECT_EQ(rec.GetMagVarText(), "W   5.7\xC2\xB0");
    // 7 radians is more than a full turn, and the text shows dashes for it.
    rec.SetMagVar(7.0f);
    EXPECT_EQ(rec.GetMagVarText(), "- ---.-");
    rec.SetMagVar(0.0f);
    EXPECT_EQ(rec.GetMagVarText(), "E   0.0\xC2\xB0");

    // The position texts come from the record itself, so only the layout around them is checked
    // here.
    const std::string position = "\nLat: " + rec.GetLat().GetString() + "\nLon: " + rec.GetLon().GetString();
    const std::string tail = position + "\nElev: 5434ft.\nMag Var: E   0.0\xC2\xB0";
    EXPECT_EQ(rec.GetInfo(), "Airport: KDEN" + tail);
    // A user airport given a key: the separator with an empty plain name.
    EXPECT_EQ(rec.GetInfo(CVkrDatabaseKey(0, 0, -1, -1, -1, 1)), "Airport: KDEN  --  " + tail);
    EXPECT_EQ(rec.GetDescription(), "Airport: KDEN" + position + "\nElev: 5434ft.  Mag Var: E   0.0\xC2\xB0");

    CAirportRec empty;
    EXPECT_EQ(empty.GetID(), "");
    empty.SetIdent("AB");
    EXPECT_EQ(empty.GetID(), "AB");
}

TEST(AirportRec, ShortFormClearsLinksAndLongFormKeepsThem)
{
    CTempDir dir;
    FormatType type(2);
    CAirportRec rec = MakeAirport("KABC", 40, -105, 5000, 10);
    rec.SetRefLink1(503, 1);
    rec.SetRefLink2(503, 2);
    rec.SetFlag(0x5A);

    const Bytes shortForm = StoreBytes(dir, [&](CArchive& ar) { rec.SerializeShort(ar); });
    ASSERT_EQ(shortForm.size(), 13u);
    EXPECT_EQ(rec.GetRecType(), 13);
    unsigned char id[4];
    PackSixBitString("KABC", id, 4);
    EXPECT_EQ(Bytes(shortForm.begin(), shortForm.begin() + 4), Bytes(id, id + 4));
    EXPECT_EQ(Bytes(shortForm.begin() + 10, shortForm.end()), (Bytes{0x0E, 0x19, 0x64}));

    // Storing the short form left the record's links alone, so they can still be written: 503 is
    // 0x01F7, high byte first, followed by the number, and the flag comes last.
    const Bytes longForm = StoreBytes(dir, [&](CArchive& ar) { rec.SerializeType2(ar); });
    ASSERT_EQ(longForm.size(), 22u);
    EXPECT_EQ(Bytes(longForm.begin(), longForm.begin() + 13), shortForm);
    EXPECT_EQ(Bytes(longForm.begin() + 13, longForm.end()),
              (Bytes{0x01, 0xF7, 0x00, 0x01, 0x01, 0xF7, 0x00, 0x02, 0x5A}));

    CAirportRec back = MakeAirport("ZZZZZ", 0, 0, 0, 0);
    LoadBytes(dir, longForm, [&](CArchive& ar) { back.SerializeType2(ar); });
    EXPECT_EQ(back.GetID(), "KABC");
    EXPECT_EQ(std::memcmp(back.GetRefLink2(), rec.GetRefLink2(), 4), 0);
    EXPECT_EQ(back.GetFlag(), 0x5A);
    std::int32_t elevation = 0;
    back.GetElevation(elevation);
    EXPECT_EQ(elevation, 5000);

    // At this point the record holds links and a flag from the long form, so the zeros below show
    // that a short load clears them.
    LoadBytes(dir, shortForm, [&](CArchive& ar) { back.SerializeShort(ar); });
    EXPECT_EQ(back.GetID(), "KABC");
    EXPECT_EQ(GetBE16(back.GetRefLink1()), 0);
    EXPECT_EQ(back.GetFlag(), 0);

    // A short read is logged and decoded from what arrived.
    CCapturedErrLog log(1);
    // Ten bytes cover the identifier and the position but not the last three. Those decode as
    // zero, and 0 - 1500 is the elevation expected below.
    LoadBytes(dir, Bytes(shortForm.begin(), shortForm.begin() + 10),
              [&](CArchive& ar) { back.SerializeShort(ar); });
    EXPECT_EQ(log.Assertions(), 1);
    EXPECT_EQ(back.GetID(), "KABC");
    back.GetElevation(elevation);
    EXPECT_EQ(elevation, -1500);
}

TEST(AirportRec, CopiesKeepLinksOnlyInTypesTwoAndThree)
{
    CAirportRec rec = MakeAirport("KABC", 40, -105, 5000, 10);
    rec.SetReferences("ABC", CDbLatLon(40.5 * kDeg), CDbLatLon(-105 * kDeg), "DEF", CDbLatLon(39.5 * kDeg),
                      CDbLatLon(-105 * kDeg), 0.1, -0.1, 0x11, 0xE2);
    rec.SetFlag(3);
    for (int type : {0, 1, 2, 3}) {
        // Must be in force while the copy is made, because copying goes by the current format
        // type.
        FormatType format(type);
        const CAirportRec copy(rec);
        const bool keep = type >= 2;
        EXPECT_EQ(GetBE16(copy.GetRefLink1()), keep ? 503 : 0) << type;
        EXPECT_EQ(GetBE16(copy.GetRefLink2() + 2), keep ? 2 : 0) << type;
        EXPECT_EQ(copy.GetFlag(), keep ? 3 : 0) << type;
        EXPECT_EQ(std::memcmp(copy.GetRefImage2(), rec.GetRefImage2(), 16), 0) << type;
    }
}

TEST(AirportRec, ReferencePoints)
{
    CAirportRec rec = MakeAirport("KAPT", 0, 0, 0, 0);
    char id[5];
    CDbLatLon lat, lon;
    double var = 0;
    std::uint16_t type = 0;
    EXPECT_FALSE(rec.GetReference(id, lat, lon, var, type));

    rec.SetReference("EAST", CDbLatLon(0.0), CDbLatLon(1 * kDeg), -0.1, 0x11);
    EXPECT_EQ(GetBE16(rec.GetRefLink1()), 503);
    EXPECT_EQ(GetBE16(rec.GetRefLink1() + 2), 1);
    ASSERT_TRUE(rec.GetReference(id, lat, lon, var, type));
    // Five characters filled up with a blank and no terminator, hence the explicit length.
    EXPECT_EQ(std::string(id, 5), "EAST ");
    EXPECT_EQ(lon, CDbLatLon(1 * kDeg));
    // -0.1 * 1022 / pi is -32.5, cut to -32. In ten bits that is 0x3E0, whose upper eight give the
    // 0xF8 below.
    EXPECT_FLOAT_EQ(static_cast<float>(var), static_cast<float>(-32 * kPi / 1022.0));
    EXPECT_EQ(type, 0x11);
    EXPECT_EQ(rec.GetRefImage1()[10], 0xF8);
    char id2[5];
    CDbLatLon lat2, lon2;
    double var2;
    std::uint16_t type2;
    // Two references are needed here, and only one has been set.
    EXPECT_FALSE(rec.GetReferences(id, lat, lon, var, type, id2, lat2, lon2, var2, type2));

    // One reference: true bearing from the point to the airport and the distance.
    TrueBearings bearings;
    // The new state is a local object, so the old one has to go back before the test returns.
    const IAppState* prev = SetAppState(&bearings);
    const std::string head = rec.GetDescription().substr(0, rec.GetDescription().find("\n\n"));
    const std::string refPos = "\nLat: " + CLat(0.0).GetString() + "\nLon: " + CLon(1 * kDeg).GetString();
    // The point lies one degree east on the equator, so the airport is due west of it, and one
    // degree there is 60.11 nm. With two references the distance is left out.
    EXPECT_EQ(rec.GetDescription(),
              head + "\n\nRef: EAST" + refPos + "\nBearing: 270.00\nDistance:  60.11nm");

    rec.SetReferences("EAST", CDbLatLon(0.0), CDbLatLon(1 * kDeg), "NORTH", CDbLatLon(1 * kDeg),
                      CDbLatLon(0.0), 0, 0, 0x11, 0x11);
    const std::string north = "\nLat: " + CLat(1 * kDeg).GetString() + "\nLon: " + CLon(0.0).GetString();
    EXPECT_EQ(rec.GetDescription(), head + "\n\nRef 1: EAST" + refPos + "\nBearing: 270.00\n\nRef 2: NORTH" +
                                        north + "\nBearing: 180.00");
    SetAppState(prev);

    // Clearing the links leaves the images but no reference.
    rec.ClearRefLinks();
    // Neither the number in the second half of the link nor a filled image makes a reference by
    // itself.
    EXPECT_FALSE(rec.GetReference(id, lat, lon, var, type));
    EXPECT_EQ(GetBE16(rec.GetRefLink1() + 2), 1);
    EXPECT_NE(rec.GetRefImage1()[15], 0);
}
