#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DATABASE/COMMON/PointGrid.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppEnrouteDB.h"
#include "DATABASE/NAVDB/JeppNavaidDB.h"
#include "DATABASE/NAVDB/JeppNdbDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "NavDbBuilder.h"
#include "NavDbDescription.h"
#include "foundation/DbLatLon.h"
#include "foundation/DoubleArray.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// The searches of a loaded navigation set give what they give without the
// indexes made at the load: the nearest lists what a scan of every record in
// member and index order gives (the same distances and keys, ties included,
// near the poles and across the antimeridian), the identifier search what
// the text comparisons give.
namespace {
constexpr double kDeg = 0.017453292519943295;
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

std::string Ident(int i, int length)
{
    std::string id(static_cast<std::size_t>(length), 'A');
    for (int k = length - 1; k >= 0; --k, i /= 26)
        id[static_cast<std::size_t>(k)] = static_cast<char>('A' + i % 26);
    return id;
}

std::string Line(const char* kind, int i, double lat, double lon, const char* extra = "")
{
    char text[128];
    const int length = std::string(kind) == "airport" ? 4 : 5;
    std::snprintf(text, sizeof text, "%s %s %.4f %.4f%s\n", kind, Ident(i, length).c_str(), lat, lon, extra);
    return text;
}

// Two regions of waypoints anywhere, at the poles, along the antimeridian
// and in exact ties (the same place under several identifiers, in both
// regions); VHF navaids of which only those with a VOR or a TACAN count;
// airports.
std::string Describe()
{
    std::mt19937 rng(36);
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0), near(-0.5, 0.5);
    std::string text = "header group=2\n";
    int next = 0;
    for (const char* region : {"USA", "CAN"}) {
        text += std::string("region ") + region + "\n";
        for (int i = 0; i < 700; ++i)
            text += Line("enroute", next++, lat(rng), lon(rng));
        for (const double pole : {90.0, -90.0})
            for (const double l : {-180.0, -90.0, 0.0, 45.0, 179.9999})
                text += Line("enroute", next++, pole, l);
        for (int i = 0; i < 60; ++i) {
            text += Line("enroute", next++, 89.5 + near(rng) / 2, lon(rng));
            text += Line("enroute", next++, 10 + near(rng),
                         i % 2 ? 180.0 + near(rng) / 2 - 0.25 : -180.0 + near(rng) / 2 + 0.25);
            text += Line("enroute", next++, 10 + near(rng), i % 3 ? 179.9999 : -179.9999);
        }
        for (int i = 0; i < 8; ++i)
            text += Line("enroute", next++, 48.0, 11.0);
        for (int i = 0; i < 300; ++i) {
            static const char* const types[] = {" type=0x04", " type=0x08", " type=0x10", " type=0x0C"};
            text += Line("vor", next++, lat(rng), lon(rng), types[i % 4]);
        }
        for (int i = 0; i < 300; ++i)
            text += Line("airport", next++, lat(rng), lon(rng));
    }
    return text;
}

struct Hit {
    double distance;
    CVkrDatabaseKey key;
};

// The scan: every member of the mask in array order, every record in index
// order, each placed before the first entry at least as far.
void Scan(const CJeppesenDBSet& set, double lat, double lon, std::uint32_t mask, std::vector<Hit>& list)
{
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        const CBaseDatabase* db = set.GetDatabaseAt(m);
        if (!set.IsTypeInMask(db->GetDBType(), mask))
            continue;
        const bool navaid = dynamic_cast<const CJeppNavaidDB*>(db) != nullptr;
        for (int i = 0; i < db->GetRecordCount(); ++i) {
            const CBaseDBRec* rec = db->GetRecordPtr(i);
            if (navaid && (static_cast<const CJeppVHFNavaidRec*>(rec)->GetTypeFlags() & 0x14) == 0)
                continue;
            double course = 0, d = 0;
            GetCourseDistance(lat, lon, rec->GetLat().GetRadians(), rec->GetLon().GetRadians(), course, d);
            const auto at =
                std::find_if(list.begin(), list.end(), [d](const Hit& h) { return h.distance >= d; });
            if (at == list.end())
                continue;
            list.insert(at, {d, CVkrDatabaseKey(m, i, -1, -1, -1, 3)});
            list.pop_back();
        }
    }
}

// The set's nearest list of n at the place, started empty.
void ListNearest(const CJeppesenDBSet& set, double latDeg, double lonDeg, int n, std::uint32_t mask,
                 CDoubleArray& distances, CKeyList& keys)
{
    for (int i = 0; i < n; ++i) {
        distances.Add(DBL_MAX);
        keys.Add(CVkrDatabaseKey{});
    }
    set.ListNearby(CLat(latDeg * kDeg), CLon(lonDeg * kDeg), mask, distances, keys);
}

