/*
 * Checks how navaid, NDB, ILS and waypoint records decode from packed bytes, encode back to them,
 * and present themselves as text and as route list rows. Helpers in the unnamed namespace build a
 * position, place hand-chosen bit fields after it and unpack the result, so the tests state raw
 * values and compare them with decoded ones. Round trips then pack a decoded record again and
 * compare bytes or fields. The text tests that expect a record name first link a database to a set
 * and the record to that database, because the name is looked up through that chain.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/NAVDB/JeppIlsRec.h"
#include "DATABASE/NAVDB/JeppNavaidDB.h"
#include "DATABASE/NAVDB/JeppNdbDB.h"
#include "DATABASE/NAVDB/JeppTerminalRec.h"
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"

namespace {
// Radians per degree, pi / 180. Positions and the navaid declination are given to the records in
// radians.
constexpr double kDeg = 0.017453292519943295;
// Held as a std::string so that adding it to a const char* table entry concatenates text.
const std::string kDegSign(kDegreeSign);

// A set that names every record.
class CNamingSet : public CDatabaseSet {
public:
    // Echoes the second key part, so a key built as (4, 12, ...) must give NAME12. That shows
    // which part of the key reached the lookup.
    std::string GetPlainName(const CVkrDatabaseKey& key) const override
    {
        return "NAME" + std::to_string(key.m_nPart[1]);
    }
};

// Takes degrees and stores radians. South and west are negative.
CNavPoint Point(const char* id, double latDeg, double lonDeg)
{
    CNavPoint p;
    p.SetID(id);
    p.m_lat = CDbLatLon(latDeg * kDeg);
    p.m_lon = CDbLatLon(lonDeg * kDeg);
    return p;
}

// Builds the expected position text with the same CLat and CLon formatters, so the tests pin the
// labels and layout rather than the digits. The separator varies by record: ILS text uses three
// spaces, the others a tab.
std::string Position(const CNavPoint& p, const char* separator)
{
    return "\nLat: " + CLat(p.m_lat.GetRadians()).GetString() + separator +
           "Lon: " + CLon(p.m_lon.GetRadians()).GetString();
}

// Builds a 15-byte navaid record: the packed point comes first, then the frequency code in byte
// 10. Bytes 11 to 13 hold a 10-bit declination followed by a 14-bit elevation, and byte 14 holds
// type flags above a 2-bit class. Pack must run before the other bytes are set, since they are
// laid out after the point.
CJeppVHFNavaidRec NavaidFromBytes(unsigned char b11, unsigned char b12, unsigned char b13, unsigned char b14,
                                  unsigned char freq = 0)
{
    unsigned char bytes[15] = {};
    Point("ABC", 10, 20).Pack(bytes);
    bytes[10] = freq;
    bytes[11] = b11;
    bytes[12] = b12;
    bytes[13] = b13;
    bytes[14] = b14;
    CJeppVHFNavaidRec rec;
    rec.UnpackRaw(bytes);
    return rec;
}

// Packs 12 bits of course, 10 of glide slope and 10 of declination into bytes 11 to 14, high bits
// first. Course must be 0 to 4095 and glide slope 0 to 1023, as a larger glide slope would spill
// into the course bits of byte 12. For 2048, 307 and 0x3FF the bytes are 0x80, 0x04, 0xCF and
// 0xFF.
CJeppIlsRec IlsFromFields(int course, int glideSlope, int declination)
{
    unsigned char bytes[15] = {};
    Point("IDEN", 39.5, -104.7).Pack(bytes);
    // Code 20 reads back as 109.00 MHz: 108.00 plus 20 steps of 0.05.
    bytes[10] = 20;
    // Keeps the low ten bits, so -1 and 0x3FF give the same two's complement field.
    const auto d = static_cast<unsigned>(declination) & 0x3FF;
    bytes[11] = static_cast<unsigned char>(course >> 4);
    bytes[12] = static_cast<unsigned char>(((course & 0xF) << 4) | (glideSlope >> 6));
    bytes[13] = static_cast<unsigned char>(((glideSlope & 0x3F) << 2) | (d >> 8));
    bytes[14] = static_cast<unsigned char>(d & 0xFF);
    CJeppIlsRec rec;
    rec.UnpackRaw(bytes);
    return rec;
}
}  // namespace

TEST(NavaidRecord, FileFieldExamples)
{
    EXPECT_EQ(NavaidFromBytes(0, 0, 0, 0, 0).GetFrequencyText(), " 108.00");
    // The top of the one-byte range: 108.00 + 255 * 0.05 = 120.75.
    EXPECT_EQ(NavaidFromBytes(0, 0, 0, 0, 255).GetFrequencyText(), " 120.75");

    struct Case {
        unsigned char b11, b12, b13;
        double declination;
        const char* declinationText;
        int elevation;
    };
    // Declination is signed, in steps of pi / 1022 radians; elevation is unsigned with a 1500 ft
    // offset. In the second row 0x80 and the top two bits of 0x3F give 512, read as -512, or about
    // -90.2 degrees, while the remaining 14 bits give 16383 - 1500 = 14883 ft.
    const Case cases[] = {
        {0, 0, 0, 0, "E   0.0", -1500},
        {0x80, 0x3F, 0xFF, -512 * kPi / 1022, "W  90.2", 14883},
        {0x7F, 0xC0 | 0x06, 0x00, 511 * kPi / 1022, "E  90.0", 0x600 - 1500},
        {0xFF, 0xC0, 0x05, -kPi / 1022, "W   0.2", 5 - 1500},
    };
    for (const Case& c : cases) {
        const CJeppVHFNavaidRec rec = NavaidFromBytes(c.b11, c.b12, c.b13, 0);
        EXPECT_FLOAT_EQ(rec.m_fDeclination, static_cast<float>(c.declination));
        EXPECT_EQ(rec.GetDeclinationText(), c.declinationText + kDegSign);
        std::int32_t feet = 0;
        rec.GetElevation(feet);
        EXPECT_EQ(feet, c.elevation);
        // Starts at a value no case expects, so a call that left it untouched would fail the
        // comparison below.
        double variation = 1;
        EXPECT_TRUE(rec.GetMagVar(variation));
        EXPECT_FLOAT_EQ(static_cast<float>(variation), rec.m_fDeclination);
    }

    struct Flags {
        unsigned char byte14;
        const char* type;
        int cls;
        const char* classText;
    };
    // Each entry is written as flags | class. The class occupies the low two bits and must not
    // affect the type text, which is empty when no flag is set.
    const Flags flags[] = {
        {0x0C | 3, " DME, VOR", 3, " high altitude class "},
        {0x28 | 0, " ILS/DME", 0, " terminal class "},
        {0x00 | 1, "", 1, " low altitude class "},
        {0x54 | 2, " NonCol DME, TACAN, VOR", 2, " unclassed "},
        {0x10 | 2, " TACAN", 2, " unclassed "},
    };
    for (const Flags& f : flags) {
        const CJeppVHFNavaidRec rec = NavaidFromBytes(0, 0, 0, f.byte14);
        EXPECT_EQ(rec.GetTypeText(), f.type);
        EXPECT_EQ(rec.GetTypeFlags(), f.byte14 & 0xFC);
        EXPECT_EQ(rec.m_nClass, f.cls);
        EXPECT_EQ(rec.GetClassText(), f.classText);
    }
}

TEST(NavaidRecord, PackedBytesComeBackUnchanged)
{
    // Every declination with a spread of elevations, and every flag byte.
    for (int d = 0; d < 1024; ++d) {
        // Multiplying by 37 and masking to 14 bits varies the elevation along with the
        // declination, so a bit leaking between the two fields in byte 12 would show up. For d =
        // 1023 the elevation field is 5083.
        const int e = (d * 37) & 0x3FFF;
        const auto b11 = static_cast<unsigned char>(d >> 2);
        const auto b12 = static_cast<unsigned char>(((d & 3) << 6) | (e >> 8));
        const auto b13 = static_cast<unsigned char>(e & 0xFF);
        const auto b14 = static_cast<unsigned char>(d & 0xFF);
        unsigned char out[15] = {};
        // The declination passes through a float in radians, so packing has to recover the exact
        // integer step for these bytes to match.
        NavaidFromBytes(b11, b12, b13, b14, static_cast<unsigned char>(d)).PackRecord(out);
        ASSERT_EQ(out[10], static_cast<unsigned char>(d));
        ASSERT_EQ(out[11], b11) << d;
        ASSERT_EQ(out[12], b12) << d;
        ASSERT_EQ(out[13], b13) << d;
        ASSERT_EQ(out[14], b14) << d;
    }
}

TEST(NavaidRecord, InformationTextAndRouteRow)
{
    CNamingSet set;
    CJeppNavaidDB db;
    db.SetDatabaseSet(&set);
    db.SetDBType(0xA1);
    CJeppVHFNavaidRec rec;
    rec.SetOwner(&db);
    rec.m_point = Point("DEN", 39.8, -104.6);
    rec.m_nFreqCode = 57;
    rec.m_fDeclination = static_cast<float>(10 * kDeg);
    rec.m_nElevation = 5431;
    rec.m_nTypeFlags = 0x0C;
    rec.m_nClass = 3;
    const std::string tail =
        "\nElevation: 5431ft.\tType:  DME, VOR\nClass:  high altitude class " + Position(rec.m_point, "\t");
    // The second part, 12, is what the naming set turns into NAME12. The overload without a key
    // leaves the name out.
    const CVkrDatabaseKey key(4, 12, -1, -1, -1, 3);
    EXPECT_EQ(rec.GetInfo(key),
              "VHF Navaid: DEN  --  NAME12\nFreq:  110.85 Mhz\tDeclination: E  10.0" + kDegSign + tail);
    EXPECT_EQ(rec.GetInfo(), "VHF Navaid: DEN\nFreq:  110.85 Mhz\tDeclination: E  10.0" + kDegSign + tail);
    rec.m_nTypeFlags = 0x08;  // no VOR: no declination
    // The first 33 characters end right after "Mhz". The newline checked next shows that the
    // declination, with its tab, is gone entirely and not just blank.
    EXPECT_EQ(rec.GetInfo().substr(0, 33), "VHF Navaid: DEN\nFreq:  110.85 Mhz");
    EXPECT_EQ(rec.GetInfo()[33], '\n');

    CRouteElList list;
    rec.GetDisplayList(&set, list, key);
    ASSERT_EQ(list.GetSize(), 1);
    const CRouteElListRec& row = *list.GetAt(0);
    EXPECT_EQ(row.GetLevel(), 0);
    EXPECT_EQ(row.GetIdent(), "DEN");
    EXPECT_EQ(row.HasPosition(), 1);
    EXPECT_DOUBLE_EQ(row.GetLat().GetRadians(), rec.GetLat().GetRadians());
    EXPECT_DOUBLE_EQ(row.GetLon().GetRadians(), rec.GetLon().GetRadians());
    EXPECT_EQ(row.GetInfoText(), rec.GetInfo(key));
    EXPECT_EQ(row.GetNavType(), 0xA1);
    EXPECT_EQ(row.GetKey(), key);
    EXPECT_EQ(row.GetFrequencyText(), " 110.85 Mhz");
}

TEST(NdbRecord, FrequencyTextsAndRow)
{
    CNamingSet set;
    CJeppNdbDB db;
    db.SetDatabaseSet(&set);
    db.SetDBType(0xA3);
    CJeppNdbRec fresh;
    // A new record starts at 1900, which is 190.0 kHz, and not at zero.
    EXPECT_EQ(fresh.m_nFrequency, 1900);
    EXPECT_EQ(fresh.GetID(), "");

    struct Case {
        std::uint16_t word;
        const char* kHz;
        const char* mhz;
    };
    // The word counts tenths of a kilohertz: 17505 is 1750.5 kHz or 1.7505 MHz. The kHz number is
    // padded to seven characters, so shorter values get an extra leading space.
    const Case cases[] = {
        {1900, "  190.0kHz", " 0.1900"}, {4150, "  415.0kHz", " 0.4150"}, {17505, " 1750.5kHz", " 1.7505"}};
    for (const Case& c : cases) {
        unsigned char bytes[12] = {};
        Point("XY", -33.9, 18.6).Pack(bytes);
        // The frequency word is stored high byte first.
        bytes[10] = static_cast<unsigned char>(c.word >> 8);
        bytes[11] = static_cast<unsigned char>(c.word & 0xFF);
        CJeppNdbRec rec;
        rec.UnpackRaw(bytes);
        rec.SetOwner(&db);
        EXPECT_EQ(rec.m_nFrequency, c.word);
        EXPECT_EQ(rec.GetTypeFlags(), 0x80);
        EXPECT_EQ(rec.GetTypeText(), "NDB");
        EXPECT_EQ(rec.GetFrequencyText(), c.mhz);
        EXPECT_EQ(rec.GetDeclinationText(), "");
        // Starts nonzero to prove that GetElevation writes 0 for an NDB instead of leaving the
        // argument alone.
        std::int32_t feet = 1;
        rec.GetElevation(feet);
        EXPECT_EQ(feet, 0);
        unsigned char out[12] = {};
        rec.PackRecord(out);
        // Building the strings from byte ranges compares all 12 bytes, including zeros that would
        // end a C string.
        EXPECT_EQ(std::string(out, out + 12), std::string(bytes, bytes + 12));

        const std::string position = Position(rec.m_point, "\t");
        // With -1 as the first key part the name is omitted, even though the second part is valid.
        EXPECT_EQ(rec.GetInfo(CVkrDatabaseKey(-1, 3, -1, -1, -1, 3)),
                  std::string("NDB: XY\nFreq:") + c.kHz + position);
        EXPECT_EQ(rec.GetInfo(CVkrDatabaseKey(2, 3, -1, -1, -1, 3)),
                  std::string("NDB: XY  --  NAME3\nFreq:") + c.kHz + position);

        CRouteElList list;
        rec.GetDisplayList(&set, list, CVkrDatabaseKey(2, 3, -1, -1, -1, 3));
        const CRouteElListRec& row = *list.GetAt(0);
        EXPECT_EQ(row.GetIdent(), "XY");
        EXPECT_EQ(row.HasPosition(), 1);
        EXPECT_EQ(row.GetFrequencyText(), c.kHz);
        EXPECT_EQ(row.GetInfoText(), rec.GetInfo(CVkrDatabaseKey(2, 3, -1, -1, -1, 3)));
        EXPECT_EQ(row.GetNavType(), 0);  // left alone
        // The row's key stays null although a filled key was passed in, unlike the VHF navaid row,
        // which keeps its key.
        EXPECT_TRUE(row.GetKey().IsNull(0));
    }
}

TEST(IlsRecord, FieldExamples)
{
    struct Case {
        int course, glideSlope, declination;
        double courseDeg, glideDeg;
        const char* declinationText;
        const char* infoAngles;
    };
    // Course steps are 360 / 4096 degrees and glide slope steps 9.99 / 1024, so 2048 is 180
    // degrees and 307 is about 2.995, shown as 3.00. Raw declination 0x3FF is -1 step, about
    // -0.176 degrees: one decimal in the declination text, two in the information text.
    const Case cases[] = {
        {0, 0, 0, 0.0, 0.0, "E   0.0", "GS Angle: 0.00\xC2\xB0, Decl: 0.00\xC2\xB0"},
        {2048, 307, 0x3FF, 180.0, 307 * 9.99 / 1024, "W   0.2",
         "GS Angle: 3.00\xC2\xB0, Decl: -0.18\xC2\xB0"},
        {4095, 1023, 0x1FF, 4095 * 360.0 / 4096, 1023 * 9.99 / 1024, "E  89.8",
         "GS Angle: 9.98\xC2\xB0, Decl: 89.82\xC2\xB0"},
    };
    for (const Case& c : cases) {
        const CJeppIlsRec rec = IlsFromFields(c.course, c.glideSlope, c.declination);
        EXPECT_DOUBLE_EQ(rec.m_dCourse, c.courseDeg);
        EXPECT_DOUBLE_EQ(rec.m_dGlideSlope, c.glideDeg);
        EXPECT_EQ(rec.GetDeclinationText(), c.declinationText + kDegSign);
        const std::string info = rec.GetInfo();
        // The angles are the last line of the information text, so everything after the final
        // newline is compared.
        EXPECT_EQ(info.substr(info.rfind('\n') + 1), c.infoAngles);
    }
    // The ILS declination step is pi / 1024 radians, not the pi / 1022 of the VHF navaid record.
    EXPECT_DOUBLE_EQ(IlsFromFields(0, 0, 0x3FF).m_dDeclination, -kPi / 1024);

    const CJeppIlsRec rec = IlsFromFields(2048, 307, 0x3FF);
    EXPECT_EQ(rec.GetInfo(),
              "ILS Localizer IDEN" + Position(rec.m_point, "   ") +
                  "\nFreq:  109.00 Mhz 180.00\xC2\xB0\nGS Angle: 3.00\xC2\xB0, Decl: -0.18\xC2\xB0");
    EXPECT_EQ(rec.GetTypeFlags(), 0x20);
    EXPECT_EQ(rec.GetTypeText(), "ILS");
    EXPECT_EQ(rec.GetFrequencyText(), " 109.00");

    // A course of 360 degrees does not fit its 12 bits and is stored as 0.
    CJeppIlsRec full = rec;
    full.m_dCourse = 360;
    unsigned char out[15] = {};
    full.PackRecord(out);
    CJeppIlsRec back;
    back.UnpackRaw(out);
    EXPECT_EQ(back.m_dCourse, 0);
    // Course and glide slope share byte 12, so this confirms that the course overflow does not
    // disturb its neighbour.
    EXPECT_DOUBLE_EQ(back.m_dGlideSlope, rec.m_dGlideSlope);

    // The route row: identifier, position and information only.
    CRouteElList list;
    CJeppIlsRec copy = rec;
    copy.GetDisplayList(nullptr, list, CVkrDatabaseKey(1, 2, -1, -1, -1, 3));
    const CRouteElListRec& row = *list.GetAt(0);
    EXPECT_EQ(row.GetIdent(), "IDEN");
    EXPECT_EQ(row.HasPosition(), 1);
    EXPECT_EQ(row.GetInfoText(), rec.GetInfo());
    EXPECT_EQ(row.GetFrequencyText(), "");
    EXPECT_TRUE(row.GetKey().IsNull(0));
}

TEST(IlsRecord, PackedFieldsComeBackUnchanged)
{
    // Compares decoded doubles exactly, which works because both sides are computed from the same
    // integer fields if packing restores them.
    const auto roundTrip = [](int course, int glide, int decl) {
        const CJeppIlsRec rec = IlsFromFields(course, glide, decl);
        unsigned char out[15] = {};
        rec.PackRecord(out);
        CJeppIlsRec back;
        back.UnpackRaw(out);
        return back.m_dCourse == rec.m_dCourse && back.m_dGlideSlope == rec.m_dGlideSlope &&
               back.m_dDeclination == rec.m_dDeclination;
    };
    // Covers all 4096 courses. The glide slope runs through its 1024 values four times, and since
    // 7 is odd, so does the declination, in a different order.
    for (int v = 0; v < 4096; ++v)
        ASSERT_TRUE(roundTrip(v, v & 0x3FF, (v * 7) & 0x3FF)) << v;
}

TEST(WaypointRecord, TextsAndRows)
{
    CJeppEnrouteRec enroute;
    enroute.m_point = Point("ABCDE", 51.5, -0.1);
    CJeppTerminalRec terminal;
    terminal.m_point = enroute.m_point;
    EXPECT_EQ(enroute.GetInfo(), "Enroute Waypoint: ABCDE" + Position(enroute.m_point, "\t"));
    EXPECT_EQ(terminal.GetInfo(), "Terminal Waypoint: ABCDE" + Position(enroute.m_point, "\t"));

    CRouteElList list;
    enroute.GetDisplayList(nullptr, list, CVkrDatabaseKey());
    // Fills a row directly, without GetDisplayList. It is appended after the enroute row and so is
    // read back at index 1.
    terminal.FillRouteRow(nullptr, *list.AddRow(1));
    EXPECT_EQ(list.GetAt(0)->GetInfoText(), enroute.GetInfo());
    EXPECT_EQ(list.GetAt(1)->GetInfoText(), terminal.GetInfo());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetAt(i)->GetIdent(), "ABCDE");
        EXPECT_EQ(list.GetAt(i)->HasPosition(), 1);
    }

    // A waypoint record is just the ten bytes of its packed point, with no fields after it.
    unsigned char bytes[10] = {};
    terminal.PackRecord(bytes);
    CJeppTerminalRec back;
    back.UnpackRaw(bytes);
    EXPECT_EQ(back.GetID(), "ABCDE");
    EXPECT_EQ(back.m_point.m_lat, enroute.m_point.m_lat);
    EXPECT_EQ(back.m_point.m_lon, enroute.m_point.m_lon);
    EXPECT_EQ(CJeppEnrouteRec().GetID(), "");
}
