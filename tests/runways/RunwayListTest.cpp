/*
 * Builds runway records from readable numbers, stores a list of them as archive bytes, and reads
 * those bytes back to compare. The stored form is a short header followed by 17-byte runway
 * records, and the system type held by the owning database decides whether that header takes 5 or
 * 6 bytes. A list therefore needs its owner, with the system type set, before it is written or
 * read. Other tests feed hand-made bytes to the list and to single records, and check the display
 * texts, the six-bit packing and the lookup of runways by key.
 */
#include <gtest/gtest.h>

#include "ArchiveBytes.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnv.h"

namespace {
// Radians in one degree, so 180 * kDeg is pi. The table below stays in degrees while the setters
// take angles in radians.
constexpr double kDeg = 0.017453292519943295;

// "09L 39.85 -104.70 5400 hdg 90 len 12000"; a heading or length of -1 is none.
struct RunwayText {
    const char* designator;
    double lat, lon;
    int elevation;
    double heading;
    int length;
};

// Turns one readable row into a record. A negative heading leaves the heading word as constructed
// and only clears its present flag, so the two are independent.
CRunwayDescriptor MakeRunway(const RunwayText& r)
{
    CRunwayDescriptor rwy;
    rwy.SetDesignator(r.designator);
    rwy.SetLatitude(CDbLatLon(r.lat * kDeg));
    rwy.SetLongitude(CDbLatLon(r.lon * kDeg));
    // Elevation is kept as an unsigned word 1500 above the value in feet, which leaves room for
    // fields below sea level: 350 ft becomes 1850, and -1500 ft would be 0.
    rwy.SetElevationWord(static_cast<std::uint16_t>(r.elevation + 1500));
    rwy.SetHeadingPresent(r.heading >= 0);
    // The heading word is signed and reaches only half a turn either way, so headings above 180 go
    // in as negative angles: 350 becomes -10 before it is converted.
    if (r.heading >= 0)
        rwy.SetHeadingWord(RadiansToSemicircle((r.heading > 180 ? r.heading - 360 : r.heading) * kDeg));
    // The -1 has to be replaced before the cast, since -1 as an unsigned 16-bit value would be
    // 65535 and not the marker for a missing length.
    rwy.SetLength(r.length < 0 ? CRunwayDescriptor::kNoLength : static_cast<std::uint16_t>(r.length));
    return rwy;
}

const RunwayText kDenver[] = {
    {"16L", 39.8800, -104.6700, 5330, 170, 12000},
    {"34R", 39.8400, -104.6700, 5350, 350, 12000},
    {"07", 39.8300, -104.7000, 5400, -1, -1},
};

// Compares the stored codes and words rather than texts or floating-point angles, so no tolerance
// is needed for a record that went through the archive.
void ExpectSameRunway(const CRunwayDescriptor& a, const CRunwayDescriptor& b)
{
    EXPECT_EQ(a.GetDesignatorCode(), b.GetDesignatorCode());
    CDbLatLon la, lb;
    a.GetDbLat(la);
    b.GetDbLat(lb);
    EXPECT_EQ(la, lb);
    a.GetDbLon(la);
    b.GetDbLon(lb);
    EXPECT_EQ(la, lb);
    EXPECT_EQ(a.GetElevationWord(), b.GetElevationWord());
    EXPECT_EQ(a.GetHeadingWord(), b.GetHeadingWord());
    EXPECT_EQ(a.IsHeadingPresent(), b.IsHeadingPresent());
    // "Not given" is written as 0x7FFF and reads back as not given.
    EXPECT_EQ(b.GetLengthWord(), a.GetLengthWord());
}

class RunwayList : public ::testing::Test {
protected:
    // Gives a list holding the three Denver rows for airport index 7. The runways point back to
    // the owner, so the database passed in has to outlive the returned list.
    CRunwayPDR MakeList(CJeppRunwayDB& owner, int systemType, std::uint8_t airportType = 0x12)
    {
        owner.SetSystemType(systemType);
        CRunwayPDR list;
        list.SetOwner(&owner);
        list.SetAirport(airportType, 7);
        for (const RunwayText& r : kDenver)
            list.AddRunway(MakeRunway(r));
        return list;
    }
    CTempDir dir;
};
}  // namespace

