/*
 * Builds a small navigation database of two regions from a text description, loads it and checks
 * how CJeppesenDBSet answers identifier, range, airway, plain-name and procedure queries. The text
 * is parsed and written as files to a temporary folder, LoadDirectory reads them back, and the
 * keys the queries return are turned into identifiers or type codes for comparison. The fixture
 * repeats this for each of its tests, and keys are fetched after loading because their parts are
 * positions in the loaded set. Two separate tests compare folder sizes with the bytes on disk
 * under replaced settings, and the identifier search with a scan of 4,500 waypoints.
 */
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "NavDbBuilder.h"
#include "foundation/LatOrLon.h"
#include "platform/core/AppState.h"
#include "platform/core/SettingsStore.h"
#include "settings/UserCfg.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The navigation set's queries on a builder-made database of two regions:
// airports with SIDs, STARs and approaches, navaids, NDBs, waypoints,
// airways across the regions and plain names.
namespace {
// Turns degrees into radians (pi / 180), the unit in which the tests give CLat and CLon their
// values.
constexpr double kDeg = 0.017453292519943295;

// The text is a printf format whose %d takes the group number, so a literal percent sign would
// have to be doubled. The order of lines matters to the expected keys: CYYZ is the first airport
// in the SID, STAR and approach members, so its record index there is 0, and DEPT2, second under
// "sid CYYZ", is procedure 1. ABC names a VOR and an NDB in both regions, so a lookup by
// identifier alone can give four records.
const char* const kFolder = R"(
header group=%d expires=2030-01-28
region CAN
vor YYZ 43.6 -79.6 freq=113.3
vor YOW 45.3 -75.6 freq=114.6
vor ABC 44.2 -77.0 freq=112.0
ndb ABC 44.3 -77.1 freq=350
ndb ZZ 44.0 -78.0 freq=330
enroute ALPHA 44.5 -78.5
enroute NOVEM 44.8 -77.5
airport CYYZ 43.68 -79.63 elev=569
airport CYOW 45.32 -75.67
runway CYYZ 05 43.66 -79.64 heading=57 length=11120
runway CYYZ 23 43.69 -79.60 heading=237 length=11120
runway CYOW 07 45.32 -75.68 heading=70
plainname YYZ "TORONTO"
plainname CYYZ "TORONTO PEARSON INTL"
plainname ABC "ABC VOR" kind=NAV
plainname ABC "ABC BEACON" kind=NDB
raw kind=13 reclen=10 count=1
sid CYYZ
proc DEPT1
seg 0x10 rwy=05
leg VA crs=57 alt2=2000
seg 0x10 rwy=23
leg VA crs=237 alt2=2000
seg 0x20
leg DF fix=ENR:ALPHA
seg 0x60 name=NOVEM
leg TF fix=ENR:NOVEM
seg 0x60 name=YOW
leg TF fix=NAV:YOW
proc DEPT2
seg 0x20
leg DF fix=NAV:YYZ
star CYYZ
proc ARRV1
seg 0x60 name=KEKEE
leg IF fix=ENR:KEKEE@USA
leg TF fix=ENR:ALPHA
seg 0x20
leg TF fix=NAV:YYZ
approach CYYZ
appr type=0x66 facility=NAV:YYZ
seg 0x80 name=NOVEM
leg IF fix=ENR:NOVEM
leg TF fix=ENR:ALPHA
seg 0x70 rwy=05
leg IF fix=ENR:ALPHA role=FACF
leg TF fix=RWY:CYYZ/05 role=EOA
seg 0x90 name=MISS
leg CA crs=57 alt2=2000
appr type=0x61 facility=NAV:YYZ
seg 0x70 rwy=23
leg IF fix=NAV:YYZ role=FACF
leg TF fix=RWY:CYYZ/23 role=EOA
region USA
vor BUF 42.93 -78.65 freq=116.4
vor ABC 41.0 -80.0 freq=111.0
ndb ABC 41.1 -80.1 freq=400
enroute KEKEE 42.0 -77.0
airport KBUF 42.94 -78.73
runway KBUF 05 42.93 -78.74 heading=50
runway KBUF 23 42.95 -78.72 heading=230
plainname KBUF "BUFFALO NIAGARA INTL"
approach KBUF
appr type=0x66 facility=NAV:BUF
seg 0x70 rwy=23
leg IF fix=NAV:BUF role=FACF
leg TF fix=RWY:KBUF/23 role=EOA
airway J500 class=high fixes=YYZ,ALPHA,BUF,KEKEE
airway V4 class=low fixes=YOW/NAV,0x2D:0,ALPHA
airway V5 class=mixed fixes=ABC/NAV@CAN,NOVEM
)";

// Type codes of the members (region nibble + kind).
enum : std::uint16_t {
    // The high hex digit is the region and the low one the kind: 0x29 and 0xA9 are both airways
    // (9), of regions 2 (CAN) and A (USA). Codes with the same low digit therefore name the same
    // kind of member in different regions.
    kCanNav = 0x21,
    kCanAir = 0x22,
    kCanNdb = 0x23,
    kCanEnr = 0x24,
    kCanAwy = 0x29,
    kCanSid = 0x2A,
    kCanStar = 0x2B,
    kCanAppr = 0x2E,
    kUsaNav = 0xA1,
    kUsaAir = 0xA2,
    kUsaNdb = 0xA3,
    kUsaEnr = 0xA4,
    kUsaAwy = 0xA9,
    kUsaAppr = 0xAE,
};

// Category masks.
constexpr std::uint32_t kMaskVor = 1, kMaskAirports = 2, kMaskNdb = 4, kMaskEnroute = 8, kMaskPoints = 0x81F;

