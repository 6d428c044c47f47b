/*
 * Serves the procedure pages and editors from a pilot document. A new point takes one path: a
 * modal dialog prefilled with the identifier, a fresh record from the document, the dialog's
 * fields copied in, the add, and the resulting index turned into a key by Stored. Procedure edits
 * are forwarded to the document, and database lookups are narrowed to the pilot classes. The
 * document is held by plain pointer and must outlive this object.
 */
#include "ui/docs/PilotDocProcedures.h"

#include <memory>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "platform/core/MessageBox.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDocRunways.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/PointDocument.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"
#include "ui/points/RunwayDocument.h"
#include "ui/procedures/ProcDialog.h"

namespace {
// Stored builds keys from these numbers, so they have to match the types under which the pilot set
// files the two kinds of record.
enum : std::uint16_t { kWaypointType = 241, kAirportType = 226 };
}  // namespace

// The base class gets the set by dereferencing doc, so doc must not be null; CPilotDbView tests
// for that before it creates one.
CPilotDocProcedures::CPilotDocProcedures(CPilotDBDoc* doc) : CPilotSetEditDoc(&doc->GetSet()), m_pDoc(doc) {}

CBaseDBRec* CPilotDocProcedures::GetRecord(const CVkrDatabaseKey& key) const
{
    return key.IsNull(0) ? nullptr : m_pDoc->GetRecord(key);
}

bool CPilotDocProcedures::Stored(int index, std::uint16_t type, const std::string& failure,
                                 CVkrDatabaseKey& key) const
{
    // A negative index means the add failed. The prepared text is shown and key is left untouched.
    if (index < 0) {
        MdnMessageBox(failure, MB_OK);
        return false;
    }
    key = m_pDoc->GetSet().MakeKey(type, index, -1);
    return true;
}

bool CPilotDocProcedures::CreateWaypoint(std::string& id, CVkrDatabaseKey& key)
{
    CPWaypointDlg dlg(CDBDoc::MainWindow());
    dlg.m_pSet = &m_pDoc->GetSet();
    // Only the identifier is prefilled; the position starts at zero for the user to enter.
    dlg.SetIdentAndPosition(id, CDbLatLon(0.0), CDbLatLon(0.0));
    if (RunModal(dlg) != IDOK)
        return false;
    std::unique_ptr<CBaseDBRec> rec;
    m_pDoc->NewWaypointRecord(rec);
    // The cast also yields null for an empty rec, so one test covers a missing record and one of
    // another class.
    auto* waypoint = dynamic_cast<CWaypointRec*>(rec.get());
    if (!waypoint)
        return false;
    SetPointFromDialog(*waypoint, dlg);
    const int index = m_pDoc->AddWaypoint(*waypoint);
    if (!Stored(index, kWaypointType, PointStoreText("Pilot", EPointKind::waypoint, index), key))
        return false;
    // The identifier is read back from the record because the user may have changed it in the
    // dialog. The caller's id changes only after a successful store.
    id = waypoint->GetID();
    return true;
}

bool CPilotDocProcedures::CreateAirport(std::string& id, CVkrDatabaseKey& key)
{
    CPAirportDlg dlg(CDBDoc::MainWindow());
    dlg.m_pSet = &m_pDoc->GetSet();
    dlg.SetAirportData(id, CDbLatLon(0.0), CDbLatLon(0.0), 0, 0.0f);
    if (RunModal(dlg) != IDOK)
        return false;
    std::unique_ptr<CBaseDBRec> rec;
    m_pDoc->NewAirportRecord(rec);
    auto* airport = dynamic_cast<CAirportRec*>(rec.get());
    if (!airport)
        return false;
    SetAirportFromDialog(*airport, dlg);
    const int index = m_pDoc->AddAirport(*airport);
    if (!Stored(index, kAirportType, PointStoreText("Pilot", EPointKind::airport, index), key))
        return false;
    // As for waypoints, id takes the stored identifier, which can differ from the one the dialog
    // was opened with.
    id = airport->GetID();
    return true;
}

bool CPilotDocProcedures::CreateRunway(const CVkrDatabaseKey& airportKey, std::string& designator)
{
    if (!m_pDoc->GetRunwayDB())
        return false;
    // The runway access lives on the stack, which is long enough because the dialog is run to its
    // end within this call.
    CPilotDocRunways runways(*m_pDoc);
    return RunPilotRunwayDialog(runways, airportKey, designator, CDBDoc::MainWindow());
}

bool CPilotDocProcedures::PlainNameSearch(std::uint32_t kindMask, CVkrDatabaseKey& key)
{
    CPlainNameSearchDlg dlg(CDBDoc::MainWindow());
    dlg.m_nKindMask = static_cast<int>(kindMask);
    if (RunModal(dlg) != IDOK)
        return false;
    key = dlg.GetSelectedKey();
    // Closing with OK but no selection leaves a null key, which counts as not found. By then the
    // caller's key has already been overwritten.
    return !key.IsNull(0);
}

CPilotApproachDB* CPilotDocProcedures::ApproachDB() const
{
    // Null comes back both when the document has no approach database and when it has one of
    // another class; the SID and STAR accessors behave alike.
    return dynamic_cast<CPilotApproachDB*>(m_pDoc->GetApproachDB());
}

CPilotSidDB* CPilotDocProcedures::SidDB() const
{
    return dynamic_cast<CPilotSidDB*>(m_pDoc->GetSidDB());
}

CPilotStarDB* CPilotDocProcedures::StarDB() const
{
    return dynamic_cast<CPilotStarDB*>(m_pDoc->GetStarDB());
}

std::string CPilotDocProcedures::RecordIdent(const CVkrDatabaseKey& key) const
{
    const CBaseDBRec* rec = GetRecord(key);
    return rec ? rec->GetID() : std::string();
}

void CPilotDocProcedures::AddApproach(CPilotApproachData& data)
{
    m_pDoc->AddApproach(data);
}

void CPilotDocProcedures::ReplaceApproach(CPilotApproachData& data)
{
    m_pDoc->ReplaceApproach(data);
}

void CPilotDocProcedures::DeleteApproachAt(int record, int approach)
{
    m_pDoc->DeleteApproachAt(record, approach);
}

void CPilotDocProcedures::AddSid(CPilotSidStarData& data)
{
    m_pDoc->AddSid(data);
}

void CPilotDocProcedures::ReplaceSid(CPilotSidStarData& data)
{
    m_pDoc->ReplaceSid(data);
}

void CPilotDocProcedures::DeleteSidAt(int record, int sid)
{
    m_pDoc->DeleteSidAt(record, sid);
}

void CPilotDocProcedures::AddStar(CPilotSidStarData& data)
{
    m_pDoc->AddStar(data);
}

void CPilotDocProcedures::ReplaceStar(CPilotSidStarData& data)
{
    m_pDoc->ReplaceStar(data);
}

void CPilotDocProcedures::DeleteStarAt(int record, int star)
{
    m_pDoc->DeleteStarAt(record, star);
}
