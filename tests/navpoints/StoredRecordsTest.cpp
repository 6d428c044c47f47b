#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/COMMON/PointGrid.h"
#include "DATABASE/COMMON/PointSearch.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/StoredRecords.h"
#include "DATABASE/NAVDB/JeppEnrouteRec.h"
#include "DATABASE/NAVDB/JeppIlsRec.h"
#include "DATABASE/NAVDB/JeppNdbRec.h"
#include "DATABASE/NAVDB/JeppRunwayDB.h"
#include "DATABASE/NAVDB/JeppVHFNavaidRec.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "NavDbBuilder.h"
#include "foundation/Geodesy.h"
#include "support/TempDir.h"

// The view of a member's stored records reads identifiers and positions
// where each layout keeps them, as the records decoded from the same bytes
// give them, whatever the layout.
namespace {
// Stored values and their radians (value x 180 / 2^23 degrees).
struct Place {
    const char* id;
    std::int32_t lat, lon;
    double latRad, lonRad;
};
const Place kPlaces[] = {
    {"ABC", 0x200000, -0x600000, 0.7853981634, -2.3561944902},  // 45 N 135 W
    {"KSEA", -0x3FFFFF, 0x7FFFFF, -1.5707959523, 3.1415922791},
    {"Z1", 1, -1, 3.745e-7, -3.745e-7},
};

void PutValue(unsigned char* b, std::int32_t v)
{
    b[0] = static_cast<unsigned char>(v >> 16);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v);
}

// The places stored as a layout keeps them, every other byte 0xFF.
std::vector<unsigned char> StoredPlaces(std::size_t length, int identAt, std::size_t latAt, std::size_t lonAt)
{
    std::vector<unsigned char> bytes(length * std::size(kPlaces), 0xFF);
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        unsigned char* rec = bytes.data() + i * length;
        if (identAt >= 0)
            PackSixBitString(kPlaces[i].id, rec + identAt, 4);
        PutValue(rec + latAt, kPlaces[i].lat);
        PutValue(rec + lonAt, kPlaces[i].lon);
    }
    return bytes;
}

using DecodeFn = std::unique_ptr<CBaseDBRec> (*)(const unsigned char*);
template <class Rec>
std::unique_ptr<CBaseDBRec> Unpacked(const unsigned char* b)
{
    auto rec = std::make_unique<Rec>();
    rec->UnpackRaw(b);
    return rec;
}
std::unique_ptr<CBaseDBRec> AirportShort(const unsigned char* b)
{
    auto rec = std::make_unique<CAirportRec>();
    rec->DecodeShort(b);
    return rec;
}
std::unique_ptr<CBaseDBRec> AirportLong(const unsigned char* b)
{
    auto rec = std::make_unique<CAirportRec>();
    rec->DecodeLong(b);
    return rec;
}
std::unique_ptr<CBaseDBRec> Runway(const unsigned char* b)
{
    auto rec = std::make_unique<CRunwayDescriptor>();
    rec->Unpack(b, false);
    return rec;
}

// A walk over a list of records (out of order, one twice) gives each
// listed record's position, as Position does.
void ExpectListedAsPositions(const CStoredRecords& view)
{
    ASSERT_GE(view.Size(), 1u);
    const auto last = static_cast<std::uint16_t>(view.Size() - 1);
    const std::uint16_t listed[] = {last, 0, last, static_cast<std::uint16_t>(last / 2)};
    std::vector<CStoredPosition> walked;
    view.ForEachPositionOf(listed, [&](std::size_t k, CStoredPosition p) {
        EXPECT_EQ(k, walked.size());
        walked.push_back(p);
    });
    ASSERT_EQ(walked.size(), std::size(listed));
    for (std::size_t k = 0; k < std::size(listed); ++k)
        EXPECT_EQ(walked[k], view.Position(listed[k])) << k;
}

struct LayoutCase {
    const char* what;
    const CStoredRecords::Layout* layout;
    std::size_t length;
    int identAt;  // -1: none
    std::size_t latAt, lonAt;
    DecodeFn decode;
};
}  // namespace

