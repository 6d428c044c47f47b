#include "ui/docs/PilotDocProcedures.h"

#include <memory>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "platform/core/MessageBox.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/points/PlainNameSearchDlg.h"
#include "ui/points/PointForms.h"
#include "ui/procedures/ProcDialog.h"

namespace {
enum : std::uint16_t { kWaypointType = 241, kAirportType = 226 };

// The references of a point dialog's result as the record's setters take them.
struct SRefs {
    std::string ident1, ident2;
    CDbLatLon lat1, lon1, lat2, lon2;
    double var1 = 0.0, var2 = 0.0;
    std::uint16_t type1 = 0, type2 = 0;

    void ApplyTo(CUserPointRec& rec) const
    {
        const auto t1 = static_cast<std::uint8_t>(type1), t2 = static_cast<std::uint8_t>(type2);
        if (!ident2.empty()) {
            rec.SetReferences(ident1, lat1, lon1, ident2, lat2, lon2, var1, var2, t1, t2);
        } else if (!ident1.empty()) {
            rec.ClearRefLinks();
            rec.SetReference(ident1, lat1, lon1, var1, t1);
        } else {
            rec.ClearRefLinks();
        }
    }
};
}  // namespace

CPilotDocProcedures::CPilotDocProcedures(CPilotDBDoc* doc) : CPilotSetEditDoc(&doc->GetSet()), m_pDoc(doc) {}

CBaseDBRec* CPilotDocProcedures::GetRecord(const CVkrDatabaseKey& key) const
{
    return key.IsNull(0) ? nullptr : m_pDoc->GetRecord(key);
}

bool CPilotDocProcedures::Stored(int index, std::uint16_t type, const char* fullText, const char* storeText,
                                 CVkrDatabaseKey& key) const
{
    if (index >= 0) {
        key = m_pDoc->GetSet().MakeKey(type, index, -1);
        return true;
    }
    MdnMessageBox(index == -3   ? fullText
                  : index == -2 ? "The ID you have chosen has already been used"
                                : storeText,
                  MB_OK);
    return false;
}

bool CPilotDocProcedures::CreateWaypoint(std::string& id, CVkrDatabaseKey& key)
{
    CPWaypointDlg dlg(CDBDoc::MainWindow());
    dlg.m_pSet = &m_pDoc->GetSet();
    dlg.SetIdentAndPosition(id, CDbLatLon(0.0), CDbLatLon(0.0));
    if (RunModal(dlg) != IDOK)
        return false;
    std::unique_ptr<CBaseDBRec> rec;
    m_pDoc->NewWaypointRecord(rec);
    auto* waypoint = dynamic_cast<CWaypointRec*>(rec.get());
    if (!waypoint)
        return false;
    std::string ident;
    CDbLatLon lat, lon;
    SRefs refs;
    dlg.GetResult(ident, lat, lon, refs.ident1, refs.lat1, refs.lon1, refs.ident2, refs.lat2, refs.lon2,
                  refs.var1, refs.var2, refs.type1, refs.type2);
    refs.ApplyTo(*waypoint);
    waypoint->SetIdent(ident);
    waypoint->SetPosition(lat, lon);
    const int index = m_pDoc->AddWaypoint(*waypoint);
    if (!Stored(index, kWaypointType, "The Waypoint Database is Full",
                "MDN was unable to store to the Pilot Waypoint Database", key))
        return false;
    id = ident;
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
    std::string ident;
    CDbLatLon lat, lon;
    int elevation = 0;
    float magVar = 0.0f;
    SRefs refs;
    dlg.GetResult(ident, lat, lon, elevation, magVar, refs.ident1, refs.lat1, refs.lon1, refs.ident2,
                  refs.lat2, refs.lon2, refs.var1, refs.var2, refs.type1, refs.type2);
    refs.ApplyTo(*airport);
    airport->SetIdent(ident);
    airport->SetPosition(lat, lon);
    airport->SetElevation(elevation);
    airport->SetMagVar(magVar);
    const int index = m_pDoc->AddAirport(*airport);
    if (!Stored(index, kAirportType, "The Airport Database is Full",
                "MDN was unable to store to the Pilot Airport Database", key))
        return false;
    id = ident;
    return true;
}

bool CPilotDocProcedures::PlainNameSearch(std::uint32_t kindMask, CVkrDatabaseKey& key)
{
    CPlainNameSearchDlg dlg(CDBDoc::MainWindow());
    dlg.m_nKindMask = static_cast<int>(kindMask);
    if (RunModal(dlg) != IDOK)
        return false;
    key = dlg.GetSelectedKey();
    return !key.IsNull(0);
}

CPilotApproachDB* CPilotDocProcedures::ApproachDB() const
{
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
