// The company document as the point pages see it: company waypoints and
// airports (no alignment points).
#include "DATABASE/COMMON/AirportRec.h"
#include "platform/core/AppState.h"
#include "ui/docs/CompanyDBDoc.h"

// For another kind the list is left untouched, not cleared, so the caller's earlier contents stay.
void CCompanyDBDoc::GetPointIDList(EPointKind kind, CStringArray* ids) const
{
    if (kind == EPointKind::waypoint)
        GetWaypointIDList(ids);
    else if (kind == EPointKind::airport)
        GetAirportIDList(ids);
}

// Another kind returns 0 without writing to rec, so a caller should set its pointer to null
// beforehand.
int CCompanyDBDoc::GetPoint(EPointKind kind, int index, CBaseDBRec** rec) const
{
    if (kind == EPointKind::waypoint)
        return GetWaypoint(index, rec);
    if (kind == EPointKind::airport)
        return GetAirport(index, rec);
    return 0;
}

int CCompanyDBDoc::AddPoint(EPointKind kind, const CBaseDBRec& rec)
{
    if (kind == EPointKind::waypoint)
        return AddWaypoint(rec);
    if (kind == EPointKind::airport)
        return AddAirport(rec);
    return -1;
}

int CCompanyDBDoc::AddPointQuiet(EPointKind kind, const CBaseDBRec& rec)
{
    if (kind == EPointKind::waypoint)
        return AddWaypointQuiet(rec);
    if (kind == EPointKind::airport) {
        // Airports go straight to the set here, so the document has to be marked as changed in
        // this branch itself.
        const int index = m_set.AddRecord(CCompanyDBSet::typeAirport, rec);
        MarkChanged();
        return index;
    }
    return -1;
}

bool CCompanyDBDoc::DeletePoint(EPointKind kind, int index)
{
    if (kind == EPointKind::waypoint)
        return DeleteWaypoint(index);
    if (kind == EPointKind::airport)
        return DeleteAirport(index);
    return false;
}

// Another kind leaves rec null, which the caller must allow for.
void CCompanyDBDoc::NewPointRecord(EPointKind kind, std::unique_ptr<CBaseDBRec>& rec)
{
    rec.reset();
    if (kind == EPointKind::waypoint) {
        NewWaypointRecord(rec);
    } else if (kind == EPointKind::airport) {
        // A reference to a CAirportRec pointer can't bind to a CBaseDBRec one, so a local of the
        // exact type receives the record and its ownership is then moved to the caller.
        std::unique_ptr<CAirportRec> airport;
        NewAirportRecord(airport);
        rec = std::move(airport);
    }
}

int CCompanyDBDoc::GetMaxPoints(EPointKind kind) const
{
    if (kind == EPointKind::waypoint)
        return GetMaxWaypoints();
    if (kind == EPointKind::airport)
        return GetMaxAirports();
    return 0;
}

bool CCompanyDBDoc::IsPointInUse(EPointKind kind, int index, const CBaseDBRec& rec, CStringArray* users) const
{
    if (kind == EPointKind::waypoint)
        return IsWaypointInRoutes(index, rec, users);
    if (kind == EPointKind::airport)
        return IsAirportInRoutes(index, rec, users);
    return false;
}

void CCompanyDBDoc::RelinkPoint(EPointKind kind, const std::string& ident, int index)
{
    // A negative index is what AddPoint returns for a kind it doesn't hold; routes must not be
    // linked to it.
    if (index < 0)
        return;
    if (kind == EPointKind::waypoint)
        RelinkRoutesToWaypoint(ident, index);
    else if (kind == EPointKind::airport)
        RelinkRoutesToAirport(ident, index);
}

CUserDBSet* CCompanyDBDoc::GetPointSet() const
{
    // The interface is const but hands out a set that can be changed. It remains a member of this
    // document, so the pointer must not be deleted or kept after the document closes.
    return const_cast<CCompanyDBSet*>(&m_set);
}

// Worked out anew on each call from the application's navigation set and this set, so edits need
// no cached figure to be updated.
double CCompanyDBDoc::GetFmsMemoryUsed() const
{
    auto& set = const_cast<CCompanyDBSet&>(m_set);
    return CCompanyDBSet::FmsMemoryUsedPercent(GetAppState().GetNavDatabaseSet(), &set, set.GetSystemType());
}

void CCompanyDBDoc::PointDataChanged()
{
    // Marked before the refresh, so that views redrawing themselves already find the document
    // changed.
    MarkChanged();
    UpdateAllViews();
}
