#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/IdentIndex.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "platform/core/StringArray.h"

class CBaseDatabase;
class IKeyAsks;
class CBaseDBRec;
class CDbLatLon;
class CDoubleArray;
class CLatOrLon;
class CPointGrid;

// The point searches that the point databases share. The records of the
// database are sorted by identifier in byte order; identifiers are compared
// without trailing blanks; distances are WGS-84 metres.

// The text of a search hit.
using PointTextFn = std::string (*)(const CBaseDatabase& db, const CBaseDBRec& rec);
// Database name, a blank and the identifier, padded with blanks to 20
// characters (a longer text stays whole).
std::string PaddedPointText(const CBaseDatabase& db, const CBaseDBRec& rec);
// The text of a hit of the identifier id.
using IdentTextFn = std::string (*)(const CBaseDatabase& db, const std::string& id);
// PaddedPointText for a record whose identifier is id.
std::string PaddedIdentText(const CBaseDatabase& db, const std::string& id);
// Database name, a blank and the identifier.
std::string PlainPointText(const CBaseDatabase& db, const CBaseDBRec& rec);
// PlainPointText for a record whose identifier is id.
std::string PlainIdentText(const CBaseDatabase& db, const std::string& id);

// Which records a nearest list considers (null: every record).
using PointFilterFn = bool (*)(const CBaseDBRec& rec);

// CBaseDatabase::IdentKey of a query text; converted once for the query
// text of a CIdentQuery in force on the thread.
bool QueryIdentKey(const std::string& id, std::uint32_t& key);

// While it lives, QueryIdentKey answers for this very text (the same
// object, which the search does not change) from the key converted here: a
// set that asks member after member converts its query once. Scopes nest.
class CIdentQuery {
public:
    explicit CIdentQuery(const std::string& id);
    ~CIdentQuery();
    CIdentQuery(const CIdentQuery&) = delete;
    CIdentQuery& operator=(const CIdentQuery&) = delete;

private:
    friend bool QueryIdentKey(const std::string& id, std::uint32_t& key);
    const std::string* m_pId;
    const CIdentQuery* m_pOuter;
    std::uint32_t m_nKey = 0;
    bool m_bKeyed;
};

// The identifier searches read identifiers and positions through
// CBaseDatabase (IdentKeyAt, GetRecordDbPosition), whatever form the
// records are held in: records kept as stored bytes are not made for them.
// The key (template part 0, record index, kind 3) of the record with that
// identifier and exactly that position; the null key when none.
CVkrDatabaseKey FindPointKey(const CBaseDatabase& db, const std::string& id, const CDbLatLon& lat,
                             const CDbLatLon& lon, const CVkrDatabaseKey& keyTemplate);
// Appends a text and a key (the template with part 1 = index) for every
// record with that identifier, in file order.
void ListPointsById(const CBaseDatabase& db, const std::string& id, const CVkrDatabaseKey& keyTemplate,
                    CStringArray& texts, CKeyList& keys, IdentTextFn text);
// For asks [begin, end), in ascending identifier key: what FindPointKey
// gives, where it finds the record, in one walk over the records' keys;
// nothing where the records are not held as stored bytes or their keys do
// not ascend.
void FindPointKeys(const CBaseDatabase& db, IKeyAsks& asks, std::size_t begin, std::size_t end,
                   const CVkrDatabaseKey& keyTemplate);
// For each identifier k of asks not found[k] yet: found[k] set when ListPointsById
// lists a record of it, in one walk over the records' keys. False, with
// nothing set, where the records are not held as stored bytes or their keys
// do not ascend: ListPointsById answers there.
bool FindPointIdents(const CBaseDatabase& db, const CIdentAsks& asks, std::vector<char>& found);
// Appends every record whose distance from the point is at most maxDistance.
void ListPointsWithinDistance(const CBaseDatabase& db, const CLatOrLon& lat, const CLatOrLon& lon,
                              const CVkrDatabaseKey& keyTemplate, double maxDistance, CStringArray& texts,
                              CKeyList& keys, PointTextFn text);
// Merges the records into a nearest list of fixed length: distances in
// ascending order and keys of the same length, given filled by the caller.
// A record at the same distance as an entry goes before it. With a grid
// (of this database) only the records that can reach the list are looked
// at; the result is the same.
void ListNearestPoints(const CBaseDatabase& db, const CLatOrLon& lat, const CLatOrLon& lon,
                       const CVkrDatabaseKey& keyTemplate, CDoubleArray& distances, CKeyList& keys,
                       PointFilterFn consider, CPointGrid* grid = nullptr);
