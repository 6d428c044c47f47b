#include "DATABASE/COMMON/PointSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DATABASE/COMMON/PointGrid.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "foundation/DbLatLon.h"
#include "foundation/DoubleArray.h"
#include "foundation/ErrLog.h"
#include "foundation/Geodesy.h"
#include "foundation/LatOrLon.h"
#include "foundation/Pi.h"

namespace {
constexpr const char* kSrc = "NAVDB\\POINTSEARCH";
constexpr std::size_t kTextWidth = 20;

// Pruning of the distance searches. Along any path on the WGS-84 ellipsoid
// ds >= M(lat) d(lat), and the meridian radius of curvature M is never below
// its value at the equator, a (1 - e^2) = 6335439.327 m. So
// 6335439.327 m x |lat2 - lat1| is a lower bound of the distance; a record
// whose bound exceeds what is wanted by more than kSlack (far above the
// ellipsoidal solution's error of well under a millimetre) cannot qualify
// and is passed over without the full solution.
constexpr double kMinMeridianRadius = 6335439.327;
constexpr double kSlack = 1.0;  // metres
constexpr double kHalfPi = kPi / 2;

double ClampLat(double lat)
{
    return lat > kHalfPi ? kHalfPi : lat < -kHalfPi ? -kHalfPi : lat;
}

double DistanceBound(double lat1, double lat2)
{
    return kMinMeridianRadius * std::fabs(ClampLat(lat2) - ClampLat(lat1));
}

CVkrDatabaseKey KeyAt(const CVkrDatabaseKey& keyTemplate, int index)
{
    CVkrDatabaseKey key = keyTemplate;
    key.m_nPart[1] = index;
    return key;
}
}  // namespace

std::string PlainPointText(const CBaseDatabase& db, const CBaseDBRec& rec)
{
    return db.GetTypeName() + " " + rec.GetID();
}

std::string PlainIdentText(const CBaseDatabase& db, const std::string& id)
{
    return db.GetTypeName() + " " + id;
}

std::string PaddedPointText(const CBaseDatabase& db, const CBaseDBRec& rec)
{
    return PaddedIdentText(db, rec.GetID());
}

std::string PaddedIdentText(const CBaseDatabase& db, const std::string& id)
{
    std::string text = db.GetTypeName() + " " + id;
    if (text.size() < kTextWidth)
        text.resize(kTextWidth, ' ');
    return text;
}

namespace {
// Initial-exec: this library is loaded with the program, and the general
// model's look-up would cost as much as the key itself.
[[gnu::tls_model("initial-exec")]] thread_local const CIdentQuery* t_query = nullptr;
}  // namespace

CIdentQuery::CIdentQuery(const std::string& id)
    : m_pId(&id), m_pOuter(t_query), m_bKeyed(CBaseDatabase::IdentKey(id, m_nKey))
{
    t_query = this;
}

CIdentQuery::~CIdentQuery()
{
    t_query = m_pOuter;
}

bool QueryIdentKey(const std::string& id, std::uint32_t& key)
{
    if (const CIdentQuery* query = t_query; query && query->m_pId == &id) {
        key = query->m_nKey;
        return query->m_bKeyed;
    }
    return CBaseDatabase::IdentKey(id, key);
}