// A list of the set against the scan's, ties included.
void ExpectListOfTheScan(const CJeppesenDBSet& set, double latDeg, double lonDeg, int n, std::uint32_t mask,
                         const CDoubleArray& distances, const CKeyList& keys)
{
    std::vector<Hit> expected(static_cast<std::size_t>(n), {DBL_MAX, {}});
    Scan(set, latDeg * kDeg, lonDeg * kDeg, mask, expected);
    ASSERT_EQ(distances.GetSize(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(distances.GetAt(i), expected[static_cast<std::size_t>(i)].distance)
            << latDeg << " " << lonDeg << " n " << n << " mask " << mask << " entry " << i;
        ASSERT_EQ(*keys.GetAt(i), expected[static_cast<std::size_t>(i)].key)
            << latDeg << " " << lonDeg << " n " << n << " mask " << mask << " entry " << i;
    }
}

void CompareWithTheScan(const CJeppesenDBSet& set, double latDeg, double lonDeg, int n, std::uint32_t mask)
{
    CDoubleArray distances;
    CKeyList keys;
    ListNearest(set, latDeg, lonDeg, n, mask, distances, keys);
    ExpectListOfTheScan(set, latDeg, lonDeg, n, mask, distances, keys);
}

class NearestGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new CTempDir;
        s_set = new CJeppesenDBSet;
        std::string error;
        ASSERT_TRUE(LoadDescribedNavDb(Describe(), s_dir->Path(), *s_set, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_set;
        delete s_dir;
    }

    // The set's list and the scan's, each of n entries from the same start.
    static void Compare(double latDeg, double lonDeg, std::uint32_t mask, const std::vector<Hit>& start)
    {
        const double lat = latDeg * kDeg, lon = lonDeg * kDeg;
        CDoubleArray distances;
        CKeyList keys;
        for (const Hit& h : start) {
            distances.Add(h.distance);
            keys.Add(h.key);
        }
        s_set->ListNearby(CLat(lat), CLon(lon), mask, distances, keys);
        std::vector<Hit> expected = start;
        Scan(*s_set, lat, lon, mask, expected);
        ASSERT_EQ(distances.GetSize(), static_cast<int>(expected.size()));
        ASSERT_EQ(keys.GetSize(), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(distances.GetAt(static_cast<int>(i)), expected[i].distance)
                << latDeg << " " << lonDeg << " entry " << i;
            ASSERT_EQ(*keys.GetAt(static_cast<int>(i)), expected[i].key)
                << latDeg << " " << lonDeg << " entry " << i;
        }
    }

    static std::vector<Hit> Empty(int n)
    {
        return std::vector<Hit>(static_cast<std::size_t>(n), {DBL_MAX, {}});
    }

    static CTempDir* s_dir;
    static CJeppesenDBSet* s_set;
};
CTempDir* NearestGrid::s_dir = nullptr;
CJeppesenDBSet* NearestGrid::s_set = nullptr;

TEST_F(NearestGrid, SameListsAsTheScan)
{
    ASSERT_GE(s_set->GetDatabaseCount(), 6);
    for (int m = 0; m < s_set->GetDatabaseCount(); ++m)
        EXPECT_GE(s_set->GetDatabaseAt(m)->GetRecordCount(), 256)
            << "every member is searched through its grid";
    const struct {
        double lat, lon;
    } places[] = {
        {90, 0},         {-90, 123}, {89.7, -179.5}, {-89.99, 0.5}, {10, 180}, {10, -180}, {10.2, 179.99},
        {9.8, -179.999}, {48, 11},   {48.0001, 11},  {0, 0},        {-45, 90}, {60, -150}, {-1, 179.5},
    };
    for (const int n : {1, 8, 99, 3000})
        for (const auto& p : places)
            for (const std::uint32_t mask : {kAll, 0x8u, 0x2u, 0x1u}) {
                SCOPED_TRACE(testing::Message() << "n " << n << " mask " << mask);
                Compare(p.lat, p.lon, mask, Empty(n));
            }
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
    for (int i = 0; i < 300; ++i)
        Compare(lat(rng), lon(rng), kAll, Empty(i % 2 ? 99 : 10));
}

// A list of n takes the exact solution for about the records it ends
// with, not for every record whose bound could not rule it out: the same
// lists as the scan, with few inverses.
TEST_F(NearestGrid, FewExactInversesForAList)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> lat(-60.0, 60.0), lon(-180.0, 180.0);
    unsigned long long inverses = 0;
    constexpr int kPlaces = 50, kN = 99;
    for (int i = 0; i < kPlaces; ++i) {
        const double la = lat(rng), lo = lon(rng);
        CDoubleArray distances;
        CKeyList keys;
        const unsigned long long before = InverseCount();
        ListNearest(*s_set, la, lo, kN, kAll, distances, keys);
        inverses += InverseCount() - before;
        ExpectListOfTheScan(*s_set, la, lo, kN, kAll, distances, keys);
    }
    EXPECT_LE(inverses, static_cast<unsigned long long>(kPlaces) * kN * 3 / 2)
        << inverses / kPlaces << " a list";
}

TEST_F(NearestGrid, ListsStartedByTheCallerAndTies)
{
    // A list the caller has partly filled (the way user sets add their
    // points): entries at the same distance as a record stay behind it.
    double course = 0, d = 0;
    GetCourseDistance(48 * kDeg, 11 * kDeg, 48.5 * kDeg, 11 * kDeg, course, d);
    std::vector<Hit> start = Empty(12);
    for (int i = 0; i < 6; ++i)
        start[static_cast<std::size_t>(i)] = {i < 3 ? 0.0 : d, CVkrDatabaseKey(40, i, -1, -1, -1, 1)};
    Compare(48, 11, kAll, start);
    Compare(48.5, 11, kAll, start);
    Compare(-20, 100, kAll, start);

    // The eight waypoints at 48 N 11 E of each region, the later first.
    CDoubleArray distances;
    CKeyList keys;
    for (const Hit& h : Empty(20)) {
        distances.Add(h.distance);
        keys.Add(h.key);
    }
    s_set->ListNearby(CLat(48 * kDeg), CLon(11 * kDeg), 0x8, distances, keys);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(distances.GetAt(i), distances.GetAt(0)) << i;
        if (i > 0 && keys.GetAt(i)->m_nPart[0] == keys.GetAt(i - 1)->m_nPart[0]) {
            EXPECT_LT(keys.GetAt(i)->m_nPart[1], keys.GetAt(i - 1)->m_nPart[1]) << i;
        }
    }
    EXPECT_GT(distances.GetAt(16), distances.GetAt(0));
}

