#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"

class CDatabaseSet;
class IPointLookup;

// A list of points offered for a choice: identifiers, distance texts and
// keys; built at most once per dialog.
struct SPointList {
    bool built = false;
    std::vector<std::string> names;
    std::vector<std::string> distances;
    std::vector<CVkrDatabaseKey> keys;
    void Clear();
};

constexpr int kNearbySlots = 99;
// Masks of the five sources around an airport.
constexpr std::uint32_t kNearbyMasks[5] = {0x4800002, 4, 24, 0x2400001, 0x8004000};
extern const char* const kNearbySourceNames[5];  // "Airports", "NDBs", "Intersect", "VOR/PLT", "Runways"

// The nearest 99 points of the mask's kinds around the airport, each with
// "  %.1f  " of its distance in nautical miles. Nothing without the airport.
void BuildNearbyList(const CDatabaseSet& set, const CVkrDatabaseKey& airportKey, std::uint32_t mask,
                     SPointList& list);
// The runways of the airport (navigation and pilot runway lists): each name
// without trailing blanks and a key naming the list record and the runway's index.
void BuildRunwayList(const CDatabaseSet& set, const std::string& airportIdent, SPointList& list);
// Sorts keys and texts together by distance from the reference record,
// nearest first; equal distances keep their order. Keys without a position go last.
void SortKeysByDistance(const IPointLookup& points, const CVkrDatabaseKey& reference, CKeyList& keys,
                        CStringArray& texts);