TEST(StoredRecords, EveryLayoutInUseReadsAsTheDecodedRecords)
{
    SetAirportFormatType(2);
    const LayoutCase cases[] = {
        {"enroute", &CJeppEnrouteRec::kStoredLayout, 10, 0, 4, 7, &Unpacked<CJeppEnrouteRec>},
        {"NDB", &CJeppNdbRec::kStoredLayout, 12, 0, 4, 7, &Unpacked<CJeppNdbRec>},
        {"VHF navaid", &CJeppVHFNavaidRec::kStoredLayout, 15, 0, 4, 7, &Unpacked<CJeppVHFNavaidRec>},
        {"ILS", &CJeppIlsRec::kStoredLayout, 15, 0, 4, 7, &Unpacked<CJeppIlsRec>},
        {"airport", &CAirportRec::kStoredLayout, 13, 0, 4, 7, &AirportShort},
        {"airport, long form", &CAirportRec::kStoredLayout, 22, 0, 4, 7, &AirportLong},
        {"runway", &CRunwayDescriptor::kStoredLayout, 17, -1, 1, 4, &Runway},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes = StoredPlaces(c.length, c.identAt, c.latAt, c.lonAt);
        const CStoredRecords view(bytes.data(), std::size(kPlaces), c.length, c.layout);
        ASSERT_TRUE(view.Stored());
        EXPECT_EQ(view.StoredIdents(), c.identAt >= 0);
        std::vector<CStoredPosition> walked;
        view.ForEachPosition([&](std::size_t i, CStoredPosition p) {
            EXPECT_EQ(i, walked.size());
            walked.push_back(p);
        });
        ASSERT_EQ(walked.size(), std::size(kPlaces));
        for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
            const Place& p = kPlaces[i];
            SCOPED_TRACE(p.id);
            const std::unique_ptr<CBaseDBRec> rec = c.decode(bytes.data() + i * c.length);
            CDbLatLon recLat, recLon, lat, lon;
            rec->GetDbLat(recLat);
            rec->GetDbLon(recLon);
            const CStoredPosition at = view.Position(i);
            EXPECT_EQ(at.lat, p.lat);
            EXPECT_EQ(at.lon, p.lon);
            EXPECT_EQ(walked[i], at);
            EXPECT_EQ(at.lat, recLat.GetValue());
            EXPECT_EQ(at.lon, recLon.GetValue());
            view.DbPosition(i, lat, lon);
            EXPECT_TRUE(lat == recLat && lon == recLon);
            double latRad = 0, lonRad = 0;
            view.Radians(i, latRad, lonRad);
            EXPECT_NEAR(latRad, p.latRad, 1e-9);
            EXPECT_NEAR(lonRad, p.lonRad, 1e-9);
            EXPECT_EQ(latRad, rec->GetLat().GetRadians());
            EXPECT_EQ(lonRad, rec->GetLon().GetRadians());
            std::uint32_t key = 0, idKey = 0;
            if (c.identAt >= 0) {
                ASSERT_TRUE(view.IdentKey(i, key));
                ASSERT_TRUE(CBaseDatabase::IdentKey(p.id, idKey));
                EXPECT_EQ(key, idKey);
                EXPECT_EQ(rec->GetID(), p.id);
                EXPECT_TRUE(view.HasIdent(i, p.id, true, idKey));
            } else {
                EXPECT_FALSE(view.IdentKey(i, key));
            }
        }
        ExpectListedAsPositions(view);
        // Every second record.
        std::vector<std::size_t> stepped;
        view.ForEachPosition([&](std::size_t i, CStoredPosition) { stepped.push_back(i); }, 2);
        EXPECT_EQ(stepped, (std::vector<std::size_t>{0, 2}));
    }
}