// Formatting, parsing and writing run in that order, and the && keeps an unparsed description from
// being written. Whichever of the two steps fails gets to fill in error.
bool BuildFolder(int group, const std::string& folder, std::string& error)
{
    // snprintf cuts its output to the buffer, so the description with the group filled in must
    // stay below 8192 characters, or its last lines would be lost without a message.
    char text[8192];
    std::snprintf(text, sizeof text, kFolder, group);
    CNavDbDescription desc;
    return ParseNavDbDescription(text, desc, error) && WriteNavDbFolder(desc, folder, error);
}

// Callers take a result of 0 as success. The type mask is set on each call, before the directory
// is read, so a set that is loaded again does not keep an earlier mask; the default 0 leaves plain
// names in, while skipPlainNames leaves them out.
int Load(CJeppesenDBSet& set, const std::string& folder, std::uint32_t typeMask = 0)
{
    int cancel = 0;
    set.SetTypeMask(typeMask);
    return set.LoadDirectory(folder, nullptr, nullptr, nullptr, &cancel, false);
}

// A starting value for GetProceduralKey, which fills a key part by part, and the answer of Point
// when there is no match.
CVkrDatabaseKey NullKey()
{
    CVkrDatabaseKey key;
    key.SetNull();
    return key;
}

// Identifiers of the records of a key list.
std::vector<std::string> Idents(const CJeppesenDBSet& set, const CKeyList& keys)
{
    std::vector<std::string> ids;
    for (int i = 0; i < keys.GetSize(); ++i) {
        const CBaseDBRec* rec = set.GetRecord(*keys[i]);
        // A key without a record becomes "?" and keeps its place, so a bad key shows up as a
        // mismatch in the compared list instead of shortening it or dereferencing null.
        ids.push_back(rec ? rec->GetID() : "?");
    }
    return ids;
}

// Tells apart records that share an identifier: four hits for ABC look alike through Idents, but
// their type codes give region and kind. The list order is kept, so comparing the result checks
// the order of the hits too.
std::vector<std::uint16_t> KeyTypes(const CJeppesenDBSet& set, const CKeyList& keys)
{
    std::vector<std::uint16_t> types;
    for (int i = 0; i < keys.GetSize(); ++i)
        types.push_back(set.GetKeyType(*keys[i]));
    return types;
}

// Members are destroyed in reverse order of declaration, so the set goes before the temporary
// directory it was loaded from, and the time zone is restored last.
class NavQueries : public ::testing::Test {
protected:
    CScopedTimeZone tz{"UTC"};
    CTempDir dir;
    CJeppesenDBSet set;

    // A failed ASSERT in Build leaves only Build, but it counts as a fatal failure of SetUp, and
    // googletest then skips the test body. The tests can thus take a loaded group 2 set for
    // granted.
    void SetUp() override { Build(2); }

    void Build(int group)
    {
        std::string error;
        ASSERT_TRUE(BuildFolder(group, dir.Path(), error)) << error;
        ASSERT_EQ(Load(set, dir.Path()), 0) << group;
    }

    // The member key of a type code: (position, none, none, none, none).
    CVkrDatabaseKey Member(std::uint16_t type) const
    {
        // The first part is the member's position in the loaded set, which has to be looked up by
        // type code; -1 marks the parts that are not given.
        return CVkrDatabaseKey(set.IndexOfType(type), -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    }
    // The key of the one record with that identifier in a member.
    CVkrDatabaseKey Point(std::uint16_t type, const std::string& id) const
    {
        CStringArray names;
        CKeyList keys;
        // The search is held to one member because the same identifier may occur in others: ABC in
        // kCanNav is one record, but four in the whole set.
        set.ListMatchingKeysInDatabase(id, Member(type), names, keys);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a key. After a failure the null key goes back to the caller.
        EXPECT_EQ(keys.GetSize(), 1) << id;
        return keys.GetSize() > 0 ? *keys[0] : NullKey();
    }
    // A procedure's key by name: member, airport record, procedure.
    CVkrDatabaseKey Procedure(std::uint16_t type, const CVkrDatabaseKey& airport,
                              const std::string& name) const
    {
        CVkrDatabaseKey key = NullKey();
        // The three calls must keep this order, since each adds the next part to what is already
        // in the key. For CYYZ and DEPT2 they give the SID member's position, record 0 and
        // procedure 1. If the airport or the name is not found, the key ends up null in its first
        // part.
        set.GetProceduralKey(type, key);
        set.GetProceduralKey(airport, key);
        set.GetProceduralKey(name, key);
        return key;
    }
};
}  // namespace

