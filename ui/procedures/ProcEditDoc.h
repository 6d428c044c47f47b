#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/NearbyPoints.h"
#include "DATABASE/PROCEDURES/PointLookup.h"
#include "platform/core/StringArray.h"

class CBaseDBRec;
class CDatabaseSet;

// What the procedure editors ask of the pilot document: record lookups and
// searches through the pilot set (which reaches the navigation set), the
// identifier check, the creation of pilot points and the choice lists. The
// pilot document implements it; tests script it.
class IProcEditDoc {
public:
    virtual ~IProcEditDoc() = default;

    virtual const CDatabaseSet* GetSet() const = 0;
    virtual CBaseDBRec* GetRecord(const CVkrDatabaseKey& key) const;
    virtual void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                                  CKeyList& keys) const;
    // No navigation point and no pilot point has the identifier.
    virtual bool IsIdentifierFree(const std::string& id) const = 0;
    // Runs the pilot waypoint (airport) dialog prefilled with the identifier
    // and stores the point; true with the stored identifier and its key.
    virtual bool CreateWaypoint(std::string& id, CVkrDatabaseKey& key) = 0;
    virtual bool CreateAirport(std::string& id, CVkrDatabaseKey& key) = 0;
    // The pilot runway dialog for the airport: true with the stored designator.
    virtual bool CreateRunway(const CVkrDatabaseKey& airportKey, std::string& designator);
    // The description of each key's record (CBaseDBRec::GetInfo), empty
    // for a key without a record: the details of a choice among search hits.
    CStringArray Describe(const CKeyList& keys) const;
    // The choice among search hits ("Results %3d found"): the chosen index, -1 for Cancel.
    virtual int ChooseFromList(const std::string& caption, const CStringArray& texts,
                               const CStringArray& details) = 0;
    // The nearby-point choice over named sources (empty lists are offered empty):
    // true with the source and row chosen.
    virtual bool ChooseNearby(const std::string& title, const std::vector<const SPointList*>& sources,
                              const std::vector<std::string>& sourceNames, int& source, int& row) = 0;

    // Plain name search over the kinds of the mask (64 airports): true with the chosen key.
    virtual bool PlainNameSearch(std::uint32_t kindMask, CVkrDatabaseKey& key);

    // Positions, variations and identifiers of records through GetRecord.
    virtual const IPointLookup& Points() const;

private:
    mutable std::unique_ptr<IPointLookup> m_points;
};