TEST_F(RunwayList, ThreeRunwaysInEverySystemType)
{
    // Three runways take 3 * 17 = 51 bytes. Types 0 and 1 add a 5-byte header for 56, while types
    // 2 and 3 add 6 bytes for 57.
    const struct {
        int systemType;
        std::uint16_t length;
    } cases[] = {{0, 56}, {1, 56}, {2, 57}, {3, 57}};
    for (const auto& c : cases) {
        CJeppRunwayDB db;
        CRunwayPDR list = MakeList(db, c.systemType);
        list.SetExtraByte(0x44);
        EXPECT_EQ(list.GetPackedLength(), c.length);
        const Bytes b = StoreBytes(dir, [&](CArchive& ar) { list.Serialize(ar); });
        // This one has to stop the test on failure, because the lines after it index into the
        // bytes.
        ASSERT_EQ(b.size(), c.length) << c.systemType;
        EXPECT_EQ(GetBE16(&b[0]), c.length);
        EXPECT_EQ(b[2], 0x12);
        EXPECT_EQ(GetBE16(&b[3]), 7);
        // The header size is what remains without the runways, 56 - 51 = 5 or 57 - 51 = 6. It is
        // also the offset of the first record, whose first byte is the designator code.
        const std::size_t h = c.length - 3 * 17;
        if (h == 6) {
            EXPECT_EQ(b[5], 0x44);
        }
        EXPECT_EQ(b[h], RunwayTextToCode("16L"));

        CRunwayPDR back;
        // The owner goes in before reading, since the header alone does not say whether it is 5 or
        // 6 bytes long.
        back.SetOwner(&db);
        LoadBytes(dir, b, [&](CArchive& ar) { back.Serialize(ar); });
        ASSERT_EQ(back.GetRunwayCount(), 3);
        EXPECT_EQ(back.GetAirportType(), 0x12);
        EXPECT_EQ(back.GetAirportIndex(), 7);
        // The short header has no room for the extra byte, so the 0x44 set above is lost there and
        // reads back as 0.
        EXPECT_EQ(back.GetExtraByte(), h == 6 ? 0x44 : 0);
        for (int i = 0; i < 3; ++i) {
            ExpectSameRunway(*list.GetRunway(i), *back.GetRunway(i));
            EXPECT_EQ(back.GetRunway(i)->GetOwner(), &db);
            EXPECT_EQ(back.GetRunway(i)->GetRecType(), 17);
        }
    }
}

TEST_F(RunwayList, HeaderChecks)
{
    // The length has to be the header plus a multiple of 17. For type 0, 22 - 5 = 17 is one runway
    // and 20 - 5 = 15 is none; for type 2 the same 22 leaves 16 and is refused. The rows with a
    // bad airport type have a good length, so that the type byte alone decides.
    const struct {
        int systemType;
        std::uint16_t length;
        std::uint8_t airportType;
        bool accepted;
    } cases[] = {
        {0, 5, 0x12, true},                                               // no runways
        {1, 5, 0xF8, true},  {3, 6, 0x12, true},   {0, 20, 0x12, false},  // not a whole runway
        {0, 22, 0x12, true}, {2, 22, 0x12, false}, {0, 4, 0x12, false},  {0, 5, 0x13, false},
        {0, 5, 0xF4, false}, {2, 6, 0xF5, true},   {2, 6, 0xA2, true},   {2, 6, 0xF9, false},
    };
    for (const auto& c : cases) {
        CJeppRunwayDB db;
        db.SetSystemType(c.systemType);
        // At least 6 bytes are made even for a stated length of 4, so that a row is refused for
        // what its header says and not because the archive ran out.
        Bytes b(std::max<std::size_t>(c.length, 6), 0);
        PutBE16(c.length, &b[0]);
        b[2] = c.airportType;
        CRunwayPDR list;
        list.SetOwner(&db);
        CCapturedErrLog log(1);
        bool refused = false;
        try {
            LoadBytes(dir, b, [&](CArchive& ar) { list.Serialize(ar); });
        } catch (const CArchiveException& e) {
            // Only this cause counts as a refusal. An archive error of another kind leaves the
            // flag false and fails the rows that expect a refusal.
            refused = e.m_cause == CArchiveException::badIndex;
        }
        EXPECT_EQ(refused, !c.accepted)
            << c.systemType << " L=" << c.length << " type=" << int(c.airportType);
        EXPECT_EQ(log.Assertions(), c.accepted ? 0 : 1);
    }
}

