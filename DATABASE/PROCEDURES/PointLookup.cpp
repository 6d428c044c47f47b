/*
 * Answers questions about the point a key names by fetching its record from a database set, with
 * one helper that turns a missing set or a null key into "no record".
 */
#include "DATABASE/PROCEDURES/PointLookup.h"

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"

namespace {
CBaseDBRec* Record(const CDatabaseSet* set, const CVkrDatabaseKey& key)
{
    if (!set || key.IsNull(0))
        return nullptr;
    return set->GetRecord(key);
}
}  // namespace

bool CSetPointLookup::GetPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const
{
    const CBaseDBRec* rec = Record(m_pSet, key);
    // On failure lat and lon keep the caller's values.
    if (!rec)
        return false;
    lat = rec->GetLat().GetRadians();
    lon = rec->GetLon().GetRadians();
    return true;
}

bool CSetPointLookup::GetMagVar(const CVkrDatabaseKey& key, double& variation) const
{
    const CBaseDBRec* rec = Record(m_pSet, key);
    return rec && rec->GetMagVar(variation);
}

bool CSetPointLookup::GetElevation(const CVkrDatabaseKey& key, std::int32_t& feet) const
{
    // Cleared before the lookup, so that feet reads 0 when no record is found.
    feet = 0;
    const CBaseDBRec* rec = Record(m_pSet, key);
    if (!rec)
        return false;
    rec->GetElevation(feet);
    return true;
}

std::string CSetPointLookup::GetIdent(const CVkrDatabaseKey& key) const
{
    const CBaseDBRec* rec = Record(m_pSet, key);
    // An empty result can also come from a record whose own ID is empty.
    return rec ? rec->GetID() : std::string();
}