TEST_F(NearestGrid, ChangedRecordsAreFound)
{
    CBaseDatabase* db = nullptr;
    ASSERT_TRUE(s_set->FindDatabase(0xA4, db));
    Compare(-33, 151, 0x8, Empty(5));
    CJeppEnrouteRec rec;
    rec.m_point.SetID("ZZZZZ");
    rec.m_point.m_lat = CDbLatLon(-33 * kDeg);
    rec.m_point.m_lon = CDbLatLon(151 * kDeg);
    std::unique_ptr<CBaseDBRec> old;
    ASSERT_TRUE(db->GetRecordCopy(0, old));
    ASSERT_TRUE(db->ReplaceRecord(0, rec));
    CDoubleArray distances;
    CKeyList keys;
    distances.Add(DBL_MAX);
    keys.Add(CVkrDatabaseKey());
    s_set->ListNearby(CLat(-33 * kDeg), CLon(151 * kDeg), 0x8, distances, keys);
    EXPECT_LT(distances.GetAt(0), 10.0);
    // The replaced record went where its identifier sorts.
    const int moved = db->BinarySearchByIdent("ZZZZZ", 0, db->GetRecordCount() - 1);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(keys.GetAt(0)->m_nPart[1], moved);
    Compare(-33, 151, 0x8, Empty(5));
    ASSERT_TRUE(db->ReplaceRecord(moved, *old));
    Compare(-33, 151, 0x8, Empty(5));
}

// Records whose latitude lies beyond a pole (a stored value past a quarter
// turn) have no cell: every list takes them as the scan does, and the rows
// of the others are found around them.
TEST_F(NearestGrid, RecordsBeyondThePolesAsTheScan)
{
    CBaseDatabase* db = nullptr;
    ASSERT_TRUE(s_set->FindDatabase(0xA4, db));
    std::vector<std::unique_ptr<CBaseDBRec>> old(3);
    const double beyond[] = {95, -120, 179};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(db->GetRecordCopy(i, old[static_cast<std::size_t>(i)]));
        CJeppEnrouteRec rec = dynamic_cast<const CJeppEnrouteRec&>(*old[static_cast<std::size_t>(i)]);
        rec.m_point.m_lat = CDbLatLon(beyond[i] * kDeg);
        ASSERT_TRUE(db->ReplaceRecord(i, rec));
    }
    for (const auto& [lat, lon] : {std::pair{89.5, 10.0}, {-89.9, -170.0}, {0.0, 0.0}, {48.0, 11.0}})
        Compare(lat, lon, 0x8, Empty(7));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db->ReplaceRecord(i, *old[static_cast<std::size_t>(i)]));
    Compare(-33, 151, 0x8, Empty(5));
}

TEST(IdentKey, OrdersAsTheText)
{
    const char* const ids[] = {"",   "A", "A B", "A0",    "AB", "ABC", "ABCDE",
                               "AZ", "B", "Z9",  "ZZZZZ", "_",  "!",   "0"};
    for (const char* a : ids)
        for (const char* b : ids) {
            std::uint32_t ka = 0, kb = 0;
            ASSERT_TRUE(CBaseDatabase::IdentKey(a, ka) && CBaseDatabase::IdentKey(b, kb));
            const int order = std::string(a).compare(b);
            EXPECT_EQ(order < 0, ka < kb) << a << " " << b;
            EXPECT_EQ(order == 0, ka == kb) << a << " " << b;
        }
    std::uint32_t key = 0;
    for (const char* other : {"ABCDEF", "AB ", "ab", "A\x7F", "A\t"})
        EXPECT_FALSE(CBaseDatabase::IdentKey(other, key)) << other;
}

