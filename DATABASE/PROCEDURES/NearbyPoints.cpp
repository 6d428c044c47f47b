/*
 * Fills lists of points for a choice, either the nearest records around an airport or the runways
 * of one airport, and sorts existing key lists by distance from a reference. Names, distance texts
 * and keys are parallel vectors: entry i of each belongs to the same point, so entries are added
 * to all three or to none.
 */
#include "DATABASE/PROCEDURES/NearbyPoints.h"

#include <algorithm>
#include <cfloat>
#include <numeric>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/RunwayPDR.h"
#include "DATABASE/PROCEDURES/PointLookup.h"
#include "foundation/DoubleArray.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"

// Same order as kNearbyMasks, so one index picks both the name and the mask.
const char* const kNearbySourceNames[5] = {"Airports", "NDBs", "Intersect", "VOR/PLT", "Runways"};

void SPointList::Clear()
{
    built = false;
    names.clear();
    distances.clear();
    keys.clear();
}

void BuildNearbyList(const CDatabaseSet& set, const CVkrDatabaseKey& airportKey, std::uint32_t mask,
                     SPointList& list)
{
    list.Clear();
    // Set before the early return, so a list for a missing airport counts as built and empty.
    list.built = true;
    const CBaseDBRec* airport = airportKey.IsNull(0) ? nullptr : set.GetRecord(airportKey);
    if (!airport)
        return;
    CDoubleArray distances;
    distances.SetSize(kNearbySlots);
    CKeyList keys;
    CVkrDatabaseKey none;
    none.SetNull();
    for (int i = 0; i < kNearbySlots; ++i) {
        // Each slot starts with a null key at the greatest distance; a slot still null after the
        // search is dropped in the loop below.
        distances.GetData()[i] = DBL_MAX;
        keys.Add(none);
    }
    set.ListNearby(airport->GetLat(), airport->GetLon(), mask, distances, keys);
    const int n = std::min(distances.GetSize(), keys.GetSize());
    for (int i = 0; i < n; ++i) {
        const CVkrDatabaseKey& key = *keys.GetAt(i);
        const CBaseDBRec* rec = key.IsNull(0) ? nullptr : set.GetRecord(key);
        if (!rec)
            continue;
        list.names.push_back(rec->GetID());
        // Distances are in metres, 1852 to the nautical mile: 18520 becomes "  10.0  ".
        list.distances.push_back(FormatString("  %.1f  ", distances.GetData()[i] / 1852.0));
        list.keys.push_back(key);
    }
}

void BuildRunwayList(const CDatabaseSet& set, const std::string& airportIdent, SPointList& list)
{
    list.Clear();
    list.built = true;
    if (airportIdent.empty())
        return;
    CStringArray texts;
    CKeyList keys;
    set.ListMatchingKeys(airportIdent, 0x8004000, texts, keys);
    for (int k = 0; k < keys.GetSize(); ++k) {
        CVkrDatabaseKey key = *keys.GetAt(k);
        key.m_nFlag = 0;
        const auto* runways = dynamic_cast<const CRunwayPDR*>(set.GetRecord(key));
        // A record of another kind makes the cast null, and the loop then adds nothing.
        for (int i = 0; runways && i < runways->GetRunwayCount(); ++i) {
            std::string name = runways->GetProcID(i);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            key.m_nPart[2] = i;
            list.names.push_back(name);
            // Runways have no distance, but an empty text keeps the vectors parallel.
            list.distances.emplace_back();
            list.keys.push_back(key);
        }
    }
}

void SortKeysByDistance(const IPointLookup& points, const CVkrDatabaseKey& reference, CKeyList& keys,
                        CStringArray& texts)
{
    double lat0, lon0;
    const int n = keys.GetSize();
    if (n < 2 || !points.GetPosition(reference, lat0, lon0))
        return;
    // Points without a position keep DBL_MAX and so sort last.
    std::vector<double> distance(static_cast<std::size_t>(n), DBL_MAX);
    for (int i = 0; i < n; ++i) {
        double lat, lon, course;
        if (points.GetPosition(*keys.GetAt(i), lat, lon))
            GetCourseDistance(lat0, lon0, lat, lon, course, distance[static_cast<std::size_t>(i)]);
    }
    // Indexes are sorted instead of the keys so that one order serves both lists. Distances 5, 2,
    // 5 give the order 1, 0, 2.
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
    CKeyList sortedKeys;
    CStringArray sortedTexts;
    for (std::size_t i : order) {
        sortedKeys.Add(*keys.GetAt(static_cast<int>(i)));
        if (i < texts.size())
            sortedTexts.push_back(texts[i]);
    }
    keys = sortedKeys;
    // With more texts than keys the surplus would be lost, so the texts are then left as they
    // were.
    if (sortedTexts.size() == texts.size())
        texts = sortedTexts;
}