// Layouts the one 8-byte read of both fields cannot take (the latitude
// near the record's start, the longitude first, the two far apart, a record
// shorter than 8 bytes) read the same, from the bytes.
TEST(StoredRecords, AnyLayoutWithinTheRecord)
{
    struct Case {
        std::size_t length, latAt, lonAt;
    };
    for (const Case c : {Case{6, 0, 3}, Case{7, 1, 4}, Case{10, 0, 3}, Case{12, 7, 1}, Case{20, 4, 14}}) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.latAt << " " << c.lonAt);
        const std::vector<unsigned char> bytes = StoredPlaces(c.length, -1, c.latAt, c.lonAt);
        const CStoredRecords::Layout layout{CStoredRecords::Layout::kNone, c.latAt, c.lonAt};
        const CStoredRecords view(bytes.data(), std::size(kPlaces), c.length, &layout);
        ASSERT_TRUE(view.Stored());
        std::size_t n = 0;
        view.ForEachPosition([&](std::size_t i, CStoredPosition p) {
            EXPECT_EQ(p.lat, kPlaces[i].lat) << i;
            EXPECT_EQ(p.lon, kPlaces[i].lon) << i;
            EXPECT_EQ(view.Position(i), p) << i;
            ++n;
        });
        EXPECT_EQ(n, std::size(kPlaces));
        ExpectListedAsPositions(view);
    }
    // A layout the records cannot hold is not read from the bytes.
    const CStoredRecords::Layout past{0, 4, 8};
    const unsigned char ten[10] = {};
    EXPECT_FALSE(CStoredRecords(ten, 1, 10, &past).Stored());
}

namespace {
// A member whose stored records keep the position first (latitude at 0,
// longitude at 3) and the identifier after it (6 to 9). No record is ever
// made: a reading that made one would fail.
class CPositionFirstDB : public CBaseDatabase {
public:
    static constexpr CStoredRecords::Layout kLayout{6, 0, 3};
    CPositionFirstDB()
    {
        std::vector<unsigned char> bytes = StoredPlaces(10, 6, 0, 3);
        // Identifiers ascending: ABC, KSEA, Z1.
        auto kept = std::shared_ptr<unsigned char[]>(new unsigned char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), kept.get());
        Store().Pack(std::shared_ptr<const unsigned char>(kept, kept.get()), std::size(kPlaces), 10,
                     &NeverMade, this, &kLayout);
    }
    static void NeverMade(void*) { throw std::logic_error("a record was made"); }
};
}  // namespace

// The batch identifier walk and the grid read such a member in place (the
// identifier walk answered nothing for it when both fields were read in one
// load from two bytes before the latitude).
TEST(StoredRecords, PositionFirstLayoutIsReadInPlace)
{
    CPositionFirstDB db;
    ASSERT_TRUE(db.StoredRecords().StoredIdents());
    const std::vector<std::string> ids = {"KSEA", "QQQ", "Z1"};
    const CIdentAsks asks(ids.size(), [&ids](std::size_t k) { return ids[k]; });
    std::vector<char> found(ids.size(), 0);
    ASSERT_TRUE(FindPointIdents(db, asks, found));
    EXPECT_EQ(found, (std::vector<char>{1, 0, 1}));
    EXPECT_EQ(db.BinarySearchByIdent("Z1", 0, 2), 2);

    CPointGrid grid;
    std::vector<std::pair<int, double>> near;
    ASSERT_TRUE(grid.Candidates(db, kPlaces[0].latRad, kPlaces[0].lonRad, 1, DBL_MAX, nullptr, near));
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front().first, 0);
    EXPECT_LT(near.front().second, 1.0);
    EXPECT_EQ(db.GetRecordState(), CRecordStore::State::kPacked);
}