CVkrDatabaseKey FindPointKey(const CBaseDatabase& db, const std::string& id, const CDbLatLon& lat,
                             const CDbLatLon& lon, const CVkrDatabaseKey& keyTemplate)
{
    std::uint32_t key = 0;
    const bool keyed = QueryIdentKey(id, key);
    const int count = db.GetRecordCount();
    const int first = db.BinarySearchByIdent(id, keyed, key, 0, count - 1);
    for (int i = first; i >= 0 && db.HasIdentAt(i, id, keyed, key); ++i) {
        CDbLatLon recLat, recLon;
        if (db.GetRecordDbPosition(i, recLat, recLon) && recLat == lat && recLon == lon)
            return CVkrDatabaseKey(keyTemplate.m_nPart[0], i, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
    }
    return CVkrDatabaseKey(-1, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
}

void ListPointsById(const CBaseDatabase& db, const std::string& id, const CVkrDatabaseKey& keyTemplate,
                    CStringArray& texts, CKeyList& keys, IdentTextFn text)
{
    std::uint32_t key = 0;
    const bool keyed = QueryIdentKey(id, key);
    const int count = db.GetRecordCount();
    // A record of the run has the identifier id: its text is made from it.
    for (int i = db.BinarySearchByIdent(id, keyed, key, 0, count - 1);
         i >= 0 && db.HasIdentAt(i, id, keyed, key); ++i) {
        texts.push_back(text(db, id));
        keys.Add(KeyAt(keyTemplate, i));
    }
}

void FindPointKeys(const CBaseDatabase& db, IKeyAsks& asks, std::size_t begin, std::size_t end,
                   const CVkrDatabaseKey& keyTemplate)
{
    // Over ascending keys the binary search begins a key's run at its
    // first record, where this walk meets it.
    const CStoredRecords stored = db.StoredRecords();
    if (begin >= end || !stored.StoredIdents() || !db.IdentKeysAscend())
        return;
    const int count = db.GetRecordCount();
    const auto keyAt = [&stored](int i) {
        std::uint32_t key = 0;
        stored.IdentKey(static_cast<std::size_t>(i), key);
        return key;
    };
    int first = 0;
    for (std::size_t ask = begin; ask < end; ++ask) {
        const std::uint32_t key = asks.IdentKey(ask);
        while (first < count && keyAt(first) < key)
            ++first;
        CDbLatLon lat, lon;
        asks.Position(ask, lat, lon);
        const CStoredPosition at{lat.GetValue(), lon.GetValue()};
        // The run's first record at exactly that position, as FindPointKey.
        for (int i = first; i < count && keyAt(i) == key; ++i) {
            if (stored.Position(static_cast<std::size_t>(i)) == at) {
                asks.Found(ask, CVkrDatabaseKey(keyTemplate.m_nPart[0], i, -1, -1, -1,
                                                CVkrDatabaseKey::kindNavigation));
                break;
            }
        }
    }
}

bool FindPointIdents(const CBaseDatabase& db, const CIdentAsks& asks, std::vector<char>& found)
{
    // Over ascending keys the binary search finds a key exactly where the
    // key is held; over others it may not, and is left to answer.
    const CStoredRecords stored = db.StoredRecords();
    if (!stored.StoredIdents() || !db.IdentKeysAscend())
        return false;
    // A stored identifier always has a key: an identifier without one is
    // found nowhere, as in BinarySearchByIdent.
    const std::size_t asked = asks.Size();
    const auto keyOf = [&asks](std::size_t j) { return asks.Key(j) & ~CIdentAsks::kNoKey; };
    std::size_t j = 0;
    for (std::size_t i = 0; i < stored.Size() && j < asked; ++i) {
        std::uint32_t key = 0;
        stored.IdentKey(i, key);
        while (j < asked && keyOf(j) < key)
            ++j;
        for (; j < asked && keyOf(j) == key; ++j)
            if ((asks.Key(j) & CIdentAsks::kNoKey) == 0 && !found[asks.Index(j)])
                found[asks.Index(j)] = 1;
    }
    return true;
}

void ListPointsWithinDistance(const CBaseDatabase& db, const CLatOrLon& lat, const CLatOrLon& lon,
                              const CVkrDatabaseKey& keyTemplate, double maxDistance, CStringArray& texts,
                              CKeyList& keys, PointTextFn text)
{
    const double lat0 = lat.GetRadians();
    const double lon0 = lon.GetRadians();
    const int count = db.GetRecordCount();
    for (int i = 0; i < count; ++i) {
        const CBaseDBRec* rec = db.GetRecordPtr(i);
        const double recLat = rec->GetLat().GetRadians();
        if (DistanceBound(lat0, recLat) > maxDistance + kSlack)
            continue;
        double course = 0, distance = 0;
        GetCourseDistance(lat0, lon0, recLat, rec->GetLon().GetRadians(), course, distance);
        if (maxDistance >= distance) {
            keys.Add(KeyAt(keyTemplate, i));
            texts.push_back(text(db, *rec));
        }
    }
}

void ListNearestPoints(const CBaseDatabase& db, const CLatOrLon& lat, const CLatOrLon& lon,
                       const CVkrDatabaseKey& keyTemplate, CDoubleArray& distances, CKeyList& keys,
                       PointFilterFn consider, CPointGrid* grid)
{
    const int n = distances.GetSize();
    if (n == 0)
        return;
    MDN_ASSERT(kSrc, keys.GetSize() == n);
    if (keys.GetSize() != n)
        return;
    const double lat0 = lat.GetRadians();
    const double lon0 = lon.GetRadians();
    const int count = db.GetRecordCount();
    std::vector<std::pair<int, double>> candidates;
    if (grid && count >= CPointGrid::kMinRecords &&
        grid->Candidates(db, lat0, lon0, n, distances.GetData()[n - 1], consider, candidates)) {
        for (const auto& [i, distance] : candidates) {
            const int at = distances.InsertSorted(distance);
            if (at < 0)
                continue;
            keys.InsertAt(at, KeyAt(keyTemplate, i));
            keys.RemoveAt(n);
            distances.RemoveAt(n, 1);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (consider && !consider(*db.GetRecordPtr(i)))
            continue;
        // The position as the record gives it (from the stored bytes where
        // the database keeps them: no record is made for it).
        double recLat = 0, recLon = 0;
        if (!db.GetRecordPosition(i, recLat, recLon))
            continue;
        // Farther than the last entry: InsertSorted would refuse it.
        if (DistanceBound(lat0, recLat) > distances.GetData()[n - 1] + kSlack)
            continue;
        double course = 0, distance = 0;
        GetCourseDistance(lat0, lon0, recLat, recLon, course, distance);
        const int at = distances.InsertSorted(distance);
        if (at < 0)
            continue;
        keys.InsertAt(at, KeyAt(keyTemplate, i));
        keys.RemoveAt(n);
        distances.RemoveAt(n, 1);
    }
}