TEST_F(NavQueries, ListMatchingKeysGoesMemberAfterMember)
{
    CStringArray names;
    CKeyList keys;
    set.ListMatchingKeys("ABC", kMaskVor | kMaskNdb, names, keys);
    // Hits come region by region, and within a region the VOR member before the NDB member. Each
    // name is padded with blanks to 20 characters, so the trailing blanks are part of the expected
    // text.
    EXPECT_EQ(names, (CStringArray{"VHF Navaid ABC      ", "NDB ABC             ", "VHF Navaid ABC      ",
                                   "NDB ABC             "}));
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kCanNav, kCanNdb, kUsaNav, kUsaNdb}));
    EXPECT_EQ(Idents(set, keys), (std::vector<std::string>(4, "ABC")));

    // Members the mask leaves out are not asked.
    const struct {
        const char* id;
        // kMaskPoints (0x81F) is 1 + 2 + 4 + 8 + 16 + 0x800, so it holds the four named masks and
        // two more bits. Airways answer to bit 256, which lies outside it.
        std::uint32_t mask;
        std::vector<std::uint16_t> types;
    } cases[] = {
        {"ABC", kMaskNdb, {kCanNdb, kUsaNdb}},
        {"ABC", kMaskAirports | kMaskEnroute, {}},
        {"ABC", 0, {}},
        {"KEKEE", kMaskPoints, {kUsaEnr}},
        {"CYYZ", kMaskPoints, {kCanAir}},
        {"J500", 256, {kCanAwy, kUsaAwy}},
        {"NONE", 0xFFFFFFFF, {}},
    };
    for (const auto& c : cases) {
        // The listings append to the lists they are given, so both are emptied before each query;
        // otherwise the hits of the previous case would be counted again.
        names.clear();
        keys.RemoveAll();
        set.ListMatchingKeys(c.id, c.mask, names, keys);
        EXPECT_EQ(KeyTypes(set, keys), c.types) << c.id << " " << c.mask;
        EXPECT_EQ(names.size(), static_cast<std::size_t>(keys.GetSize()));
    }

    // One member only.
    names.clear();
    keys.RemoveAll();
    set.ListMatchingKeysInDatabase("ABC", Member(kUsaNdb), names, keys);
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kUsaNdb}));

    // The inherited listing by distance works on these matches: nearest first.
    names.clear();
    keys.RemoveAll();
    // The reference point is the position of the USA ABC VOR, so that VOR is at distance 0 and its
    // NDB next, 0.1 degrees away in each direction. The Canadian pair, about 3 degrees off, comes
    // last, which reverses the region order of the plain listing.
    set.ListMatchingKeysByDistance("ABC", kMaskVor | kMaskNdb, CLat(41.0 * kDeg), CLon(-80.0 * kDeg), names,
                                   keys);
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kUsaNav, kUsaNdb, kCanNav, kCanNdb}));
    // The distance follows the padded name after a tab, in nautical miles with one decimal.
    EXPECT_EQ(names[0], "VHF Navaid ABC      \t    0.0nm");
}

TEST_F(NavQueries, ListKeysInRangeAndNearby)
{
    CStringArray names;
    CKeyList keys;
    // 20 km around the Canadian ABC: the VOR (0 m) and the NDB (about 13.7 km).
    set.ListKeysInRange(CLat(44.2 * kDeg), CLon(-77.0 * kDeg), kMaskPoints, 20000.0, names, keys);
    EXPECT_EQ(names, (CStringArray{"VHF Navaid ABC      ", "NDB ABC             "}));
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kCanNav, kCanNdb}));

    // The mask selects the members; a large radius reaches across regions.
    names.clear();
    keys.RemoveAll();
    // The radius is in metres. ZZ lies roughly 80 km away and the USA ABC beacon roughly 430 km,
    // both within 500 km. The expected order agrees with the member order as well as with growing
    // distance, so it does not settle which of the two the listing follows.
    set.ListKeysInRange(CLat(44.2 * kDeg), CLon(-77.0 * kDeg), kMaskNdb, 500000.0, names, keys);
    EXPECT_EQ(Idents(set, keys), (std::vector<std::string>{"ABC", "ZZ", "ABC"}));
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kCanNdb, kCanNdb, kUsaNdb}));

    names.clear();
    keys.RemoveAll();
    // An empty mask selects no member, so even a radius of 10,000 km finds nothing.
    set.ListKeysInRange(CLat(44.2 * kDeg), CLon(-77.0 * kDeg), 0, 1e7, names, keys);
    EXPECT_TRUE(keys.IsEmpty());
}

TEST_F(NavQueries, AirwaysThroughAFix)
{
    // BUF joins the two regions' records of J500: each region lists it once.
    CStringArray names;
    CKeyList keys;
    const CVkrDatabaseKey buf = Point(kUsaNav, "BUF");
    set.ListAirways(buf, names, keys);
    EXPECT_EQ(names, (CStringArray{"High Altitude J500", "High Altitude J500"}));
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kCanAwy, kUsaAwy}));
    EXPECT_EQ(Idents(set, keys), (std::vector<std::string>{"J500", "J500"}));

    CStringArray altitudes, idents;
    keys.RemoveAll();
    // Unlike ListAirways, this listing gives J500 once although both regions hold a record of it,
    // and its key is the Canadian one. The altitude word and the identifier go to separate lists
    // instead of one combined name.
    set.ListAirwaysWithAltitude(buf, altitudes, idents, keys);
    EXPECT_EQ(altitudes, CStringArray{"High"});
    EXPECT_EQ(idents, CStringArray{"J500"});
    EXPECT_EQ(KeyTypes(set, keys), (std::vector<std::uint16_t>{kCanAwy}));

    // Every airway through ALPHA, in record order; a fix on no airway gives nothing.
    const struct {
        CVkrDatabaseKey fix;
        // ALPHA belongs to the Canadian part of J500 alone, so it gives that airway once, where
        // the junction fix BUF gives it twice.
        CStringArray names, altitudes, idents;
    } cases[] = {
        {Point(kCanEnr, "ALPHA"), {"High Altitude J500", "Low Altitude V4"}, {"High", "Low"}, {"J500", "V4"}},
        {Point(kCanEnr, "NOVEM"), {"Mixed Altitude V5"}, {"Mixed"}, {"V5"}},
        {Point(kCanNdb, "ZZ"), {}, {}, {}},
    };
    for (const auto& c : cases) {
        names.clear();
        altitudes.clear();
        idents.clear();
        keys.RemoveAll();
        set.ListAirways(c.fix, names, keys);
        EXPECT_EQ(names, c.names);
        keys.RemoveAll();
        set.ListAirwaysWithAltitude(c.fix, altitudes, idents, keys);
        EXPECT_EQ(altitudes, c.altitudes);
        EXPECT_EQ(idents, c.idents);
    }
}