TEST(RunwayDescriptor, LengthAndHeadingBytes)
{
    // Bytes 11 and 12 are one big-endian word: the top bit says that a heading is present and the
    // low 15 bits are the length. So 0x2EE0 is 12000 without a heading, and 0xFFFF is a heading
    // with 0x7FFF, the missing length.
    const struct {
        unsigned char b11, b12;
        bool heading;
        std::uint16_t length;
    } cases[] = {
        {0x80, 0x00, true, 0},
        {0x7F, 0xFF, false, CRunwayDescriptor::kNoLength},  // no length
        {0xFF, 0xFF, true, CRunwayDescriptor::kNoLength},
        {0x2E, 0xE0, false, 12000},
    };
    for (const auto& c : cases) {
        unsigned char b[17] = {38};
        b[11] = c.b11;
        b[12] = c.b12;
        CRunwayDescriptor rwy;
        rwy.Unpack(b);
        EXPECT_EQ(rwy.IsHeadingPresent(), c.heading);
        EXPECT_EQ(rwy.GetLengthWord(), c.length);
        EXPECT_EQ(rwy.GetRecType(), 17);
    }

    // Not given and no heading: 0x7F 0xFF; reserved bytes always 0x80 0xFF 0xFF 0xFF.
    CRunwayDescriptor rwy = MakeRunway({"09L", 10, 20, 350, -1, -1});
    unsigned char out[17];
    rwy.Pack(out);
    EXPECT_EQ(Bytes(out + 11, out + 17), (Bytes{0x7F, 0xFF, 0x80, 0xFF, 0xFF, 0xFF}));
    CRunwayDescriptor back;
    back.Unpack(out);
    EXPECT_FALSE(back.IsHeadingPresent());
    EXPECT_EQ(back.GetLengthWord(), CRunwayDescriptor::kNoLength);
    EXPECT_EQ(back.GetLengthText(), "---- ft");
    // Packing what was just unpacked has to give the same 17 bytes, so a record does not drift
    // when it is read and saved repeatedly.
    unsigned char again[17];
    back.Pack(again);
    EXPECT_EQ(Bytes(again, again + 17), Bytes(out, out + 17));
    // All bytes but the heading flag are zero here, including the reserved ones. Packing writes
    // the fixed reserved values instead of those that were read.
    unsigned char in[17] = {};
    in[11] = 0x80;
    back.Unpack(in);
    back.Pack(out);
    EXPECT_EQ(Bytes(out + 11, out + 17), (Bytes{0x80, 0x00, 0x80, 0xFF, 0xFF, 0xFF}));
}

TEST(RunwayDescriptor, Texts)
{
    CRunwayDescriptor rwy = MakeRunway({"09L", 39.5, -104.5, 350, -1, -1});
    EXPECT_EQ(rwy.GetDesignatorCode(), 38);
    EXPECT_EQ(rwy.GetID(), "RW09L");
    EXPECT_EQ(rwy.GetDesignatorText(), "09L");
    EXPECT_EQ(rwy.GetElevationWord(), 1850);
    std::int32_t feet = 0;
    rwy.GetElevation(feet);
    EXPECT_EQ(feet, 350);
    EXPECT_EQ(rwy.GetInfo(), "Runway 09L\nLat: " + rwy.GetLat().GetString() + "     Lon: " +
                                 rwy.GetLon().GetString() + "\nElev: 350 ft  Heading:   Length: ---- ft");
    std::uint16_t length = 42;
    rwy.GetLength(length);
    EXPECT_EQ(length, 42);  // not given: left as it was

    rwy.SetHeadingPresent(true);
    // A quarter turn is 16384, as 32768 stands for 180 degrees. The negative word below is -90
    // degrees and is shown as 270.
    rwy.SetHeadingWord(16384);
    rwy.SetLength(9000);
    EXPECT_EQ(rwy.GetHeadingText(), "090.0\xC2\xB0");
    EXPECT_EQ(rwy.GetLengthText(), "9000 ft");
    rwy.SetHeadingWord(-16384);
    EXPECT_EQ(rwy.GetHeadingText(), "270.0\xC2\xB0");

    // A record with nothing set still gives usable texts: a placeholder identifier, an empty
    // designator and zero feet.
    CRunwayDescriptor none;
    EXPECT_EQ(none.GetID(), "RW00");
    EXPECT_EQ(none.GetDesignatorText(), "");
    EXPECT_EQ(none.GetElevationText(), "0 ft");

    // Five characters of six bits are 30 bits, so the identifier fits in the first four bytes of
    // the image.
    unsigned char image[16] = {};
    rwy.PackRecord(image);
    EXPECT_EQ(UnpackSixBitString(image, 4), "RW09L");

    CRouteElList rows;
    CRouteElListRec* row = rows.AddRow(0);
    rwy.GetRouteDisplayRec(nullptr, *row, CVkrDatabaseKey(1, 0, 0, -1, -1, 3));
    EXPECT_EQ(row->GetIdent(), "RW09L");
    EXPECT_TRUE(row->HasPosition());
    EXPECT_EQ(row->GetInfoText(), rwy.GetInfo());

    CRunwayDescriptor copy(rwy);
    EXPECT_EQ(copy.GetHeadingWord(), -16384);
    EXPECT_EQ(copy.GetLengthWord(), 9000);
    // Copying a record onto itself must not clear it first.
    copy.Copy(copy);
    EXPECT_EQ(copy.GetDesignatorCode(), 38);
}