TEST_F(NearestGrid, IdentifierSearchAsWithoutKeys)
{
    // The loaded members against copies of their records added one by one.
    for (const int type : {0xA4, 0xA1}) {
        CBaseDatabase* loaded = nullptr;
        ASSERT_TRUE(s_set->FindDatabase(static_cast<std::uint16_t>(type), loaded));
        std::unique_ptr<CBaseDatabase> copy(
            static_cast<CBaseDatabase*>(loaded->GetRuntimeClass()->CreateObject()));
        ASSERT_TRUE(copy);
        std::vector<std::string> ids{"", "A", "a", "ZZZZZ", "ZZZZZZ", "!", "_"};
        for (int i = 0; i < loaded->GetRecordCount(); ++i) {
            std::unique_ptr<CBaseDBRec> rec;
            ASSERT_TRUE(loaded->GetRecordCopy(i, rec));
            ASSERT_EQ(copy->AddRecord(*rec), i);
            const std::string id = rec->GetID();
            if (i % 7 == 0)
                for (const std::string& v : {id, id.substr(0, 3), id + "A", id + " ", id + "a"})
                    ids.push_back(v);
        }
        const int n = loaded->GetRecordCount();
        for (const std::string& id : ids)
            for (const auto& [first, last] :
                 {std::pair{0, n - 1}, std::pair{n / 3, n / 2}, std::pair{-5, n + 5}})
                ASSERT_EQ(loaded->BinarySearchByIdent(id, first, last),
                          copy->BinarySearchByIdent(id, first, last))
                    << type << " [" << id << "] " << first << " " << last;
    }
}
// Members confined to regions of their own: one box across the
// antimeridian, one cap around the north pole, one in the middle of a
// continent, members small enough to be scanned among them, records on the
// edges of the 1-degree cells and in ties with a record of another member.
// The set passes over members whose records lie farther than its list
// reaches; its lists stay those of the scan, at the first search of a
// loaded set and at the searches after it.
std::string DescribeRegional()
{
    std::mt19937 rng(44);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text = "header group=2\n";
    int next = 5000;
    const auto box = [&](const char* kind, int count, double lat0, double lat1, double lon0, double span) {
        for (int i = 0; i < count; ++i) {
            const double lon = lon0 + span * unit(rng);
            text += Line(kind, next++, lat0 + (lat1 - lat0) * unit(rng), lon > 180 ? lon - 360 : lon);
        }
    };
    text += "region PAC\n";
    box("enroute", 700, 40, 55, 165, 30);  // 165 E to 165 W
    box("vor", 40, 40, 55, 165, 30);       // scanned
    for (const double lon : {179.9999, -180.0, 179.0, -179.0})
        text += Line("enroute", next++, 50.0, lon);
    text += "region CAN\n";
    box("enroute", 600, 80, 90, -180, 360);
    text += Line("enroute", next++, 90.0, 0.0);
    box("airport", 300, 75, 85, -100, 60);
    text += "region USA\n";
    box("enroute", 800, 30, 45, -110, 20);
    for (int i = 0; i < 30; ++i)
        text += Line("enroute", next++, 30.0 + i % 6, -110.0 + i / 6);  // on cell edges
    box("airport", 400, 30, 45, -110, 20);
    text += Line("airport", next++, 37.0, -100.0);  // ties with a waypoint
    text += Line("enroute", next++, 37.0, -100.0);
    box("ndb", 50, 30, 45, -110, 20);  // scanned
    return text;
}

TEST(NearestRegional, SameListsAsTheScan)
{
    CTempDir dir;
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription(DescribeRegional(), desc, error)) << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;
    const auto compare = CompareWithTheScan;
    const struct {
        double lat, lon;
    } places[] = {
        {50, 180},  {50, -180}, {47, 172}, {52, -171}, {90, 0},  {88, 45},   {80, -70},  {37, -100},
        {30, -110}, {33, -105}, {40, -95}, {0, 0},     {-60, 0}, {-50, 100}, {45, -140}, {60, 170},
    };
    for (const auto& first : places) {
        CJeppesenDBSet set;
        int cancel = 0;
        ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
        SCOPED_TRACE(testing::Message() << "first search at " << first.lat << " " << first.lon);
        compare(set, first.lat, first.lon, 99, kAll);
        if (&first != places)
            continue;
        // The searches after the first, on the same set.
        for (const int n : {1, 10, 99, 1000})
            for (const auto& p : places)
                for (const std::uint32_t mask : {kAll, 0x8u, 0x2u, 0xDu})
                    compare(set, p.lat, p.lon, n, mask);
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
        for (int i = 0; i < 200; ++i)
            compare(set, lat(rng), lon(rng), i % 3 ? 99 : 7, kAll);
    }
}

