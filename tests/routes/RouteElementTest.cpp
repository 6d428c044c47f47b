#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "DATABASE/COMMON/JepUpdateListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/ROUTES/CompRouteDB.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteGapBody.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/ROUTES/RouteWaypointBody.h"
#include "foundation/DbLatLon.h"
#include "runways/ArchiveBytes.h"
#include "support/TestEnv.h"

// Element records and their bodies: the 24-byte form, the kinds, the
// report lines.
namespace {
class RouteElements : public ::testing::Test {
protected:
    CTempDir dir;
    void SetUp() override
    {
        SetRouteSystemType(2);
        SetRouteElementLength(24);
    }

    Bytes Store(CRouteRefDBRec& rec)
    {
        return StoreBytes(dir, [&](CArchive& ar) { rec.Serialize(ar); });
    }
    std::unique_ptr<CRouteRefDBRec> Load(const Bytes& bytes)
    {
        auto rec = std::make_unique<CRouteRefDBRec>(24);
        LoadBytes(dir, bytes, [&](CArchive& ar) { rec->Serialize(ar); });
        return rec;
    }
};

// next type, next record, type, flags, navigation type, then the body.
Bytes Element(std::uint16_t nextType, std::uint16_t nextRecord, std::uint8_t type, std::uint8_t flags,
              std::uint16_t navType, const Bytes& body)
{
    Bytes b(24, 0);
    b[0] = static_cast<unsigned char>(nextType >> 8);
    b[1] = static_cast<unsigned char>(nextType);
    b[2] = static_cast<unsigned char>(nextRecord >> 8);
    b[3] = static_cast<unsigned char>(nextRecord);
    b[4] = type;
    b[5] = flags;
    b[6] = static_cast<unsigned char>(navType >> 8);
    b[7] = static_cast<unsigned char>(navType);
    for (std::size_t i = 0; i < body.size() && i < 16; ++i)
        b[8 + i] = body[i];
    return b;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}
}  // namespace

TEST_F(RouteElements, FlagsNavigationTypeAndTypeByteAsTheFileHasThem)
{
    // Flags 0x81 with overfly set write 0x80; with overfly cleared 0x00.
    auto rec = Load(Element(497, 2, 3, 0x81, 0x24, Bytes(16, 0)));
    EXPECT_EQ(rec->GetOverfly(), 1);
    EXPECT_EQ(Store(*rec)[5], 0x80);
    rec->SetOverfly(0);
    EXPECT_EQ(Store(*rec)[5], 0x00);

    const struct {
        std::uint8_t type;
        std::uint16_t navType;
        std::uint16_t navTypeRead;
        int elementType;
        const char* bodyClass;
    } cases[] = {
        {4, 0x0014, 0x0019, 4, "CRouteAirwayBody"},  // an airway is always of airway kind
        {4, 0x00A9, 0x00A9, 4, "CRouteAirwayBody"},
        {9, 0x0024, 0x0024, 9, "CRouteGapBody"},  // unknown type byte: GAP body, type kept
        {0, 0x0024, 0x0024, 0, "CRouteGapBody"},
        {3, 0x0022, 0x0022, 1, "CRouteWaypointBody"},  // an airport used as a waypoint reports 1
        {2, 0x002A, 0x002A, 2, "CRouteSidStarBody"},
        {7, 0x002E, 0x002E, 7, "CRouteApproachBody"},
    };
    for (const auto& c : cases) {
        auto e = Load(Element(0xFFFF, 0xFFFF, c.type, 0, c.navType, Text("J80  ABC  ")));
        EXPECT_EQ(e->GetNavType(), c.navTypeRead) << int(c.type);
        EXPECT_EQ(e->GetElementType(), c.elementType) << int(c.type);
        EXPECT_STREQ(e->GetBody()->GetRuntimeClass()->m_lpszClassName, c.bodyClass) << int(c.type);
    }
}