namespace {
// A member of stored positions only (latitude at 0, longitude at 3); no
// record is ever made.
class CStoredValuesDB : public CBaseDatabase {
public:
    static constexpr CStoredRecords::Layout kLayout{CStoredRecords::Layout::kNone, 0, 3};
    explicit CStoredValuesDB(const std::vector<std::pair<std::int32_t, std::int32_t>>& values)
    {
        auto kept = std::shared_ptr<unsigned char[]>(new unsigned char[6 * values.size()]);
        for (std::size_t i = 0; i < values.size(); ++i) {
            PutValue(kept.get() + 6 * i, values[i].first);
            PutValue(kept.get() + 6 * i + 3, values[i].second);
        }
        Store().Pack(std::shared_ptr<const unsigned char>(kept, kept.get()), values.size(), 6,
                     &CPositionFirstDB::NeverMade, this, &kLayout);
    }
};
}  // namespace

// Records whose stored latitude lies beyond a quarter turn have no cell:
// the grid keeps them beside its rows, whichever index they hold, and its
// lists take them as a scan of every record does, while the rows around
// the points are sorted one search at a time. Its bound is 0 with them.
TEST(StoredRecords, GridListsRecordsBeyondThePolesAsTheScan)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<std::int32_t> dense(0x1C0000, 0x240000), near(-0x40000, 0x40000),
        anyLat(-0x400000, 0x400000), anyLon(-0x800000, 0x7FFFFF);
    std::vector<std::pair<std::int32_t, std::int32_t>> values;
    for (int i = 0; i < 600; ++i)
        values.emplace_back(i % 4 ? dense(rng) : anyLat(rng), i % 4 ? near(rng) : anyLon(rng));
    // 101.25 N, 112.5 S, the greatest and least values: first, amid the others, last.
    const std::pair<std::int32_t, std::int32_t> beyond[] = {
        {0x480000, 0x100000}, {-0x500000, 0}, {0x7FFFFF, -0x7FFFFF}, {-0x800000, 0x7FFFFF}};
    values.insert(values.begin(), beyond[0]);
    values.insert(values.begin() + 300, beyond[1]);
    values.insert(values.begin() + 301, beyond[2]);
    values.push_back(beyond[3]);
    const CStoredValuesDB db(values);

    const auto scan = [&db](double lat, double lon, std::size_t n) {
        std::vector<std::pair<double, int>> all;
        for (int i = 0; i < db.GetRecordCount(); ++i) {
            double recLat = 0, recLon = 0, course = 0, distance = 0;
            EXPECT_TRUE(db.GetRecordPosition(i, recLat, recLon)) << i;
            GetCourseDistance(lat, lon, recLat, recLon, course, distance);
            if (!std::isnan(distance))
                all.emplace_back(distance, i);
        }
        std::sort(all.begin(), all.end());
        all.resize(std::min(n, all.size()));
        return all;
    };
    CPointGrid grid;
    const double deg = std::numbers::pi / 180;
    const double places[][2] = {{45, 0},   {44.2, 1.5}, {89.9, 10}, {-89.9, 179.9},
                                {0, -180}, {50.5, -1},  {-30, 60}};
    for (const auto& place : places)
        for (const std::size_t n : {1u, 5u, 40u}) {
            SCOPED_TRACE(testing::Message() << place[0] << " " << place[1] << " n " << n);
            const double lat = place[0] * deg, lon = place[1] * deg;
            std::vector<std::pair<int, double>> out;
            ASSERT_TRUE(grid.Candidates(db, lat, lon, static_cast<int>(n), DBL_MAX, nullptr, out));
            std::vector<std::pair<double, int>> listed;
            for (const auto& [i, distance] : out)
                listed.emplace_back(distance, i);
            std::sort(listed.begin(), listed.end());
            listed.resize(std::min(n, listed.size()));
            EXPECT_EQ(listed, scan(lat, lon, n));
            EXPECT_EQ(grid.NearestBound(db, lat, lon), 0.0);
        }
    EXPECT_EQ(db.GetRecordState(), CRecordStore::State::kPacked);
}