TEST_F(NearestGrid, PointLookupsOnStoredBytesAsOnRecords)
{
    // The members of a fresh load answer identifier lists and exact
    // look-ups from their stored bytes; copies of the records of a second
    // load, added one by one, answer from the records. Queries of every
    // length go to member after member.
    CJeppesenDBSet stored, made;
    int cancel = 0;
    ASSERT_EQ(stored.LoadDirectory(s_dir->Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    ASSERT_EQ(made.LoadDirectory(s_dir->Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    // (stored member, the same records answering from records)
    std::vector<std::pair<CBaseDatabase*, CBaseDatabase*>> members;
    std::vector<std::unique_ptr<CBaseDatabase>> copies;
    std::vector<std::string> ids{"", "A", "a", "ZZZZZ", "ZZZZZZ", "!", "_", "AB ", "A\t"};
    std::vector<std::pair<std::string, std::pair<CDbLatLon, CDbLatLon>>> places;
    for (int m = 0; m < stored.GetDatabaseCount(); ++m) {
        CBaseDatabase* loaded = stored.GetDatabaseAt(m);
        CBaseDatabase* source = made.GetDatabaseAt(m);
        if (!dynamic_cast<CJeppEnrouteDB*>(loaded) && !dynamic_cast<CJeppNavaidDB*>(loaded) &&
            !dynamic_cast<CJeppAirportDB*>(loaded))
            continue;
        // An airport member's records are made whole at their first
        // reading, and its bytes dropped: the second load's member answers
        // from its records. A point member keeps its bytes: copies are added.
        const bool airports = dynamic_cast<CJeppAirportDB*>(loaded) != nullptr;
        std::unique_ptr<CBaseDatabase> copy;
        if (!airports) {
            copy.reset(static_cast<CBaseDatabase*>(loaded->GetRuntimeClass()->CreateObject()));
            ASSERT_TRUE(copy);
            copy->SetTypeName(loaded->GetTypeName());
        }
        for (int i = 0; i < source->GetRecordCount(); ++i) {
            std::unique_ptr<CBaseDBRec> rec;
            ASSERT_TRUE(source->GetRecordCopy(i, rec));
            if (copy) {
                ASSERT_EQ(copy->AddRecord(*rec), i);
            }
            const std::string id = rec->GetID();
            if (i % 5 == 0) {
                for (const std::string& v : {id, id.substr(0, 2), id.substr(0, 4), id + "A", id + " "})
                    ids.push_back(v);
                CDbLatLon lat, lon;
                rec->GetDbLat(lat);
                rec->GetDbLon(lon);
                places.push_back({id, {lat, lon}});
                unsigned char bytes[3];
                lon.GetBytes(bytes);
                bytes[2] ^= 1;
                lon.SetBytes(bytes);
                places.push_back({id, {lat, lon}});
            }
        }
        members.emplace_back(loaded, copy ? copy.get() : source);
        if (copy)
            copies.push_back(std::move(copy));
    }
    ASSERT_GE(members.size(), 6u);
    const CVkrDatabaseKey tmpl(7, -1, -1, -1, -1, 3);
    for (const std::string& id : ids)
        for (const auto& [loaded, copy] : members) {
            CStringArray texts, copyTexts;
            CKeyList keys, copyKeys;
            loaded->ListMatchingKeys(id, tmpl, texts, keys);
            copy->ListMatchingKeys(id, tmpl, copyTexts, copyKeys);
            ASSERT_EQ(texts, copyTexts) << "[" << id << "]";
            ASSERT_EQ(keys.GetSize(), copyKeys.GetSize()) << "[" << id << "]";
            for (int k = 0; k < keys.GetSize(); ++k)
                ASSERT_EQ(*keys.GetAt(k), *copyKeys.GetAt(k)) << "[" << id << "]";
        }
    // The set asks member after member under one converted query; another
    // query in force around it (a text of another length) changes nothing.
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::string& id = ids[k];
        const CIdentQuery other(ids[(k + 1) % ids.size()]);
        CStringArray texts, expectedTexts;
        CKeyList keys, expectedKeys;
        stored.ListMatchingKeys(id, kAll, texts, keys);
        for (int m = 0; m < stored.GetDatabaseCount(); ++m)
            if (stored.IsTypeInMask(stored.GetDatabaseAt(m)->GetDBType(), kAll))
                stored.GetDatabaseAt(m)->ListMatchingKeys(id, CVkrDatabaseKey(m, -1, -1, -1, -1, 3),
                                                          expectedTexts, expectedKeys);
        ASSERT_EQ(texts, expectedTexts) << "[" << id << "]";
        ASSERT_EQ(keys.GetSize(), expectedKeys.GetSize()) << "[" << id << "]";
        for (int i = 0; i < keys.GetSize(); ++i)
            ASSERT_EQ(*keys.GetAt(i), *expectedKeys.GetAt(i)) << "[" << id << "]";
    }
    int found = 0;
    for (const auto& [id, at] : places)
        for (const auto& [loaded, copy] : members) {
            const CVkrDatabaseKey key = loaded->FindKey(id, at.first, at.second, tmpl);
            ASSERT_EQ(key, copy->FindKey(id, at.first, at.second, tmpl)) << id;
            found += key.IsNull(0) ? 0 : 1;
        }
    // Every record taken above is found again in its own member, and no moved one.
    EXPECT_EQ(found * 2, static_cast<int>(places.size()));
}

// Every point member holds a grid from its load on: one pointer, its
// tables made at the member's first nearest list or bound.
TEST(NearestGridSize, NothingMadeUntilAsked)
{
    static_assert(sizeof(CPointGrid) == sizeof(void*));
    CPointGrid grid;
    EXPECT_EQ(grid.CellDegrees(), 0);
}

TEST_F(NearestGrid, GridCopiesAndMovesAnswerAsTheOriginal)
{
    CBaseDatabase* db = nullptr;
    ASSERT_TRUE(s_set->FindDatabase(0xA4, db));
    const auto candidates = [db](CPointGrid& grid, double latDeg, double lonDeg) {
        std::vector<std::pair<int, double>> out;
        EXPECT_TRUE(grid.Candidates(*db, latDeg * kDeg, lonDeg * kDeg, 20, DBL_MAX, nullptr, out));
        return out;
    };
    CPointGrid grid;
    const auto expected = candidates(grid, 48, 11);
    ASSERT_GE(expected.size(), 20u);
    const int side = grid.CellDegrees();
    ASSERT_GT(side, 0);
    // A copy is built again at its first search; a grid moved from, too.
    CPointGrid copy(grid);
    EXPECT_EQ(copy.CellDegrees(), 0);
    EXPECT_EQ(candidates(copy, 48, 11), expected);
    CPointGrid moved(std::move(grid));
    EXPECT_EQ(moved.CellDegrees(), side);
    EXPECT_EQ(candidates(moved, 48, 11), expected);
    EXPECT_EQ(grid.CellDegrees(), 0);  // NOLINT(bugprone-use-after-move): rebuilt at its next search
    EXPECT_EQ(candidates(grid, 48, 11), expected);
    copy = moved;
    EXPECT_EQ(copy.CellDegrees(), 0);
    EXPECT_EQ(candidates(copy, 48, 11), expected);
}

TEST_F(NearestGrid, MemberOfTypeAsTheScan)
{
    CJeppesenDBSet& set = *s_set;
    const auto scan = [&set](int type) {
        for (int i = 0; i < set.GetDatabaseCount(); ++i)
            if (set.GetDatabaseAt(i)->GetDBType() == type)
                return i;
        return -1;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_GT(set.GetDatabaseCount(), 4);
        for (int type = 0; type < 0x200; ++type)
            ASSERT_EQ(set.IndexOfType(static_cast<std::uint16_t>(type)), scan(type)) << round << " " << type;
        // A member added at the end, then the set loaded again.
        if (round == 0) {
            auto extra = std::make_unique<CJeppEnrouteDB>();
            extra->SetDBType(0x1F4);
            set.AddDatabase(std::move(extra));
            ASSERT_EQ(set.IndexOfType(0x1F4), set.GetDatabaseCount() - 1);
            int cancel = 0;
            ASSERT_EQ(set.LoadDirectory(s_dir->Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
        }
    }
}

// Members spread thinly over the whole globe, whose grids take cells of
// several degrees, and a dense one of 1-degree cells; records on the edges
// of coarse cells, at the poles and on both sides of the antimeridian.
std::string DescribeSparse()
{
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> unit(0.0, 1.0), lon(-180.0, 180.0);
    // Even over the sphere.
    const auto anyLat = [&] { return std::asin(2 * unit(rng) - 1) / kDeg; };
    static const char* const types[] = {" type=0x04", " type=0x08", " type=0x10", " type=0x0C"};
    std::string text = "header group=2\n";
    int next = 9000;
    text += "region USA\n";
    for (int i = 0; i < 300; ++i)
        text += Line("enroute", next++, anyLat(), lon(rng));
    for (int lat = -90; lat <= 90; lat += 30)
        for (const double l : {-180.0, -150.0, -90.0, -30.0, 0.0, 30.0, 60.0, 120.0, 150.0, 179.9999})
            text += Line("enroute", next++, lat, l);
    for (int i = 0; i < 400; ++i)
        text += Line("vor", next++, anyLat(), lon(rng), types[i % 4]);
    for (int i = 0; i < 2500; ++i)
        text += Line("airport", next++, anyLat(), lon(rng));
    for (int i = 0; i < 60; ++i)
        text += Line("ndb", next++, anyLat(), lon(rng));  // scanned
    text += "region CAN\n";
    for (int i = 0; i < 6000; ++i)
        text += Line("enroute", next++, anyLat(), lon(rng));
    for (int i = 0; i < 40; ++i) {
        text += Line("enroute", next++, 89 + unit(rng), lon(rng));
        text += Line("enroute", next++, -89 - unit(rng), lon(rng));
        text += Line("enroute", next++, 60 * unit(rng) - 30,
                     i % 2 ? 180 - 0.01 * unit(rng) : -180 + 0.01 * unit(rng));
    }
    // On the edges of cells of 3, 5, 9, 10 and 15 degrees.
    for (int i = 0; i < 72; ++i)
        text += Line("enroute", next++, 45.0 * (i % 5) - 90, 5.0 * i - 180);
    for (int i = 0; i < 400; ++i)
        text += Line("airport", next++, 45 + 3 * unit(rng), 5 + 4 * unit(rng));
    return text;
}

// The sparse members and a dense regional one of 3000 waypoints.
std::string DescribeSparseAndRegional()
{
    std::string text = DescribeSparse() + "region PAC\n";
    for (int i = 0; i < 3000; ++i)
        text += Line("enroute", 90000 + i, 20 + (i % 50) * 0.1, -100 + (i / 50) * 0.1);
    return text;
}

TEST(NearestCoarse, SameListsAsTheScan)
{
    CTempDir dir;
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(ParseNavDbDescription(DescribeSparse(), desc, error)) << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;
    const auto airports = [](const CBaseDatabase* db) {
        return dynamic_cast<const CJeppAirportDB*>(db) != nullptr;
    };
    const auto points = [&](const CBaseDatabase* db) {
        return airports(db) || dynamic_cast<const CJeppNavaidDB*>(db) ||
               dynamic_cast<const CJeppEnrouteDB*>(db);
    };
    // The set's list against the scan's; at the first search of a set, the
    // airport members and the members scanned without a filter answer from
    // their stored bytes (no record made).
    const auto compare = [&](const CJeppesenDBSet& set, double latDeg, double lonDeg, int n,
                             std::uint32_t mask, bool first) {
        std::vector<CRecordStore::State> before;
        for (int m = 0; m < set.GetDatabaseCount(); ++m)
            before.push_back(set.GetDatabaseAt(m)->GetRecordState());
        CDoubleArray distances;
        CKeyList keys;
        ListNearest(set, latDeg, lonDeg, n, mask, distances, keys);
        for (int m = 0; first && m < set.GetDatabaseCount(); ++m)
            if (const CBaseDatabase* db = set.GetDatabaseAt(m);
                airports(db) ||
                (db->GetRecordCount() < CPointGrid::kMinRecords &&
                 (dynamic_cast<const CJeppNdbDB*>(db) || dynamic_cast<const CJeppEnrouteDB*>(db)))) {
                EXPECT_EQ(db->GetRecordState(), before[static_cast<std::size_t>(m)]) << m;
            }
        ExpectListOfTheScan(set, latDeg, lonDeg, n, mask, distances, keys);
    };
    const struct {
        double lat, lon;
    } places[] = {
        {90, 0},        {-90, 45},          {89.9, 179.99}, {-89.5, -180}, {0, 180},    {0, -180},
        {30, 179.9999}, {-30, -179.9999},   {30, 30},       {60, -150},    {0, 0},      {-60, 90},
        {29.9999, 30},  {30.0001, 29.9999}, {45, 15},       {10, 10},      {-45, -135}, {46.5, 7},
        {48, 9},        {-20, 100},
    };
    for (std::size_t first = 0; first < 4; ++first) {
        CJeppesenDBSet set;
        int cancel = 0;
        ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
        SCOPED_TRACE(testing::Message()
                     << "first search at " << places[first].lat << " " << places[first].lon);
        compare(set, places[first].lat, places[first].lon, 99, kAll, true);
        if (first > 0)
            continue;
        // The grids are coarse where the records are few and spread wide
        // (the sides of grids of the members' own positions).
        std::set<int> sides;
        for (int m = 0; m < set.GetDatabaseCount(); ++m) {
            const CBaseDatabase* db = set.GetDatabaseAt(m);
            if (!points(db) || db->GetRecordCount() < CPointGrid::kMinRecords)
                continue;
            CPointGrid grid;
            std::vector<std::pair<int, double>> out;
            ASSERT_TRUE(grid.Candidates(*db, 0, 0, 1, DBL_MAX, nullptr, out));
            sides.insert(grid.CellDegrees());
        }
        EXPECT_EQ(*sides.begin(), 1);
        EXPECT_GE(sides.size(), 4u) << "a dense member and sparse ones of three sides";
        for (const int n : {1, 10, 99, 700})
            for (const auto& p : places)
                for (const std::uint32_t mask : {kAll, 0x8u, 0x2u, 0xDu})
                    compare(set, p.lat, p.lon, n, mask, false);
        std::mt19937 rng(10);
        std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
        for (int i = 0; i < 200; ++i)
            compare(set, lat(rng), lon(rng), i % 3 ? 99 : 5, kAll, false);
    }
    // Airport positions from the bytes are those of the records.
    CJeppesenDBSet set;
    int cancel = 0;
    ASSERT_EQ(set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false), 0);
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        const CBaseDatabase* db = set.GetDatabaseAt(m);
        if (!airports(db))
            continue;
        std::vector<std::pair<double, double>> stored(static_cast<std::size_t>(db->GetRecordCount()));
        for (int i = 0; i < db->GetRecordCount(); ++i)
            ASSERT_TRUE(db->GetRecordPosition(i, stored[static_cast<std::size_t>(i)].first,
                                              stored[static_cast<std::size_t>(i)].second));
        ASSERT_EQ(db->GetRecordState(), CRecordStore::State::kPacked);
        for (int i = 0; i < db->GetRecordCount(); ++i) {
            const CBaseDBRec* rec = db->GetRecordPtr(i);
            ASSERT_EQ(stored[static_cast<std::size_t>(i)].first, rec->GetLat().GetRadians()) << m << " " << i;
            ASSERT_EQ(stored[static_cast<std::size_t>(i)].second, rec->GetLon().GetRadians())
                << m << " " << i;
        }
    }
}
}  // namespace

// Small members far from the point are passed over by their bound, not
// scanned: a VHF member of a few records in another region, whose scan
// makes a record for each of them (its filter reads the record), keeps its
// records packed through nearest lists far away; lists as the scan's.
TEST(NearestSmallMembers, FarMembersAreNotScanned)
{
    CTempDir dir;
    std::string error;
    std::string text = "header group=2\nregion USA\n";
    int next = 100;
    for (int i = 0; i < 400; ++i)
        text += Line("enroute", next++, 35 + (i % 20) * 0.5, -100 + (i / 20) * 0.5);
    for (int i = 0; i < 30; ++i)
        text += Line("vor", next++, 36 + (i % 6) * 0.5, -99 + (i / 6) * 0.5, " type=0x04");
    text += "region CAN\n";
    for (int i = 0; i < 40; ++i)
        text += Line("vor", next++, -30 + (i % 8) * 0.5, 140 + (i / 8) * 0.5, " type=0x04");
    for (int i = 0; i < 20; ++i)
        text += Line("enroute", next++, -31 + (i % 5) * 0.5, 141 + (i / 5) * 0.5);
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(text, dir.Path(), set, error)) << error;
    std::vector<const CBaseDatabase*> far;
    for (int m = 0; m < set.GetDatabaseCount(); ++m)
        if (const CBaseDatabase* db = set.GetDatabaseAt(m);
            db->GetRecordCount() == 40 && dynamic_cast<const CJeppNavaidDB*>(db))
            far.push_back(db);
    ASSERT_EQ(far.size(), 1u);
    const CRecordStore::State packed = far[0]->GetRecordState();
    const struct {
        double lat, lon;
        int n;
    } places[] = {{37, -98, 10}, {40, -90, 99}, {30, -110, 5}, {50, -100, 99}, {-29, 141, 10}, {0, 20, 99}};
    std::vector<std::pair<CDoubleArray, CKeyList>> lists(std::size(places));
    for (std::size_t k = 0; k < std::size(places); ++k) {
        ListNearest(set, places[k].lat, places[k].lon, places[k].n, kAll, lists[k].first, lists[k].second);
        if (places[k].lat > 0) {
            EXPECT_EQ(far[0]->GetRecordState(), packed) << places[k].lat << " " << places[k].lon;
        }
    }
    // The scan makes every record.
    for (std::size_t k = 0; k < std::size(places); ++k)
        ExpectListOfTheScan(set, places[k].lat, places[k].lon, places[k].n, kAll, lists[k].first,
                            lists[k].second);
}

// A grid asked for its bound before it knows the records' extent may answer
// from a sample of them: its bound, then its cells and candidates, are those
// of a grid that found the whole extent first, for members regional and
// worldwide, dense and sparse.
TEST(NearestCoarse, BoundAndGridAsFromTheWholeExtent)
{
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(DescribeSparseAndRegional(), dir.Path(), set, error)) << error;
    std::vector<std::pair<double, double>> places = {{0, 0},    {45, 10},     {22.5, -97.5}, {20.05, -99.95},
                                                     {89.9, 0}, {-89.9, 170}, {0, 179.99},   {10, -180}};
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
    for (int i = 0; i < 60; ++i)
        places.emplace_back(lat(rng), lon(rng));
    int members = 0;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        const CBaseDatabase* db = set.GetDatabaseAt(m);
        if (db->GetRecordCount() < CPointGrid::kSampledFrom || !db->StoredRecords().Stored())
            continue;
        ++members;
        for (const auto& [latDeg, lonDeg] : places) {
            SCOPED_TRACE(testing::Message() << "member " << m << " at " << latDeg << " " << lonDeg);
            const double la = latDeg * kDeg, lo = lonDeg * kDeg;
            // At a pole no sample surrounds the point: the extent is found.
            CPointGrid whole, fresh;
            whole.NearestBound(*db, std::numbers::pi / 2, 0);
            EXPECT_EQ(fresh.NearestBound(*db, la, lo), whole.NearestBound(*db, la, lo));
            std::vector<std::pair<int, double>> a, b;
            ASSERT_TRUE(fresh.Candidates(*db, la, lo, 30, DBL_MAX, nullptr, a));
            ASSERT_TRUE(whole.Candidates(*db, la, lo, 30, DBL_MAX, nullptr, b));
            EXPECT_EQ(fresh.CellDegrees(), whole.CellDegrees());
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_GE(members, 3);
}

// The bound of a built grid holds while its rows are sorted into cells one
// search at a time: never beyond the nearest record (a brute-force scan), and
// above zero for a regional member far from the point, before and after.
TEST(NearestCoarse, BoundHoldsAsRowsAreSorted)
{
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(DescribeSparseAndRegional(), dir.Path(), set, error)) << error;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
    int far = 0;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        const CBaseDatabase* db = set.GetDatabaseAt(m);
        if (db->GetRecordCount() < CPointGrid::kMinRecords)
            continue;
        const auto nearest = [db](double la, double lo) {
            double least = HUGE_VAL;
            for (int i = 0; i < db->GetRecordCount(); ++i) {
                double recLat = 0, recLon = 0, course = 0, distance = 0;
                if (db->GetRecordPosition(i, recLat, recLon)) {
                    GetCourseDistance(la, lo, recLat, recLon, course, distance);
                    least = std::min(least, distance);
                }
            }
            return least;
        };
        CPointGrid grid;
        std::vector<std::pair<int, double>> out;
        for (int k = 0; k < 40; ++k) {
            const double la = lat(rng) * kDeg, lo = lon(rng) * kDeg;
            SCOPED_TRACE(testing::Message() << "member " << m << " search " << k);
            // Every other place is searched too, sorting its rows.
            if (k % 2 == 0) {
                ASSERT_TRUE(grid.Candidates(*db, la, lo, 5, DBL_MAX, nullptr, out));
            }
            EXPECT_LE(grid.NearestBound(*db, la, lo), nearest(la, lo) + 1.0);
        }
        // The regional member: far from it, the bound stays far once the
        // grid knows the extent (a bound asked before the build finds it)
        // or has sorted the rows it would otherwise take as full.
        if (db->GetRecordCount() == 3000) {
            ++far;
            const double la = 22 * kDeg, lo = 100 * kDeg;
            CPointGrid known, sorted;
            EXPECT_GT(known.NearestBound(*db, la, lo), 5e6);
            ASSERT_TRUE(known.Candidates(*db, 22.5 * kDeg, -97 * kDeg, 5, DBL_MAX, nullptr, out));
            ASSERT_TRUE(sorted.Candidates(*db, 22.5 * kDeg, -97 * kDeg, 3000, DBL_MAX, nullptr, out));
            for (CPointGrid* g : {&known, &sorted}) {
                EXPECT_GT(g->NearestBound(*db, la, lo), 5e6);
                EXPECT_LE(g->NearestBound(*db, la, lo), nearest(la, lo) + 1.0);
            }
        }
    }
    EXPECT_EQ(far, 1);
}