TEST_F(RouteElements, EveryBodyKindRoundTripsByteForByte)
{
    Bytes waypoint(16, 0);
    PackSixBitString("DQO", waypoint.data(), 4);
    CDbLatLon(0.7).GetBytes(waypoint.data() + 4);
    CDbLatLon(-1.3).GetBytes(waypoint.data() + 7);
    waypoint[10] = 0x11;
    waypoint[15] = 0x22;
    Bytes gap(16);
    for (int i = 0; i < 16; ++i)
        gap[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 17);
    const struct {
        std::uint8_t type;
        std::uint16_t navType;
        Bytes body;
        const char* ident;
    } cases[] = {
        {1, 0x0022, waypoint, "DQO"},
        {3, 0x00A4, waypoint, "DQO"},
        {8, 0x00A2, waypoint, "DQO"},
        {2, 0x00AA, Text("DEPT1 27 NOVEM\x01\x02"), "DEPT1"},
        {6, 0x00AB, Text("ARRV1    KEKEE\x00\x07"), "ARRV1"},
        {4, 0x00A9, Text("J80  ABC  \x01\x02\x03\x04\x05\x06"), "J80"},
        {7, 0x00AE, Text("05 ILS05  NOVEM\x09"), "ILS05"},
        {5, 0xFFFF, gap, "*GAP*"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = Element(498, 17, c.type, 0x80, c.navType, c.body);
        auto rec = Load(bytes);
        EXPECT_EQ(rec->GetID(), c.ident) << int(c.type);
        EXPECT_EQ(Store(*rec), bytes) << int(c.type);
        // A copy writes the same bytes (texts were blank padded already),
        // except that a GAP's copy holds zero bytes.
        CRouteRefDBRec copy(*rec);
        Bytes copied = bytes;
        if (c.type == 5)
            std::fill(copied.begin() + 8, copied.end(), 0);
        EXPECT_EQ(Store(copy), copied) << int(c.type);
    }
}

TEST_F(RouteElements, WaypointIdentEndsAtItsFirstBlank)
{
    Bytes body(16, 0);
    PackSixBitString("AB DE", body.data(), 4);
    auto rec = Load(Element(0, 0, 3, 0, 0x24, body));
    EXPECT_EQ(rec->GetID(), "AB");
}

// A route set holds tens of thousands of elements: an element with its
// point body stays small (80 bytes on a 64-bit build, the body inside), and
// an element read from a file is made without a body to throw away. A read
// that fails leaves a GAP body, never none.
TEST_F(RouteElements, ElementsStaySmallAndReadIntoTheirBody)
{
    if constexpr (sizeof(void*) == 8) {
        EXPECT_LE(sizeof(CRouteRefDBRec), 80u);
        EXPECT_LE(sizeof(CRouteWaypointBody), 40u);
    }
    Bytes body(16, 0);
    PackSixBitString("KLAXA", body.data(), 4);
    CDbLatLon(0.5).GetBytes(body.data() + 4);
    CDbLatLon(-2.0).GetBytes(body.data() + 7);
    const Bytes bytes = Element(1, 2, 3, 0x80, 0x24, body);
    CRouteRefDBRec read(24, CRouteRefDBRec::CToRead{});
    LoadBytes(dir, bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_NE(read.GetBody(), nullptr);
    EXPECT_EQ(read.GetID(), "KLAXA");
    EXPECT_EQ(read.GetOverfly(), 1);
    EXPECT_EQ(Store(read), bytes);

    CRouteRefDBRec broken(24, CRouteRefDBRec::CToRead{});
    EXPECT_ANY_THROW(LoadBytes(dir, Bytes(3, 0), [&](CArchive& ar) { broken.Serialize(ar); }));
    ASSERT_NE(broken.GetBody(), nullptr);
    EXPECT_EQ(broken.GetBody()->GetDescription(), "*GAP*");

    // Identifiers set in memory keep up to eleven characters.
    CRouteWaypointBody wpt;
    wpt.SetIdent("ABCDEFGHIJKLMN");
    EXPECT_EQ(wpt.GetIdent(), "ABCDEFGHIJK");
    wpt.SetIdent("XY");
    EXPECT_EQ(CRouteWaypointBody(wpt).GetIdent(), "XY");
}

// Point and GAP bodies live inside their element, however the element came
// to be (read, made for a key, copied, turned into a GAP); the other kinds,
// and a body handed over, are owned apart. Either way the element answers
// through its body alone.
TEST_F(RouteElements, PointAndGapBodiesLiveInsideTheirElement)
{
    const auto inside = [](const CRouteRefDBRec& rec) {
        const auto* at = reinterpret_cast<const unsigned char*>(rec.GetBody());
        const auto* begin = reinterpret_cast<const unsigned char*>(&rec);
        return at >= begin && at < begin + sizeof rec;
    };
    Bytes waypoint(16, 0);
    PackSixBitString("DQO", waypoint.data(), 4);
    CDbLatLon(0.7).GetBytes(waypoint.data() + 4);
    CDbLatLon(-1.3).GetBytes(waypoint.data() + 7);
    waypoint[13] = 0x5A;
    const struct {
        std::uint8_t type;
        std::uint16_t navType;
        Bytes body;
        const char* ident;
        bool inPlace;
    } cases[] = {
        {3, 0x0024, waypoint, "DQO", true},
        {1, 0x0022, waypoint, "DQO", true},
        {5, 0xFFFF, Bytes(16, 0x33), "*GAP*", true},
        {4, 0x00A9, Text("J80  ABC  "), "J80", false},
        {2, 0x00AA, Text("DEPT1 27 NOVEM"), "DEPT1", false},
    };
    for (const auto& c : cases) {
        const Bytes bytes = Element(498, 17, c.type, 0x80, c.navType, c.body);
        CRouteRefDBRec read(24, CRouteRefDBRec::CToRead{});
        LoadBytes(dir, bytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(inside(read), c.inPlace) << int(c.type);
        EXPECT_EQ(read.GetID(), c.ident) << int(c.type);
        EXPECT_EQ(Store(read), bytes) << int(c.type);
        const CRouteRefDBRec copy(read);
        EXPECT_EQ(inside(copy), c.inPlace) << int(c.type);
        EXPECT_NE(copy.GetBody(), read.GetBody()) << int(c.type);
        EXPECT_EQ(copy.GetID(), c.ident) << int(c.type);
    }

    // A body handed over is kept as it is; turned into a GAP, the element
    // has its body inside again.
    auto rec = Load(Element(0, 0, 3, 0, 0x24, waypoint));
    auto handed = std::make_unique<CRouteWaypointBody>();
    handed->SetIdent("KLAXA");
    CRouteElementBody* const given = handed.get();
    rec->SetBody(std::move(handed));
    EXPECT_EQ(rec->GetBody(), given);
    EXPECT_EQ(rec->GetID(), "KLAXA");
    const CRouteRefDBRec copy(*rec);
    EXPECT_TRUE(inside(copy));
    EXPECT_EQ(copy.GetID(), "KLAXA");
    rec->SetElementType(kElemSid);
    rec->SetUpdateStatus(8);
    rec->ApplyUpdate(0, nullptr);
    EXPECT_TRUE(inside(*rec));
    EXPECT_EQ(rec->GetID(), "*GAP*");
    EXPECT_TRUE(inside(CRouteRefDBRec(24)));
}

TEST_F(RouteElements, BodyTextsSettersAndCopies)
{
    // A SID loaded with a blank runway has no runway; a copy trims all three texts.
    auto sid = Load(Element(0, 0, 2, 0, 0x2A, Text("DEPT1    NOVEM")));
    auto* body = static_cast<CRouteSidStarBody*>(sid->GetBody());
    EXPECT_EQ(body->GetRunway(), "");
    EXPECT_EQ(body->GetStoredRunway(), "   ");
    EXPECT_EQ(body->GetDescription(),
              "DEPT1   "
              "     "
              "NOVEM");
    CRouteSidStarBody copy(*body);
    EXPECT_EQ(copy.GetStoredName(), "DEPT1");
    EXPECT_EQ(copy.GetStoredRunway(), "");
    EXPECT_EQ(copy.GetStoredTransition(), "NOVEM");

    // An airway copy loses its entry fix; its setters keep the cache when the text is the same.
    CRouteAirwayBody airway;
    airway.SetAirway("J80");
    airway.SetExitFix("ABC");
    airway.SetEntryFix("DQO");
    EXPECT_EQ(airway.GetDescription(), "J80 . ABC");
    CRouteAirwayBody airwayCopy(airway);
    EXPECT_EQ(airwayCopy.GetEntryFix(), "");
    EXPECT_EQ(airwayCopy.GetExitFix(), "ABC");

    CRouteApproachBody approach;
    EXPECT_EQ(approach.GetStoredRunway(), "   ");
    approach.SetIdent("ILS05  ");
    approach.SetTransition("NOVEM");
    EXPECT_EQ(approach.GetIdent(), "ILS05");
    EXPECT_EQ(approach.GetDescription(), "ILS05    NOVEM");
    EXPECT_EQ(CRouteGapBody().GetDescription(), "*GAP*");
    EXPECT_EQ(CRouteElementBody().GetDescription(), "Undefined Element");
}

TEST_F(RouteElements, OriginAndDestinationMarks)
{
    Bytes body(16, 0);
    PackSixBitString("KJFK", body.data(), 4);
    auto airport = Load(Element(0, 0, 3, 0, 0x02, body));
    EXPECT_EQ(airport->GetElementType(), 1);
    airport->SetDestAirport(true);
    EXPECT_EQ(airport->GetElementType(), 8);
    airport->SetDestAirport(false);
    EXPECT_EQ(airport->GetStoredElementType(), 3);
    EXPECT_EQ(airport->GetElementType(), 1);
    airport->SetOrigAirport(true);
    EXPECT_EQ(airport->GetStoredElementType(), 1);

    auto waypoint = Load(Element(0, 0, 3, 0, 0x24, body));
    waypoint->SetOrigAirport(true);
    waypoint->SetDestAirport(true);
    EXPECT_EQ(waypoint->GetStoredElementType(), 3);
}

TEST_F(RouteElements, ReportLinesAndRepairOfGaps)
{
    // Numbers keep their decimal point under a locale with a decimal comma.
    const CScopedGlobalLocale comma("de_DE.UTF-8");
    Bytes body(16, 0);
    PackSixBitString("ABC", body.data(), 4);
    auto rec = Load(Element(0, 0, 3, 0, 0x24, body));
    const struct {
        int status;
        double metres;
        const char* text;
    } cases[] = {
        {0, 0, nullptr},
        {1, 926.0, "Waypoint     \tABC        \thas been moved 0.500 nm"},
        {2, 50000.0, "Waypoint     \tABC        \thas been moved more than  25 nm"},
        {3, 0, "Waypoint     \tABC         \tis no longer available    "},
        {6, 0, "Waypoint     \tABC        \tfound in another area db "},
        {7, 0, "Waypoint     \tABC        \tfound in another type db "},
        {8, 0, "Waypoint     \tABC        \tcannot be verified"},
    };
    for (const auto& c : cases) {
        rec->SetUpdateStatus(c.status);
        rec->SetMovedDistance(c.metres);
        const auto item = rec->AddUpdateReportLine();
        if (!c.text) {
            EXPECT_EQ(item, nullptr);
            continue;
        }
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, c.text) << c.status;
        EXPECT_EQ(item->status, c.status);
        EXPECT_EQ(item->elementType, 3);
    }
    // A long identifier gets no padding.
    auto sid = Load(Element(0, 0, 2, 0, 0x2A, Text("DEPT12")));
    sid->SetUpdateStatus(3);
    EXPECT_EQ(sid->AddUpdateReportLine()->text.substr(0, 20), "SID          \tDEPT12");

    // 46300 m is still a move; one metre more is a far move.
    EXPECT_EQ(CRouteRefDBRec::MovedStatus(926.0), 1);
    EXPECT_EQ(CRouteRefDBRec::MovedStatus(46300.0), 1);
    EXPECT_EQ(CRouteRefDBRec::MovedStatus(46301.0), 2);

    // Mode 1 purges a waypoint into a GAP; a GAP is never changed.
    rec->SetUpdateStatus(3);
    rec->SetOverfly(1);
    rec->ApplyUpdate(1, nullptr);
    EXPECT_EQ(rec->GetStoredElementType(), 5);
    EXPECT_EQ(rec->GetNavType(), 0xFFFF);
    EXPECT_EQ(rec->GetUpdateStatus(), 0);
    EXPECT_EQ(Store(*rec)[5], 0x80);  // the overfly flag stays
    for (int mode : {0, 1, 2}) {
        rec->SetUpdateStatus(3);
        rec->ApplyUpdate(mode, nullptr);
        EXPECT_EQ(rec->GetUpdateStatus(), 3);
    }
    // Mode 0 leaves statuses 2 and 3 alone; an airway with status 8 becomes a GAP.
    auto airway = Load(Element(0, 0, 4, 0, 0x29, Text("J80  ABC  ")));
    airway->SetUpdateStatus(3);
    airway->ApplyUpdate(0, nullptr);
    EXPECT_EQ(airway->GetStoredElementType(), 4);
    airway->SetUpdateStatus(8);
    airway->ApplyUpdate(0, nullptr);
    EXPECT_EQ(airway->GetStoredElementType(), 5);
}

namespace {
// A set that answers every point look-up with one key and counts the look-ups.
class COneKeySet : public CDatabaseSet {
public:
    CVkrDatabaseKey FindKey(const std::string&, const CDbLatLon&, const CDbLatLon&, std::uint32_t,
                            std::uint16_t) const override
    {
        ++m_nAsked;
        return m_answer;
    }
    CVkrDatabaseKey m_answer;
    mutable int m_nAsked = 0;
};
}  // namespace

// A waypoint body keeps the key its point was found under, every part, kind
// and flag as found, and asks the set once; a key it cannot keep whole (a
// member from 255, a record from 65,535, an index inside it from 255, parts
// 3 and 4, kind or flag beyond a byte) is given as found and asked for again.
TEST_F(RouteElements, WaypointBodyKeepsTheKeyItFound)
{
    CVkrDatabaseKey widest(254, 65534, 254, -1, -1, CVkrDatabaseKey::kindCompany);
    widest.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    CVkrDatabaseKey wide(6, 70000, 3, -1, 123456, CVkrDatabaseKey::kindCompany);
    wide.m_nFlag = CVkrDatabaseKey::flagRunwayRunningNumber;
    const CVkrDatabaseKey member(255, 1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    CVkrDatabaseKey record(1, 1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    record.m_nPart[1] = 65535;
    const CVkrDatabaseKey index(1, 1, 255, -1, -1, CVkrDatabaseKey::kindNavigation);
    const CVkrDatabaseKey part3(1, 1, -1, 0, -1, CVkrDatabaseKey::kindNavigation);
    CVkrDatabaseKey pilot(0, 17, -1, -1, -1, CVkrDatabaseKey::kindPilot);
    CVkrDatabaseKey odd(2, 5, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    odd.m_nFlag = 1000;
    CVkrDatabaseKey none;
    none.SetNull();
    const struct {
        CVkrDatabaseKey key;
        int askedForThree;
    } cases[] = {{widest, 1}, {pilot, 1}, {wide, 3}, {member, 3}, {record, 3},
                 {index, 3},  {part3, 3}, {odd, 3},  {none, 3}};
    for (const auto& c : cases) {
        COneKeySet set;
        set.m_answer = c.key;
        CRouteWaypointBody body;
        body.SetIdent("KLAXA");
        for (int i = 0; i < 3; ++i) {
            const CVkrDatabaseKey got = body.GetEntryKey(&set, CVkrDatabaseKey(), 4);
            EXPECT_EQ(got, c.key) << c.askedForThree;
            EXPECT_EQ(got.m_nFlag, c.key.m_nFlag) << c.askedForThree;
        }
        EXPECT_EQ(set.m_nAsked, c.askedForThree);
        if (c.askedForThree == 1) {
            EXPECT_EQ(body.GetCachedKey(), c.key);
            // A copy looks its point up again.
            CRouteWaypointBody copy(body);
            EXPECT_TRUE(copy.GetCachedKey().IsNull(0));
        }
    }
}