TEST_F(NavQueries, AirwayElementsAndExitFix)
{
    CStringArray names;
    CKeyList airways;
    // The three calls append to one list, so index 0 is the Canadian J500, 1 is V4 and 2 is the
    // USA J500. The size is asserted because the indices are used below.
    set.ListMatchingKeysInDatabase("J500", Member(kCanAwy), names, airways);
    set.ListMatchingKeysInDatabase("V4", Member(kCanAwy), names, airways);
    set.ListMatchingKeysInDatabase("J500", Member(kUsaAwy), names, airways);
    ASSERT_EQ(airways.GetSize(), 3);

    // The whole airway from either region; the junction fix stands twice.
    for (const int a : {0, 2}) {
        CKeyList fixes;
        set.ListAirwayElements(*airways[a], fixes);
        // The Canadian record holds YYZ, ALPHA and BUF, the USA record BUF and KEKEE. The two are
        // joined in the same order whichever record's key is passed in.
        EXPECT_EQ(Idents(set, fixes), (std::vector<std::string>{"YYZ", "ALPHA", "BUF", "BUF", "KEKEE"}));
        EXPECT_EQ(KeyTypes(set, fixes),
                  (std::vector<std::uint16_t>{kCanNav, kCanEnr, kUsaNav, kUsaNav, kUsaEnr}));
    }
    // V4's middle fix lies in a file that is never loaded: it is left out.
    CKeyList fixes;
    set.ListAirwayElements(*airways[1], fixes);
    // The fix that cannot be resolved leaves no null key behind: three fixes in the description
    // give a list of two.
    EXPECT_EQ(Idents(set, fixes), (std::vector<std::string>{"YOW", "ALPHA"}));

    const struct {
        std::uint16_t member;
        const char* airway;
        const char* entry;
        // The exit may lie before or after the entry. An empty entry is accepted, but an entry
        // that is not on the airway gives no exit, even when the exit itself is on it, as with
        // NOVEM and YYZ on J500.
        const char* exit;
        const char* found;  // null: no exit
    } cases[] = {
        {kCanAwy, "J500", "ALPHA", "KEKEE", "KEKEE"},
        {kUsaAwy, "J500", "ALPHA", "KEKEE", "KEKEE"},
        {kCanAwy, "J500", "", "BUF", "BUF"},
        {kCanAwy, "J500", "BUF", "YYZ", "YYZ"},  // exit before the entry
        {kCanAwy, "J500", "NOVEM", "YYZ", nullptr},
        {kCanAwy, "J500", "ALPHA", "NOVEM", nullptr},
        {kCanAwy, "V5", "ABC", "NOVEM", "NOVEM"},
        {kUsaAwy, "V5", "ABC", "NOVEM", nullptr},  // V5 is not in the USA file
    };
    for (const auto& c : cases) {
        const CVkrDatabaseKey key = set.GetAirwayExitKey(Member(c.member), c.airway, c.entry, c.exit);
        if (!c.found) {
            EXPECT_TRUE(key.IsNull(0)) << c.airway << " " << c.exit;
            continue;
        }
        ASSERT_FALSE(key.IsNull(0)) << c.airway << " " << c.exit;
        EXPECT_EQ(set.GetRecord(key)->GetID(), c.found);
    }
    // The search starts in the Canadian airway member, yet the key points to the USA waypoints,
    // where KEKEE is stored.
    EXPECT_EQ(set.GetKeyType(set.GetAirwayExitKey(Member(kCanAwy), "J500", "ALPHA", "KEKEE")), kUsaEnr);

    // An airway element's body: airway, entry fix, exit fix.
    CRouteAirwayBody body;
    // The trailing blank does not keep the airway from being found.
    body.SetAirway("J500 ");
    body.SetExitFix("KEKEE");
    body.SetEntryFix("ALPHA");
    const CVkrDatabaseKey exit = set.GetAirwayExitKey(Member(kUsaAwy), body);
    ASSERT_FALSE(exit.IsNull(0));
    EXPECT_EQ(set.GetRecord(exit)->GetID(), "KEKEE");
    // An empty exit fix gives a null key, unlike an empty entry fix, which the cases above accept.
    body.SetExitFix("");
    EXPECT_TRUE(set.GetAirwayExitKey(Member(kUsaAwy), body).IsNull(0));
}

TEST_F(NavQueries, WrongMembersWriteAnAssertionAndListNothing)
{
    // The capture has to exist before the calls below, as their assertions are counted at the end.
    // The seven calls with an unsuitable key add one each.
    CCapturedErrLog log;
    const CVkrDatabaseKey cyyz = Point(kCanAir, "CYYZ");
    CStringArray names, more, other, last;
    CKeyList keys;
    set.ListAirwayElements(Member(kCanNav), keys);
    set.ListAirwayElements(NullKey(), keys);
    EXPECT_TRUE(set.GetAirwayExitKey(Member(kCanNav), "J500", "", "BUF").IsNull(0));
    set.ListApproaches(Member(kCanSid), cyyz, 0, names, keys);
    set.ListApproaches(Member(kCanSid), cyyz, 0, names, more, keys, other, last);
    // The member and the airport record are right here, but the procedure part is -1, and without
    // a procedure there are no transitions to list.
    set.ListApproachTrans(CVkrDatabaseKey(set.IndexOfType(kCanAppr), 0, -1, -1, -1, 3), names, keys);
    EXPECT_EQ(set.GetAirportRecordIndex(Member(kCanNav), cyyz), -1);
    EXPECT_TRUE(keys.IsEmpty());
    EXPECT_TRUE(names.empty() && more.empty() && other.empty() && last.empty());
    EXPECT_EQ(log.Assertions(), 7);
}

