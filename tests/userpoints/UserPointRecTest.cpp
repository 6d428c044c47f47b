/*
 * Checks waypoint and alignment records one at a time, either directly in memory or after a trip
 * through a scratch file, byte by byte. A record holds up to two reference points as 16-byte
 * images, with links beside them; the long form stores the links and a flag, the short forms do
 * not. What a waypoint copy keeps depends on a format type set for the whole process, so the tests
 * change it for a while and put it back. The description texts also need a database set and the
 * application state, which is swapped in the same way.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "foundation/Pi.h"
#include "platform/core/AppState.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/MemFile.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "support/TestPointDB.h"

// User waypoint and alignment records: the file forms, the copies in each
// format type, the reference images and the description texts.
namespace {
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;

// Holds a format type for one scope. prev is initialised before the constructor body changes the
// setting, and the destructor restores it even when an ASSERT returns from the test early, so
// later tests do not inherit it.
struct WaypointFormat {
    explicit WaypointFormat(int type) : prev(GetWaypointFormatType()) { SetWaypointFormatType(type); }
    ~WaypointFormat() { SetWaypointFormatType(prev); }
    int prev;
};

// Takes degrees and makes an ownerless record of the long length; the tests that write the 12-byte
// form call SetRecType first.
CWaypointRec MakeWaypoint(const char* id, double latDeg, double lonDeg)
{
    CWaypointRec rec(CWaypointRec::kLongLength, nullptr);
    rec.SetIdent(id);
    rec.SetPosition(CDbLatLon(latDeg * kDeg), CDbLatLon(lonDeg * kDeg));
    return rec;
}

Bytes Link(const unsigned char* link)
{
    return Bytes(link, link + 4);
}

// Writes a record through one serialiser (into a file of a temporary
// folder) and reads it back through the same.
std::string ScratchPath()
{
    // One folder serves the whole process and the path stays the same, so each write replaces the
    // record written before.
    static CTempDir dir;
    return dir.File("record.bin");
}

// The serialisers are non-const members, hence the non-const record here and the const_cast where
// a record read back is written again. The archive is closed and destroyed before the file it
// points to.
template <class Rec>
Bytes Written(Rec& rec, void (Rec::*form)(CArchive&))
{
    CFile file;
    EXPECT_TRUE(file.Open(ScratchPath(), CFile::modeCreate | CFile::modeReadWrite));
    {
        CArchive ar(&file, CArchive::store);
        (rec.*form)(ar);
        ar.Close();
    }
    file.Close();
    return ReadAllBytes(ScratchPath());
}

// The record is made with the length its serialiser expects. It is returned by value: should the
// compiler copy it, the copy follows the format type in force, so callers keep that type set
// during the call.
template <class Rec>
Rec ReadBack(const Bytes& bytes, int length, void (Rec::*form)(CArchive&))
{
    WriteAllBytes(ScratchPath(), bytes);
    CMemFile file;
    EXPECT_TRUE(file.Open(ScratchPath()));
    CArchive ar(&file, CArchive::load);
    Rec rec(length, nullptr);
    (rec.*form)(ar);
    return rec;
}

// With this state installed, descriptions show true bearings, with no variation applied.
class TrueBearings : public IAppState {
public:
    bool GetNavExpirationDate(CTime&) const override { return false; }
    bool IsMagnetic() const override { return false; }
};

// A point whose record gives a fixed variation (a navaid's stored declination).
class CVariationPointRec : public CTestPointRec {
public:
    CVariationPointRec(const std::string& id, double lat, double lon, double variation)
        : CTestPointRec(id, lat, lon), m_variation(variation)
    {
    }
    bool GetMagVar(double& variation) const override
    {
        variation = m_variation;
        return true;
    }
    double m_variation;
};
}  // namespace

TEST(WaypointRec, VariationInTheImageIsATenBitAngle)
{
    // The raw value is radians x 1022 / pi with the fraction dropped, kept in the top ten bits of
    // bytes 10 and 11. For -0.1 that is -32.53, cut to -32; times 64 it is -2048, or F8 00. Ten
    // degrees give 56.78, cut to 56, or 0E 00. A quarter turn gives 511, the largest value ten
    // signed bits can hold, or 7F C0.
    struct Case {
        double radians;
        unsigned char byte10, byte11;
        double readBack;  // raw x pi / 1022, single precision
    } const cases[] = {
        {kPi / 2, 0x7F, 0xC0, static_cast<float>(511 * kPi / 1022)},
        {-0.1, 0xF8, 0x00, static_cast<float>(-32 * kPi / 1022)},
        {0.0, 0x00, 0x00, 0.0},
        {10 * kDeg, 0x0E, 0x00, static_cast<float>(56 * kPi / 1022)},
    };
    for (const Case& c : cases) {
        CWaypointRec rec = MakeWaypoint("W1", 1, 1);
        rec.SetReference("REF", CDbLatLon(0.5 * kDeg), CDbLatLon(0.25 * kDeg), c.radians, 0x21);
        const unsigned char* image = rec.GetRefImage1();
        EXPECT_EQ(image[10], c.byte10) << c.radians;
        EXPECT_EQ(image[11], c.byte11) << c.radians;
        EXPECT_EQ(image[12], 0);
        EXPECT_EQ(image[15], 0x21);
        // Five characters with no room for a terminator, so the comparison below passes the
        // length.
        char id[5];
        CDbLatLon lat, lon;
        double var = 0;
        std::uint16_t type = 0;
        ASSERT_TRUE(rec.GetReference(id, lat, lon, var, type));
        EXPECT_DOUBLE_EQ(var, c.readBack);
        EXPECT_EQ(std::string(id, 5), "REF  ");
        EXPECT_EQ(lat, CDbLatLon(0.5 * kDeg));
        EXPECT_EQ(lon, CDbLatLon(0.25 * kDeg));
        EXPECT_EQ(type, 0x21);
    }
}

TEST(WaypointRec, IdentifierIsBlankPadded)
{
    CWaypointRec rec = MakeWaypoint("ABC", 10, 20);
    EXPECT_EQ(rec.GetID(), "ABC");
    WaypointFormat format(0);
    rec.SetRecType(CWaypointRec::kShortLength);
    const Bytes b = Written(rec, &CWaypointRec::Serialize);
    // Four bytes hold the identifier, five characters of six bits each in 30 bits; six hold the
    // position and the last two are zero.
    ASSERT_EQ(b.size(), 12u);
    unsigned char packed[4];
    PackSixBitString("ABC", packed, 4);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Bytes(packed, packed + 4));
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 0);
    const CWaypointRec back = ReadBack<CWaypointRec>(b, 12, &CWaypointRec::Serialize);
    EXPECT_EQ(back.GetID(), "ABC");
    unsigned char image[16] = {};
    back.PackRecord(image);
    EXPECT_EQ(Bytes(image, image + 10), Bytes(b.begin(), b.begin() + 10));
}

TEST(WaypointRec, LinksLiveInTheLongFormAndInCopiesOfTypesTwoAndThree)
{
    CWaypointRec rec = MakeWaypoint("LINKS", 45, -75);
    rec.SetReferences("AAA", CDbLatLon(44 * kDeg), CDbLatLon(-75 * kDeg), "BBB", CDbLatLon(45 * kDeg),
                      CDbLatLon(-74 * kDeg), 0.1, -0.1, 0x21, 0xF1);
    rec.SetFlag(0x5A);
    {
        WaypointFormat format(2);
        const Bytes b = Written(rec, &CWaypointRec::SerializeType2);
        ASSERT_EQ(b.size(), 19u);
        // After the ten bytes of identifier and position come two links and the flag: 10 + 4 + 4 +
        // 1 = 19. In each link 01 F5 is 501, the type of the waypoint reference file, followed by
        // the slot, 1 or 2, high byte first.
        EXPECT_EQ(Bytes(b.begin() + 10, b.end()),
                  (Bytes{0x01, 0xF5, 0x00, 0x01, 0x01, 0xF5, 0x00, 0x02, 0x5A}));
        const CWaypointRec back = ReadBack<CWaypointRec>(b, 19, &CWaypointRec::SerializeType2);
        EXPECT_EQ(Link(back.GetRefLink1()), Link(rec.GetRefLink1()));
        EXPECT_EQ(Link(back.GetRefLink2()), Link(rec.GetRefLink2()));
        EXPECT_EQ(back.GetFlag(), 0x5A);
        EXPECT_EQ(Written(const_cast<CWaypointRec&>(back), &CWaypointRec::SerializeType2), b);

        const CWaypointRec copy(rec);
        EXPECT_EQ(Link(copy.GetRefLink2()), Link(rec.GetRefLink2()));
        EXPECT_EQ(copy.GetFlag(), 0x5A);
    }
    {
        WaypointFormat format(1);
        rec.SetRecType(CWaypointRec::kShortLength);
        const Bytes b = Written(rec, &CWaypointRec::Serialize);
        ASSERT_EQ(b.size(), 12u);
        const CWaypointRec back = ReadBack<CWaypointRec>(b, 12, &CWaypointRec::Serialize);
        // The 12-byte form has no place for links, flag or images, so the record read back has
        // zeros there.
        EXPECT_EQ(Link(back.GetRefLink1()), Bytes(4, 0));
        EXPECT_EQ(back.GetFlag(), 0);
        EXPECT_EQ(Bytes(back.GetRefImage1(), back.GetRefImage1() + 16), Bytes(16, 0));

        // A copy in type 1 loses the links but keeps both images.
        const CWaypointRec copy(rec);
        EXPECT_EQ(Link(copy.GetRefLink1()), Bytes(4, 0));
        EXPECT_EQ(Link(copy.GetRefLink2()), Bytes(4, 0));
        EXPECT_EQ(copy.GetFlag(), 0);
        EXPECT_EQ(Bytes(copy.GetRefImage1(), copy.GetRefImage1() + 16),
                  Bytes(rec.GetRefImage1(), rec.GetRefImage1() + 16));
        EXPECT_EQ(Bytes(copy.GetRefImage2(), copy.GetRefImage2() + 16),
                  Bytes(rec.GetRefImage2(), rec.GetRefImage2() + 16));
    }
}

TEST(WaypointRec, ReferenceQueriesFollowTheLinks)
{
    char id[5], id2[5];
    CDbLatLon lat, lon, lat2, lon2;
    double var = 0, var2 = 0;
    std::uint16_t type = 0, type2 = 0;

    CWaypointRec rec = MakeWaypoint("ONE", 0, 0);
    // GetReference needs link 1 and GetReferences needs both, so a record with one reference
    // answers only the first query.
    EXPECT_FALSE(rec.GetReference(id, lat, lon, var, type));
    rec.SetReference("REF", CDbLatLon(1 * kDeg), CDbLatLon(1 * kDeg), 0.0, 0x24);
    EXPECT_EQ(Link(rec.GetRefLink1()), (Bytes{0x01, 0xF5, 0x00, 0x01}));
    EXPECT_TRUE(rec.GetReference(id, lat, lon, var, type));
    EXPECT_FALSE(rec.GetReferences(id, lat, lon, var, type, id2, lat2, lon2, var2, type2));

    rec.SetReferences("R1", CDbLatLon(1 * kDeg), CDbLatLon(1 * kDeg), "R2", CDbLatLon(2 * kDeg),
                      CDbLatLon(2 * kDeg), 0.0, 0.0, 0x21, 0x23);
    ASSERT_TRUE(rec.GetReferences(id, lat, lon, var, type, id2, lat2, lon2, var2, type2));
    EXPECT_EQ(std::string(id2, 5), "R2   ");
    EXPECT_EQ(type2, 0x23);

    // Clearing keeps the slot half of link 1 and both images.
    rec.ClearRefLinks();
    // A zero in the type half is enough to make GetReference fail, although the slot number and
    // the image are still there.
    EXPECT_EQ(Link(rec.GetRefLink1()), (Bytes{0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Link(rec.GetRefLink2()), Bytes(4, 0));
    EXPECT_FALSE(rec.GetReference(id, lat, lon, var, type));
    EXPECT_NE(rec.GetRefImage1()[0], 0);
}

TEST(WaypointRec, ReferenceFromAKeyKeepsItsDatabaseType)
{
    // A point chosen from any search list carries the type of its member,
    // so that the next check finds it where it is.
    CTestSet set;
    // This empty member takes index 0, so the point is found only if the member index in the key
    // is respected.
    set.Add(0x21);
    CTestPointDB* ndbs = set.Add(0xA3);
    ndbs->AddRecord(CTestPointRec("XY", 10 * kDeg, 20 * kDeg));
    CRefPoint ref;
    const CVkrDatabaseKey key(1, 0, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    ASSERT_TRUE(RefPointFromKey(set, key, ref));
    EXPECT_EQ(ref.ident, "XY");
    EXPECT_EQ(ref.type, 0xA3);
    EXPECT_EQ(ref.lat, CDbLatLon(10 * kDeg));

    CWaypointRec rec = MakeWaypoint("W", 10, 21);
    rec.SetReference(ref);
    EXPECT_EQ(rec.GetRefImage1()[15], 0xA3);

    CVkrDatabaseKey none;
    none.SetNull();
    EXPECT_FALSE(RefPointFromKey(set, none, ref));
    // Member 1 has a single record, so record 5 does not exist.
    EXPECT_FALSE(RefPointFromKey(set, CVkrDatabaseKey(1, 5, -1, -1, -1, 3), ref));
}

TEST(WaypointRec, DescriptionBearingsAndDistance)
{
    // The reference lies 1 degree south of the waypoint on the same
    // meridian: true course 0; its record gives a variation of 0.5 degrees
    // east, so the magnetic bearing -0.5 shows as 359.50. Distance: 1 degree
    // is stored as 46603 quanta of 180 / 2^23 degrees, 0.9999919 degrees;
    // the WGS-84 meridian arc from 0 to 1 degree is 110574.389 m, so
    // 110573.49 m = 59.7049 nm, shown as 59.70.
    CTestSet set;
    CTestPointDB* vors = set.Add(0x21);
    // The variation comes from this record and not from the reference image, which is stored below
    // with 0; a text made from the image would show 0.00 instead of 359.50.
    vors->Append(std::make_unique<CVariationPointRec>("VOR", 0.0, 0.0, 0.5 * kDeg));
    auto owned = std::make_unique<CPilotWaypointDB>();
    CPilotWaypointDB* db = owned.get();
    db->SetDatabaseSet(&set);
    // The set now owns the database; db is kept as a plain pointer for the rest of the test.
    set.AddDatabase(std::move(owned));
    db->SetSystemType(2);
    CWaypointRec rec = MakeWaypoint("WPT", 1, 0);
    rec.SetReference("VOR", CDbLatLon(0.0), CDbLatLon(0.0), 0.0, 0x21);
    ASSERT_EQ(db->AddRecord(rec), 0);
    // The stored record has db as its owner, and db knows the set. The local rec was made without
    // an owner, so the stored one is asked for its texts.
    const auto* stored = static_cast<const CWaypointRec*>(db->GetRecordPtr(0));

    const std::string head =
        "Waypoint: WPT\nLat: " + stored->GetLat().GetString() + "\nLon: " + stored->GetLon().GetString();
    EXPECT_EQ(stored->GetInfo(), head);
    const std::string ref = "\n\nRef: VOR\nLat: " + CLat(0.0).GetString() + "\nLon: " + CLon(0.0).GetString();
    EXPECT_EQ(stored->GetDescription(), head + ref + "\nBearing: 359.50\nDistance:  59.70nm");
    {
        TrueBearings trueBearings;
        // The previous state must be back before trueBearings leaves its scope, or a pointer to a
        // dead object would stay installed.
        const IAppState* prev = SetAppState(&trueBearings);
        EXPECT_EQ(stored->GetDescription(), head + ref + "\nBearing:   0.00\nDistance:  59.70nm");
        SetAppState(prev);
    }
    // Two references: bearings only.
    CWaypointRec two(*stored);
    two.SetReferences("VOR", CDbLatLon(0.0), CDbLatLon(0.0), "EAST", CDbLatLon(1 * kDeg), CDbLatLon(1 * kDeg),
                      0.0, 0.0, 0x21, 0x21);
    TrueBearings trueBearings;
    const IAppState* prev = SetAppState(&trueBearings);
    const std::string text = two.GetDescription();
    SetAppState(prev);
    EXPECT_NE(text.find("\n\nRef 1: VOR"), std::string::npos);
    EXPECT_NE(text.find("\nBearing:   0.00\n\nRef 2: EAST"), std::string::npos) << text;
    // EAST lies one degree east of the waypoint, so the bearing from it points west, near 270. The
    // last line has 16 characters: the line feed, 8 for the word with its colon, a blank and 6 for
    // the number. A match 16 from the end therefore means that nothing follows it.
    EXPECT_EQ(text.rfind("\nBearing: 2"), text.size() - 16) << text;
    EXPECT_EQ(text.find("Distance"), std::string::npos);
}

TEST(AlignmentRec, FormsOfTenAndNineteenBytes)
{
    CAlignmentRec rec(CAlignmentRec::kShortLength, nullptr);
    rec.SetIdent("GATE1");
    rec.SetPosition(CDbLatLon(47 * kDeg), CDbLatLon(-122 * kDeg));
    rec.SetReference("SEA", CDbLatLon(47.4 * kDeg), CDbLatLon(-122.3 * kDeg), 0.2, 0xA1);
    // 01 F6 is 502, the type of the alignment reference file, where waypoint links carry 501.
    EXPECT_EQ(Link(rec.GetRefLink1()), (Bytes{0x01, 0xF6, 0x00, 0x01}));
    // The label with its blank takes 11 characters and the identifier 5, which makes 16.
    EXPECT_EQ(rec.GetInfo().substr(0, 16), "Alignment: GATE1");

    struct Case {
        int formatType;
        std::size_t length;
        bool links;
    } const cases[] = {{0, 10, false}, {1, 10, false}, {2, 19, true}, {3, 19, true}};
    for (const Case& c : cases) {
        // The format type is restored by hand at the end of the body, so nothing in between may
        // return early: the checks here are EXPECTs, because an ASSERT would leave the type
        // changed for later tests.
        const int prev = GetAlignmentFormatType();
        SetAlignmentFormatType(c.formatType);
        rec.SetRecType(static_cast<std::uint8_t>(c.length));
        // The short alignment form is identifier and position alone, without the two zero bytes of
        // the short waypoint form. Links come back only from the 19-byte form; otherwise they read
        // as four zero bytes.
        const auto form = c.length == 10 ? &CAlignmentRec::Serialize : &CAlignmentRec::SerializeType2;
        const Bytes b = Written(rec, form);
        EXPECT_EQ(b.size(), c.length) << c.formatType;
        const CAlignmentRec back = ReadBack<CAlignmentRec>(b, static_cast<int>(c.length), form);
        EXPECT_EQ(back.GetID(), "GATE1");
        EXPECT_EQ(Link(back.GetRefLink1()), c.links ? Link(rec.GetRefLink1()) : Bytes(4, 0)) << c.formatType;
        SetAlignmentFormatType(prev);
    }
}
