/*
 * Finds procedures and their segments by refining one key in place: navigation type, then airport,
 * then procedure name, then segment. Each stage starts from the key the one before left, so the
 * order is fixed, and a stage that finds nothing ends in a null key. Finished keys are then turned
 * into records, leg counts or display rows, where a key that names nothing gives null, 0 or false.
 */
#include "DATABASE/ROUTES/RouteProcedureLookup.h"

#include <variant>

#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralSegment.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "foundation/DbLatLon.h"
#include "foundation/ErrLog.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\RTEPROC";

// A stale or foreign key may name nothing: no record rather than an exception.
CBaseDBRec* RecordOf(CDatabaseSet* set, const CVkrDatabaseKey& key)
{
    if (!set || key.IsNull(0))
        return nullptr;
    try {
        return set->GetRecord(key);
    } catch (const CInvalidArgException&) {
        return nullptr;
    }
}

// Advances key by one level in place. A rejected request nulls the key, so callers need only test
// for null parts; exceptions of other types still pass through.
void Step(CDatabaseSet* set, const ProcKeyWhat& what, CVkrDatabaseKey& key)
{
    try {
        set->GetProceduralKey(what, key);
    } catch (const CInvalidArgException&) {
        key.SetNull();
    }
}
}  // namespace

CVkrDatabaseKey ProcedureLevel(const CVkrDatabaseKey& key)
{
    CVkrDatabaseKey k = key;
    k.m_nPart[3] = -1;
    k.m_nPart[4] = -1;
    return k;
}

CVkrDatabaseKey BuildProcedureKey(CDatabaseSet* set, std::uint16_t navType, const CVkrDatabaseKey& entryKey,
                                  const std::string& name, ProcLookup* why)
{
    CVkrDatabaseKey key = NullRouteKey();
    const auto fail = [&](ProcLookup reason) {
        if (why)
            *why = reason;
        return NullRouteKey();
    };
    if (!set)
        return fail(ProcLookup::noDatabase);
    // The kind must be set before the first step, since that step already receives the key.
    if ((navType & kNavAreaMask) == kPilotArea)
        key.m_nKind = CVkrDatabaseKey::kindPilot;
    Step(set, navType, key);
    if (key.IsNull(0))
        return fail(ProcLookup::noDatabase);
    Step(set, entryKey, key);
    // Part 0 is null when the step was rejected, part 1 when it reached no airport, so both are
    // tested.
    if (key.IsNull(0) || key.IsNull(1))
        return fail(ProcLookup::noAirportRecord);
    MDN_ASSERT(kSrc, !name.empty());
    if (name.empty())
        return fail(ProcLookup::noProcedure);
    Step(set, name, key);
    if (key.IsNull(0) || key.IsNull(2))
        return fail(ProcLookup::noProcedure);
    if (why)
        *why = ProcLookup::found;
    return key;
}

CVkrDatabaseKey FindSegment(CDatabaseSet* set, const CVkrDatabaseKey& procKey, const std::string& name,
                            char routeType)
{
    if (!set || procKey.IsNull(0) || procKey.IsNull(2))
        return NullRouteKey();
    // Clearing parts 3 and 4 lets a caller pass a segment's key and search again within the same
    // procedure.
    CVkrDatabaseKey key = ProcedureLevel(procKey);
    // The character is appended even when it is zero: a four-letter name with kSegRunway gives a
    // five-character string ending in a NUL, which a C string conversion would lose.
    Step(set, name + routeType, key);
    return key.IsNull(0) || key.IsNull(3) ? NullRouteKey() : key;
}

CVkrDatabaseKey FindCommonSegment(CDatabaseSet* set, const CVkrDatabaseKey& procKey)
{
    if (!set || procKey.IsNull(0) || procKey.IsNull(2))
        return NullRouteKey();
    CVkrDatabaseKey key = ProcedureLevel(procKey);
    Step(set, std::monostate{}, key);
    return key.IsNull(0) || key.IsNull(3) ? NullRouteKey() : key;
}

CProceduralSegment* SegmentOf(CDatabaseSet* set, const CVkrDatabaseKey& segKey)
{
    if (segKey.IsNull(3))
        return nullptr;
    return dynamic_cast<CProceduralSegment*>(RecordOf(set, segKey));
}

CPDRProcedure* ProcedureOf(CDatabaseSet* set, const CVkrDatabaseKey& procKey)
{
    if (procKey.IsNull(2))
        return nullptr;
    return dynamic_cast<CPDRProcedure*>(RecordOf(set, ProcedureLevel(procKey)));
}

int SegmentLegCount(CDatabaseSet* set, const CVkrDatabaseKey& segKey)
{
    const CProceduralSegment* seg = SegmentOf(set, segKey);
    return seg ? seg->GetLegCount() : 0;
}

bool AddSegmentRows(CDatabaseSet* set, const CVkrDatabaseKey& segKey, CRouteElListRec& row)
{
    CProceduralSegment* seg = SegmentOf(set, segKey);
    if (!seg)
        return false;
    seg->GetRouteDisplayRec(set, row, segKey);
    return true;
}

CVkrDatabaseKey FindReferencedProcedure(CDatabaseSet* set, std::uint16_t navType,
                                        const CRouteRefDBRec& reference, const std::string& name)
{
    const int refType = reference.GetElementType();
    MDN_ASSERT(kSrc, refType == kElemOrigin || refType == kElemDest);
    CDbLatLon lat, lon;
    reference.GetDbLat(lat);
    reference.GetDbLon(lon);
    // The airport is looked up afresh by identifier, position and navigation type, so no key from
    // an earlier database is relied on.
    const CVkrDatabaseKey airport =
        set->FindKey(reference.GetID(), lat, lon, 0xFFFFFFFFu, reference.GetNavType());
    if (airport.IsNull(0))
        return airport;
    return BuildProcedureKey(set, navType, airport, name);
}