TEST_F(NavQueries, PlainNames)
{
    const struct {
        std::uint16_t type;
        const char* id;
        const char* name;
    } cases[] = {
        {kCanNav, "YYZ", "TORONTO"},
        {kCanNav, "ABC", "ABC VOR"},
        {kCanNav, "YOW", ""},  // no name given
        {kCanAir, "CYYZ", "TORONTO PEARSON INTL"},
        {kCanAir, "CYOW", ""},
        {kUsaAir, "KBUF", "BUFFALO NIAGARA INTL"},
        {kCanNdb, "ABC", "ABC BEACON"},
        {kUsaNdb, "ABC", ""},    // no NDB names in that region
        {kCanEnr, "ALPHA", ""},  // waypoints have no plain names
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.GetPlainName(Point(c.type, c.id)), c.name) << c.id;

    // A record past the end of the names.
    EXPECT_EQ(set.GetPlainName(CVkrDatabaseKey(set.IndexOfType(kUsaAir), 1, -1, -1, -1, 3)), "");
    EXPECT_EQ(set.GetPlainName(NullKey()), "");

    // Without the plain-name files every name is empty.
    CJeppesenDBSet noNames;
    // The folder still holds the plain-name files, so the empty name below comes from the mask
    // alone.
    ASSERT_EQ(Load(noNames, dir.Path(), CJeppesenDBSet::skipPlainNames), 0);
    CStringArray names;
    CKeyList keys;
    noNames.ListMatchingKeys("CYYZ", kMaskAirports, names, keys);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(noNames.GetPlainName(*keys[0]), "");
}

TEST_F(NavQueries, RouteRowsAndDisplayList)
{
    const CVkrDatabaseKey cyyz = Point(kCanAir, "CYYZ");
    CRouteElList list;
    CRouteElListRec* row = list.AddRow(0);
    set.GetRouteDisplayRec(*row, cyyz);
    EXPECT_EQ(row->GetIdent(), "CYYZ");
    EXPECT_TRUE(row->HasPosition());

    CRouteElList display;
    set.GetDisplayList(display, cyyz);
    // Only the first row is checked, so the list may hold more than the airport itself.
    ASSERT_GE(display.GetSize(), 1);
    EXPECT_EQ(display.GetAt(0)->GetIdent(), "CYYZ");
}

TEST_F(NavQueries, ProceduralKeysAndRecords)
{
    const CVkrDatabaseKey cyyz = Point(kCanAir, "CYYZ");
    const CVkrDatabaseKey kbuf = Point(kUsaAir, "KBUF");
    const CVkrDatabaseKey cyow = Point(kCanAir, "CYOW");

    // One part at a time: member by type code, airport record, procedure by name.
    CVkrDatabaseKey key = NullKey();
    set.GetProceduralKey(kCanSid, key);
    EXPECT_EQ(key.m_nPart[0], set.IndexOfType(kCanSid));
    set.GetProceduralKey(cyyz, key);
    EXPECT_EQ(key.m_nPart[1], 0);
    set.GetProceduralKey(std::string("DEPT2"), key);
    EXPECT_EQ(key.m_nPart[2], 1);
    EXPECT_EQ(set.GetRecord(key)->GetID(), "DEPT2");
    EXPECT_TRUE(Procedure(kCanSid, cyyz, "DEPT9").IsNull(0));
    // KBUF has no record in the Canadian SID member. The key becomes null at the airport step, and
    // the procedure name that follows does not bring it back.
    EXPECT_TRUE(Procedure(kCanSid, kbuf, "DEPT1").IsNull(0));
    key = NullKey();
    set.GetProceduralKey(static_cast<std::uint16_t>(0x5A), key);  // no SIDs in that region
    EXPECT_TRUE(key.IsNull(0));

    // The index counts records within the given member, so CYYZ in the Canadian approaches and
    // KBUF in the USA approaches are both 0. An airport without a record there gives -1.
    EXPECT_EQ(set.GetAirportRecordIndex(Member(kCanAppr), cyyz), 0);
    EXPECT_EQ(set.GetAirportRecordIndex(Member(kUsaAppr), cyyz), -1);
    EXPECT_EQ(set.GetAirportRecordIndex(Member(kUsaAppr), kbuf), 0);
    EXPECT_EQ(set.GetAirportRecordIndex(Member(kCanSid), cyow), -1);

    // The record finders: KBUF has approaches but no SIDs or STARs.
    const struct {
        CVkrDatabaseKey airport;
        bool approach, sid, star;
    } cases[] = {
        {cyyz, true, true, true},
        {kbuf, true, false, false},
        {cyow, false, false, false},
        {NullKey(), false, false, false},
    };
    for (const auto& c : cases) {
        // The finders stand in the order of the approach, sid and star flags, since results and
        // expectations are compared by position.
        const CProceduralDataRecord* found[] = {set.FindApproachRecord(c.airport),
                                                set.FindSidRecord(c.airport), set.FindStarRecord(c.airport)};
        const bool expected[] = {c.approach, c.sid, c.star};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(found[k] != nullptr, expected[k]) << k;
            if (found[k]) {
                EXPECT_EQ(found[k]->GetAirportKey(), c.airport);
            }
        }
    }
    EXPECT_EQ(set.FindSidRecord(cyyz)->GetProcedure(0)->GetID(), "DEPT1");
    EXPECT_EQ(set.FindStarRecord(cyyz)->GetProcedure(0)->GetID(), "ARRV1");
    // The description gives approaches no name; the identifier is made from type and runway. Type
    // 0x66 with runway 23 gives "ILS 23", and type 0x61 gives "VOR 23" at CYYZ.
    EXPECT_EQ(set.FindApproachRecord(kbuf)->GetProcedure(0)->GetID(), "ILS 23");
    // The same key with a flag is another key.
    CVkrDatabaseKey flagged = cyyz;
    flagged.m_nFlag = 1;
    EXPECT_EQ(set.FindSidRecord(flagged), nullptr);
}