namespace {
std::string DescribedSet()
{
    std::string text = "header group=2\nregion USA\n";
    text += "airport KSEA 47.45 -122.31\nairport KPDX 45.59 -122.60\nairport KBFI 47.53 -122.30\n";
    text += "runway KSEA 16L 47.46 -122.31\nrunway KSEA 16C 47.45 -122.31\nrunway KPDX 10R 45.59 -122.60\n";
    text += "vor SEA 47.43 -122.30\nndb BF 47.50 -122.29\nenroute ALPHA 46 -121\nenroute BRAVO -33.5 151.2\n";
    text += "terminal TERMA 47.2 -122.1\nils ISEA 47.44 -122.31 freq=110.30 course=163 gs=3 decl=15\n";
    text += "region CAN\nenroute CHARL 45 -75\nairport CYOW 45.3225 -75.6692\n";
    return text;
}
}  // namespace

// Every point member of a loaded set, of either family, answers through
// its view as its records do, read before and after the records are made:
// the bytes stay the records' form until a change.
TEST(StoredRecords, LoadedMembersAsTheirRecords)
{
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(DescribedSet(), dir.Path(), set, error)) << error;
    int members = 0;
    for (int m = 0; m < set.GetDatabaseCount(); ++m) {
        CBaseDatabase* db = set.GetDatabaseAt(m);
        if (!db || db->GetRecordCount() == 0 || !db->StoredRecords().Stored())
            continue;
        SCOPED_TRACE(db->GetTypeName());
        ++members;
        const CStoredRecords before = db->StoredRecords();
        std::vector<CStoredPosition> stored;
        before.ForEachPosition([&stored](std::size_t, CStoredPosition p) { stored.push_back(p); });
        ExpectListedAsPositions(before);
        // Making a record leaves the bytes the records' form.
        ASSERT_NE(db->GetRecordPtr(0), nullptr);
        EXPECT_TRUE(db->StoredRecords().Stored());
        for (int i = 0; i < db->GetRecordCount(); ++i) {
            const CBaseDBRec* rec = db->GetRecordPtr(i);
            CDbLatLon lat, lon;
            rec->GetDbLat(lat);
            rec->GetDbLon(lon);
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(stored[at], (CStoredPosition{lat.GetValue(), lon.GetValue()})) << i;
            EXPECT_EQ(db->StoredRecords().Position(at), stored[at]) << i;
            std::uint32_t key = 0, recKey = 0;
            ASSERT_TRUE(db->StoredRecords().IdentKey(at, key));
            ASSERT_TRUE(CBaseDatabase::IdentKey(rec->GetID(), recKey));
            EXPECT_EQ(key, recKey) << i;
        }
    }
    EXPECT_GE(members, 6);
}

// The runway member's view gives each list's airport from the stored bytes
// as the lists made from them do.
TEST(StoredRecords, RunwayListsAsTheLists)
{
    CTempDir dir;
    std::string error;
    CJeppesenDBSet set;
    ASSERT_TRUE(LoadDescribedNavDb(DescribedSet(), dir.Path(), set, error)) << error;
    const CJeppRunwayDB* runways = nullptr;
    for (int m = 0; m < set.GetDatabaseCount() && !runways; ++m)
        runways = dynamic_cast<const CJeppRunwayDB*>(set.GetDatabaseAt(m));
    ASSERT_NE(runways, nullptr);
    ASSERT_EQ(runways->GetRecordCount(), 2);
    const CJeppRunwayDB::CStoredLists lists = runways->StoredLists();
    ASSERT_TRUE(lists.Stored());
    std::vector<std::uint32_t> walked;
    lists.Walk(0, 0, [&](std::size_t, std::uint32_t airport, std::uint32_t) {
        walked.push_back(airport);
        return true;
    });
    ASSERT_EQ(walked.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(lists.Airport(at), walked[at]);
        const CRunwayPDR* list = runways->GetRunwayList(i);
        EXPECT_EQ(walked[at], std::uint32_t{list->GetAirportType()} << 16 | list->GetAirportIndex()) << i;
        EXPECT_EQ(runways->FindRecordIndexByAirport(list->GetAirportType(), list->GetAirportIndex()), i);
    }
}
