// The pilot document as the point pages see it: pilot waypoints, airports
// and alignment points.
#include "ui/docs/PilotDBDoc.h"

namespace {
// Gives the record type the pilot set files a point kind under. The waypoint case leaves the
// switch for the last return, so the function returns a type on every path.
std::uint16_t TypeOf(EPointKind kind)
{
    switch (kind) {
        case EPointKind::airport:
            return CPilotDBSet::typeAirport;
        case EPointKind::alignment:
            return CPilotDBSet::typeAlignment;
        case EPointKind::waypoint:
            break;
    }
    return CPilotDBSet::typeWaypoint;
}
}  // namespace

void CPilotDBDoc::GetPointIDList(EPointKind kind, CStringArray* ids) const
{
    // This switch has no fallback: a kind outside the three cases leaves ids untouched, where the
    // other dispatchers would treat it as a waypoint.
    switch (kind) {
        case EPointKind::waypoint:
            GetWaypointIDList(ids);
            break;
        case EPointKind::airport:
            GetAirportIDList(ids);
            break;
        case EPointKind::alignment:
            GetAlignmentIDList(ids);
            break;
    }
}

int CPilotDBDoc::GetPoint(EPointKind kind, int index, CBaseDBRec** rec) const
{
    switch (kind) {
        case EPointKind::airport:
            return GetAirport(index, rec);
        case EPointKind::alignment:
            return GetAlignment(index, rec);
        case EPointKind::waypoint:
            break;
    }
    return GetWaypoint(index, rec);
}

// The result is the index handed back by the kind's own add method, passed on unchanged so that
// callers can test it.
int CPilotDBDoc::AddPoint(EPointKind kind, const CBaseDBRec& rec)
{
    switch (kind) {
        case EPointKind::airport:
            return AddAirport(rec);
        case EPointKind::alignment:
            return AddAlignment(rec);
        case EPointKind::waypoint:
            break;
    }
    return AddWaypoint(rec);
}

// Adds a point without calling UpdateAllViews here. Waypoints have a quiet method of their own;
// airports and alignment points go straight into the set, and the document is marked changed. A
// caller adding several points can refresh the views once at the end with PointDataChanged.
int CPilotDBDoc::AddPointQuiet(EPointKind kind, const CBaseDBRec& rec)
{
    if (kind == EPointKind::waypoint)
        return AddWaypointQuiet(rec);
    const int index = m_set.AddRecord(TypeOf(kind), rec);
    MarkChanged();
    return index;
}

bool CPilotDBDoc::DeletePoint(EPointKind kind, int index)
{
    switch (kind) {
        case EPointKind::airport:
            return DeleteAirport(index);
        case EPointKind::alignment:
            return DeleteAlignment(index);
        case EPointKind::waypoint:
            break;
    }
    return DeleteWaypoint(index);
}

void CPilotDBDoc::NewPointRecord(EPointKind kind, std::unique_ptr<CBaseDBRec>& rec)
{
    switch (kind) {
        case EPointKind::airport:
            NewAirportRecord(rec);
            return;
        case EPointKind::alignment:
            NewAlignmentRecord(rec);
            return;
        case EPointKind::waypoint:
            break;
    }
    NewWaypointRecord(rec);
}

int CPilotDBDoc::GetMaxPoints(EPointKind kind) const
{
    switch (kind) {
        case EPointKind::airport:
            return GetMaxAirports();
        case EPointKind::alignment:
            return GetMaxAlignments();
        case EPointKind::waypoint:
            break;
    }
    return GetMaxWaypoints();
}

bool CPilotDBDoc::IsPointInUse(EPointKind kind, int, const CBaseDBRec& rec, CStringArray* users) const
{
    // Alignment points too are held by procedure references, and airports
    // by their pilot runways: the set's in-use test covers both.
    CStringArray none;
    // The test goes by type and identifier, so the index parameter stays unnamed. The set wants a
    // list by reference; when the caller passes no list, the names of the users land in the local
    // one and are dropped.
    return m_set.IsPointInUse(TypeOf(kind), rec.GetID(), users ? *users : none);
}

// Points the references that name ident at the record now at index. Routes, approaches, SIDs and
// STARs are covered for each kind; airports need a fifth call because runway entries refer to them
// too. A new kind of reference to points needs its call in each case here.
void CPilotDBDoc::RelinkPoint(EPointKind kind, const std::string& ident, int index)
{
    // A negative index is no record, so the references keep what they have.
    if (index < 0)
        return;
    switch (kind) {
        case EPointKind::waypoint:
            m_set.RelinkRoutesToWaypoint(ident, index);
            m_set.RelinkApproachRefsToWaypoint(ident, index);
            m_set.RelinkSidRefsToWaypoint(ident, index);
            m_set.RelinkStarRefsToWaypoint(ident, index);
            break;
        case EPointKind::alignment:
            m_set.RelinkRoutesToAlignment(ident, index);
            m_set.RelinkApproachRefsToAlignment(ident, index);
            m_set.RelinkSidRefsToAlignment(ident, index);
            m_set.RelinkStarRefsToAlignment(ident, index);
            break;
        case EPointKind::airport:
            m_set.RelinkRoutesToAirport(ident, index);
            m_set.RelinkRunwayRefsToAirport(ident, index);
            m_set.RelinkApproachRefsToAirport(ident, index);
            m_set.RelinkSidRefsToAirport(ident, index);
            m_set.RelinkStarRefsToAirport(ident, index);
            break;
    }
}

CUserDBSet* CPilotDBDoc::GetPointSet() const
{
    // The set comes back modifiable although the method is const. Edits made through it do not
    // mark the document, so PointDataChanged has to follow them.
    return const_cast<CPilotDBSet*>(&m_set);
}

void CPilotDBDoc::PointDataChanged()
{
    MarkChanged();
    UpdateAllViews();
}