// The procedure listings in every group's layout.
TEST_F(NavQueries, ProcedureListings)
{
    // SetUp has already loaded group 2, so only groups 0 and 3 are built here, and the same set is
    // loaded again with them.
    for (const int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        if (group != 2) {
            // This directory object ends with the block, so the listings below run after it is
            // gone and rest on what the set took in while loading.
            CTempDir other;
            std::string error;
            ASSERT_TRUE(BuildFolder(group, other.Path(), error)) << error;
            ASSERT_EQ(Load(set, other.Path()), 0);
        }
        // Keys are looked up again for each group, because they hold positions in the set as it is
        // loaded now. Point also expects exactly one match, which would fail if a second load
        // added to the first.
        const CVkrDatabaseKey cyyz = Point(kCanAir, "CYYZ");
        const CVkrDatabaseKey kbuf = Point(kUsaAir, "KBUF");
        const int sid = set.IndexOfType(kCanSid), star = set.IndexOfType(kCanStar);
        const int appr = set.IndexOfType(kCanAppr);

        CStringArray names;
        CKeyList keys;
        set.ListSIDs(Member(kCanSid), cyyz, names, keys);
        EXPECT_EQ(names, (CStringArray{"SID  DEPT1", "SID  DEPT2"}));
        ASSERT_EQ(keys.GetSize(), 2);
        // The parts are member, airport record 0 and procedure 1 (DEPT2); the -1 in the fourth
        // part means that no transition is chosen.
        EXPECT_EQ(*keys[1], CVkrDatabaseKey(sid, 0, 1, -1, -1, 3));
        names.clear();
        keys.RemoveAll();
        set.ListSIDs(Member(kCanSid), kbuf, names, keys);
        EXPECT_TRUE(names.empty());
        // The KBUF query added nothing, so the lists are still empty and ARRV1 lands at index 0.
        set.ListSTARs(Member(kCanStar), cyyz, names, keys);
        EXPECT_EQ(names, CStringArray{"STAR  ARRV1"});
        EXPECT_EQ(*keys[0], CVkrDatabaseKey(star, 0, 0, -1, -1, 3));

        // Transitions of a procedure: enroute, runway (its airport's runways), approach.
        const CVkrDatabaseKey dept1 = Procedure(kCanSid, cyyz, "DEPT1");
        names.clear();
        keys.RemoveAll();
        set.ListEnrouteTrans(dept1, names, keys);
        EXPECT_EQ(names, (CStringArray{"NOVEM", "YOW"}));
        ASSERT_EQ(keys.GetSize(), 2);
        // The fourth part is the segment's index within the procedure, not the transition's place
        // in this list. DEPT1 has two runway segments (0 and 1) and a common one (2) before NOVEM,
        // so the first enroute transition has index 3.
        EXPECT_EQ(*keys[0], CVkrDatabaseKey(sid, 0, 0, 3, -1, 3));
        names.clear();
        keys.RemoveAll();
        set.ListEnrouteTrans(Procedure(kCanStar, cyyz, "ARRV1"), names, keys);
        EXPECT_EQ(names, CStringArray{"KEKEE"});
        names.clear();
        set.ListRunwayTrans(dept1, names);
        EXPECT_EQ(names, (CStringArray{"05", "23"}));
        names.clear();
        keys.RemoveAll();
        set.ListApproachTrans(Procedure(kCanAppr, cyyz, "ILS 05"), names, keys);
        EXPECT_EQ(names, CStringArray{"NOVEM"});
        // NOVEM is the first segment of the ILS 05 approach, hence segment index 0. VOR 23 has no
        // 0x80 segment, so its list below is empty.
        EXPECT_EQ(*keys[0], CVkrDatabaseKey(appr, 0, 0, 0, -1, 3));
        names.clear();
        keys.RemoveAll();
        set.ListApproachTrans(Procedure(kCanAppr, cyyz, "VOR 23"), names, keys);
        EXPECT_TRUE(names.empty());

        // Approaches: every one, or those of one runway; only in the airport's region.
        names.clear();
        keys.RemoveAll();
        // Runway code 0 stands for no filter; a code from RunwayTextToCode keeps the approaches of
        // that runway.
        set.ListApproaches(Member(kCanAppr), cyyz, 0, names, keys);
        EXPECT_EQ(names, (CStringArray{"Approach  ILS 05", "Approach  VOR 23"}));
        EXPECT_EQ(*keys[1], CVkrDatabaseKey(appr, 0, 1, -1, -1, 3));
        names.clear();
        keys.RemoveAll();
        set.ListApproaches(Member(kCanAppr), cyyz, RunwayTextToCode("23"), names, keys);
        EXPECT_EQ(names, CStringArray{"Approach  VOR 23"});
        names.clear();
        set.ListApproaches(Member(kUsaAppr), cyyz, 0, names, keys);
        set.ListApproaches(Member(kCanAppr), kbuf, 0, names, keys);
        EXPECT_TRUE(names.empty());
        keys.RemoveAll();
        set.ListApproaches(Member(kUsaAppr), kbuf, 0, names, keys);
        EXPECT_EQ(names, CStringArray{"Approach  ILS 23"});

        CStringArray c1, c2, c3, c4, c5, c6, c7;
        keys.RemoveAll();
        // This overload spreads an approach over columns: type, runway and, in the last list,
        // "REQ". The third list is passed along but not compared.
        set.ListApproaches(Member(kCanAppr), cyyz, 0, c1, c2, keys, c3, c4);
        EXPECT_EQ(c1, (CStringArray{"ILS", "VOR"}));
        EXPECT_EQ(c2, (CStringArray{"05", "23"}));
        EXPECT_EQ(c4, (CStringArray{"REQ", "REQ"}));
        EXPECT_EQ(keys.GetSize(), 2);
        c1.clear(), c2.clear(), c3.clear(), c4.clear();
        keys.RemoveAll();
        // With a runway given, the columns change their content: the first holds the word
        // "Approach" and the second the full identifier, instead of type and runway apart.
        set.ListApproaches(Member(kCanAppr), cyyz, RunwayTextToCode("05"), c1, c2, keys, c3, c4);
        EXPECT_EQ(c1, CStringArray{"Approach"});
        EXPECT_EQ(c2, CStringArray{"ILS 05"});
        c1.clear(), c2.clear(), c3.clear(), c4.clear();
        keys.RemoveAll();
        set.ListApproachesMultiColumn(Member(kCanAppr), cyyz, 0, c1, c2, c3, keys);
        EXPECT_EQ(c1, (CStringArray{"ILS", "VOR"}));
        EXPECT_EQ(c2, (CStringArray{"05", "23"}));
        EXPECT_EQ(c3, (CStringArray{"REQ", "REQ"}));
        EXPECT_EQ(keys.GetSize(), 2);
        c1.clear(), c2.clear(), c3.clear();
        keys.RemoveAll();
        set.ListApproachDetails(Member(kCanAppr), cyyz, 0, c1, c2, keys, c3, c4, c5, c6, c7);
        EXPECT_EQ(c1, (CStringArray{"ILS", "VOR"}));
        EXPECT_EQ(c2, (CStringArray{"05", "23"}));
        EXPECT_EQ(c4, (CStringArray{"REQ", "REQ"}));
        EXPECT_EQ(c7.size(), 2u);
        EXPECT_EQ(*keys[0], CVkrDatabaseKey(appr, 0, 0, -1, -1, 3));
        // Only the two lists that are compared or filled first are emptied, together with the
        // keys; the other columns still hold the CYYZ rows and are not looked at again.
        c1.clear(), c2.clear();
        keys.RemoveAll();
        set.ListApproachDetails(Member(kCanAppr), Point(kCanAir, "CYOW"), 0, c1, c2, keys, c3, c4, c5, c6,
                                c7);
        EXPECT_TRUE(c1.empty() && keys.IsEmpty());

        // The runway of a named approach at the STAR's airport.
        const CVkrDatabaseKey arrv1 = Procedure(kCanStar, cyyz, "ARRV1");
        const struct {
            std::uint16_t member;
            const char* approach;
            const char* runway;
        } cases[] = {
            {kCanAppr, "ILS 05", "05"},
            {kCanAppr, "VOR 23", "23"},
            {kCanAppr, "NDB 07", ""},
            {kUsaAppr, "ILS 23", ""},  // that airport has no approaches there
        };
        for (const auto& c : cases) {
            // The old content shows that the output text is overwritten even when no runway is
            // found. The function must give the same value both as its result and through this
            // argument.
            std::string text = "old";
            EXPECT_EQ(set.GetApproachRunwayIDStrForStar(text, arrv1, Member(c.member), c.approach), c.runway);
            EXPECT_EQ(text, c.runway);
        }
    }
}