TEST_F(RunwayList, KeysElementsAndTexts)
{
    CJeppRunwayDB db;
    db.SetSystemType(2);
    CRunwayPDR list;
    list.SetOwner(&db);
    // The repeated 09L shows that a lookup by designator stops at the first match, index 1, and
    // that the list keeps duplicates.
    for (const char* d : {"27R", "09L", "09L"})
        list.AddRunway(MakeRunway({d, 1, 2, 0, -1, -1}));

    const unsigned char code09L = RunwayTextToCode("09L");
    // Part 2 of a key is the runway's index in the list, and -1 means that none is chosen yet.
    CVkrDatabaseKey key(0, 4, -1, -1, -1, 3);
    list.FindProcedureKey(std::uint16_t{code09L}, key);
    EXPECT_EQ(key, CVkrDatabaseKey(0, 4, 1, -1, -1, 3));
    list.FindProcedureKey(std::monostate(), key);  // part 2 given: unchanged
    EXPECT_EQ(key.m_nPart[2], 1);
    // With no designator and no index given, the lookup settles on the last runway, here index 2.
    CVkrDatabaseKey last(0, 4, -1, -1, -1, 3);
    list.FindProcedureKey(std::monostate(), last);
    EXPECT_EQ(last.m_nPart[2], 2);
    const unsigned char code36 = RunwayTextToCode("36");
    // A designator that is not in the list makes the whole key null instead of leaving it half
    // filled, and so does a lookup in an empty list.
    CVkrDatabaseKey missing(0, 4, -1, -1, -1, 3);
    list.FindProcedureKey(std::uint16_t{code36}, missing);
    EXPECT_TRUE(missing.IsNull(0));
    CRunwayPDR empty;
    empty.SetOwner(&db);
    CVkrDatabaseKey none(0, 4, -1, -1, -1, 3);
    empty.FindProcedureKey(std::monostate(), none);
    EXPECT_TRUE(none.IsNull(0));

    EXPECT_EQ(list.GetElement(key), list.GetRunway(1));
    // A runway has nothing below it, so a key that also fills part 3 names no element. Neither
    // does one without an index; both give null without throwing.
    EXPECT_EQ(list.GetElement(CVkrDatabaseKey(0, 4, 1, 0, -1, 3)), nullptr);
    EXPECT_EQ(list.GetElement(CVkrDatabaseKey(0, 4, -1, -1, -1, 3)), nullptr);
    EXPECT_EQ(list.GetRecType(), 0);
    EXPECT_EQ(list.GetProcID(0), "27R");
    CStringArray names;
    list.ListRunwayTransitionNames(0, names);
    EXPECT_EQ(names, (CStringArray{"27R", "09L", "09L"}));

    const CRunwayDescriptor& r = *list.GetRunway(1);
    EXPECT_EQ(list.GetInfo(key),
              "Runway: RW09L\nLat: " + r.GetLat().GetString() + "\nLon: " + r.GetLon().GetString());
    EXPECT_EQ(list.GetInfo(CVkrDatabaseKey(0, 4, -1, -1, -1, 3)), "");

    CCapturedErrLog log(1);
    // Index 3 is one past the end. The text lookup logs an assertion and returns an empty text,
    // while the two calls below log one and throw, which makes three in all.
    EXPECT_EQ(list.GetInfo(CVkrDatabaseKey(0, 4, 3, -1, -1, 3)), "");
    EXPECT_THROW(list.GetRunway(3), CInvalidArgException);
    EXPECT_THROW(list.GetElement(CVkrDatabaseKey(0, 4, 5, -1, -1, 3)), CInvalidArgException);
    EXPECT_EQ(log.Assertions(), 3);

    CRunwayDescriptor target;
    list.CopyRunwayTo(0, target);
    EXPECT_EQ(target.GetID(), "RW27R");
    // The copy has its own runways: taking one out of the source leaves the copy's count and first
    // entry alone.
    const CRunwayPDR copy(list);
    list.RemoveRunway(0);
    EXPECT_EQ(copy.GetRunwayCount(), 3);
    EXPECT_EQ(copy.GetRunway(0)->GetID(), "RW27R");
}