// The application's answer: the folders of the settings as stored now.
class CStoredFoldersState : public IAppState {
public:
    bool GetNavExpirationDate(CTime&) const override { return false; }
    std::string GetStoredNavDataPath() const override { return Loaded().GetNavDataPath(); }
    std::string GetStoredCompanyDBPath() const override { return Loaded().GetCompanyDBPath(); }

private:
    // Reads the settings into a new object on each call and keeps nothing between calls. This is
    // why a path written to the store in the middle of the test shows up in the next size query.
    static CUserCfg Loaded()
    {
        CUserCfg cfg;
        cfg.LoadSave(0);
        return cfg;
    }
};

// The folder sizes follow the folders the application state names.
TEST(NavQueryFolders, FolderSizesFromTheSettings)
{
    CStoredFoldersState state;
    // The previous state and, below, the previous store are kept so that they can be put back at
    // the end, because both replacements are locals of this test.
    const IAppState* previousState = SetAppState(&state);
    CScopedTimeZone tz("UTC");
    CTempDir dir;
    CSettingsStore store;
    ASSERT_TRUE(store.Open(dir.File("config/settings.ini")));
    CSettingsStore* previous = SetProfileStore(&store);
    const std::string root = dir.File("root");
    // Both data folders follow from this root: NavData and Company are expected directly below it.
    store.WriteProfileString("", "Mdn Root", root);

    // Computes the expected size separately from the set: the files directly in the folder are
    // added up and subfolders are skipped. The folder must exist, since directory_iterator throws
    // otherwise.
    const auto folderBytes = [](const std::string& folder) {
        int total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (!entry.is_directory())
                total += static_cast<int>(entry.file_size());
        return total;
    };
    CJeppesenDBSet set;
    // No folders yet.
    EXPECT_EQ(set.GetTotalHeaderSize(), 0);
    EXPECT_EQ(set.GetCompanyFolderSize(), 0);

    std::string error;
    ASSERT_TRUE(BuildFolder(2, root + "/NavData", error)) << error;
    std::filesystem::create_directories(root + "/Company/sub");
    WriteAllBytes(root + "/Company/HDRUSRDB.000", std::vector<unsigned char>(80, 1));
    WriteAllBytes(root + "/Company/cmpdb.001", std::vector<unsigned char>(1234, 2));
    // A file in a subfolder does not count, so the company figure is 80 + 1234 = 1314, without
    // these 99 bytes.
    WriteAllBytes(root + "/Company/sub/IGNORED.002", std::vector<unsigned char>(99, 3));
    const int navBytes = folderBytes(root + "/NavData");
    // Makes sure that the comparison below is not one of two zeros or near-empty folders.
    ASSERT_GT(navBytes, 1000);
    EXPECT_EQ(set.GetTotalHeaderSize(), navBytes);
    EXPECT_EQ(set.GetCompanyFolderSize(), 80 + 1234);

    // A navigation folder installed in the first slot is read at the next call.
    ASSERT_TRUE(BuildFolder(0, dir.File("other"), error)) << error;
    store.WriteProfileString("FMS1", "PATH", dir.File("other"));
    store.WriteProfileInt("FMS1", "MRU Order", 0);
    EXPECT_EQ(set.GetTotalHeaderSize(), folderBytes(dir.File("other")));

    // A file that cannot be opened makes the figure 0.
    std::filesystem::create_symlink(dir.File("missing"), root + "/Company/BROKEN.003");
    EXPECT_EQ(set.GetCompanyFolderSize(), 0);

    // The previous pointers go back before store and state are destroyed at the end of the test.
    SetProfileStore(previous);
    SetAppState(previousState);
}

// The identifier search of large loaded members (through their prefix
// buckets) finds the start of each identifier's run as a scan does, over
// the whole member and over parts of it, and nothing for identifiers that
// are absent or cannot be keys.
TEST(IdentSearch, LargeMembersFindWhatAScanFinds)
{
    // One region of 4,500 enroute waypoints, most identifiers twice or
    // three times at different places.
    std::string text =
        "header group=2 expires=2030-01-28\nregion CAN\nvor YYZ 43.6 -79.6 freq=113.3\n"
        "ndb ZZ 44.0 -78.0 freq=330\nairport CYYZ 43.68 -79.63 elev=569\n"
        "runway CYYZ 05 43.66 -79.64 heading=57 length=11120\n";
    const char* const digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char line[64];
    for (int i = 0; i < 4500; ++i) {
        // Rounding down to a multiple of 3 gives neighbours the same number, except that multiples
        // of 7 keep their own. For i = 9, 10, 11 n is 9 three times; for 12, 13, 14 it is 12, 12,
        // 14. Runs of different lengths result.
        const int n = i % 7 == 0 ? i : i / 3 * 3;
        // Writes n as three base-36 digits followed by Q: 12 gives "00CQ", and the largest n,
        // 4497, gives "3GXQ".
        const std::string id = {digits[n / 1296 % 36], digits[n / 36 % 36], digits[n % 36], 'Q'};
        // Every eleventh identifier is cut to two characters, which makes short ones that are also
        // the beginning of longer ones. For i = 0, 11, 22 and 33 this is "00" four times. The
        // coordinates step through 100 latitudes and 45 longitudes, so records sharing an
        // identifier still differ in position.
        std::snprintf(line, sizeof line, "enroute %s %.3f %.3f\n", (i % 11 ? id : id.substr(0, 2)).c_str(),
                      40 + (i % 100) * 0.01, -80 + (i / 100) * 0.01);
        text += line;
    }
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(text, dir.File("nav"), set, error)) << error;

    int large = 0;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        const CBaseDatabase& db = *set.GetDatabaseAt(m);
        const int count = db.GetRecordCount();
        // Only the enroute member, with its 4,500 records, passes this limit; the others hold one
        // record each at most. The count of large members is checked at the end, so the test
        // cannot pass by skipping them all.
        if (count < 4096)
            continue;
        ++large;
        // Each identifier's run, from a pass over the records.
        std::vector<std::pair<std::string, std::pair<int, int>>> runs;
        for (int i = 0; i < count; ++i) {
            const std::string id = db.GetRecordPtr(i)->GetID();
            // Only the previous run is compared, so this relies on records with equal identifiers
            // standing next to each other in the member.
            if (!runs.empty() && runs.back().first == id)
                runs.back().second.second = i;
            else
                runs.push_back({id, {i, i}});
        }
        ASSERT_LT(runs.size(), static_cast<std::size_t>(count)) << "some identifiers repeat";
        for (const auto& [id, run] : runs) {
            ASSERT_EQ(db.BinarySearchByIdent(id, 0, count - 1), run.first) << id;
            // A part holding only the run's end finds the run's start.
            EXPECT_EQ(db.BinarySearchByIdent(id, run.second, count - 1), run.first) << id;
            // For the first run the upper end is -1, and for the last run the lower end of the
            // next search is count. Both ranges are then empty and must also give -1.
            EXPECT_EQ(db.BinarySearchByIdent(id, 0, run.first - 1), -1) << id;
            EXPECT_EQ(db.BinarySearchByIdent(id, run.second + 1, count - 1), -1) << id;
        }
        for (const char* absent : {"", " ", "!", "_____", "ZZZZZZ", "a", "AB\x7F"})
            EXPECT_EQ(db.BinarySearchByIdent(absent, 0, count - 1), -1) << absent;
        // Just before and after each run: one more character, or the last one raised.
        for (std::size_t r = 0; r < runs.size(); r += 37) {
            // Identifiers here have two or four characters, so a 0 is appended: "00CQ" becomes
            // "00CQ0" and "00" becomes "000". Such a value sorts close behind its run, where a
            // search that stops at a matching beginning would go wrong.
            std::string after = runs[r].first;
            if (after.size() < 5)
                after += '0';
            else
                ++after.back();
            // If the changed identifier happens to be that of the next run, it is present, and -1
            // would be the wrong expectation.
            if (r + 1 < runs.size() && runs[r + 1].first == after)
                continue;
            EXPECT_EQ(db.BinarySearchByIdent(after, 0, count - 1), -1) << after;
        }
    }
    EXPECT_EQ(large, 1);
}
