/*
 * Adapts the shared route editor to the pilot database by overriding its hooks. The base class
 * drives the editing; these methods supply the pilot set's element limit, the kinds of user point
 * to search, and the record and dialog for a new waypoint.
 */
#include "ui/routes/PilotRouteDlg.h"

#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "ui/points/PointForms.h"

CPilotRouteDlg::CPilotRouteDlg(QWidget* parent) : CRouteDlg(parent) {}

CPilotRouteDlg::~CPilotRouteDlg() = default;

bool CPilotRouteDlg::OnInitDialog()
{
    // The limit is set before the base class initialises the dialog. With a set of another class
    // it keeps its previous value.
    if (const auto* pilot = dynamic_cast<const CPilotDBSet*>(m_pSet))
        m_nElementLimit = pilot->GetFreeRouteElements();
    Recount();
    return CRouteDlg::OnInitDialog();
}

void CPilotRouteDlg::OnInsertBtn()
{
    InsertTypedIdent();
}

void CPilotRouteDlg::OnListBtn()
{
    RunPickList();
}

// Returns the message to show, or 0 when the list may open. Counts are refreshed first because
// they decide the outcome: with a limit of 20, 19 elements pass and 20 are refused. A leg list of
// one entry or fewer offers no reference to search around.
unsigned CPilotRouteDlg::CheckListInsertion()
{
    Recount();
    if (m_nElementLimit != 0 && m_nElementCount >= m_nElementLimit)
        return IDS_RTE_DB_FULL;
    if (m_nPointCount > CCompRouteDBRec::kMaxPoints - 1)
        return IDS_RTE_MAX_LEGS;
    if (m_legList.GetSize() <= 1)
        return IDS_RTE_NEED_REFERENCE;
    return 0;
}

std::uint32_t CPilotRouteDlg::UserPointBits(std::uint32_t) const
{
    return CCompRouteDBRec::kMaskPilotWaypoints | CCompRouteDBRec::kMaskPilotAirports;
}

bool CPilotRouteDlg::MayOfferWaypoint(std::uint32_t mask) const
{
    return (mask & CCompRouteDBRec::kMaskPilotWaypoints) != 0;
}

std::unique_ptr<CBaseDBRec> CPilotRouteDlg::NewWaypointRecord() const
{
    auto* pilot = dynamic_cast<CPilotDBSet*>(m_pSet);
    return pilot ? pilot->NewWaypointRecord() : nullptr;
}

std::uint16_t CPilotRouteDlg::WaypointType() const
{
    return CPilotDBSet::typeWaypoint;
}

std::string CPilotRouteDlg::StoreFailedText() const
{
    return "MDN was unable to store to the Pilot Waypoint Database";
}

std::unique_ptr<CWaypointDlg> CPilotRouteDlg::NewWaypointDialog()
{
    auto dlg = std::make_unique<CPWaypointDlg>(this);
    dlg->m_pSet = dynamic_cast<CUserDBSet*>(m_pSet);
    return dlg;
}

void CPilotRouteDlg::ApplyWaypointDialog(const CWaypointDlg& dlg, CUserPointRec& rec) const
{
    std::string ident, ref1, ref2;
    CDbLatLon lat, lon, lat1, lon1, lat2, lon2;
    double var1 = 0, var2 = 0;
    std::uint16_t type1 = 0, type2 = 0;
    dlg.GetResult(ident, lat, lon, ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, type1, type2);
    // The second reference is tested first, since it implies a two-reference point. With only the
    // first, the old links are cleared before the single one is set; with neither, the record
    // keeps what it has.
    if (!ref2.empty()) {
        rec.SetReferences(ref1, lat1, lon1, ref2, lat2, lon2, var1, var2, static_cast<std::uint8_t>(type1),
                          static_cast<std::uint8_t>(type2));
    } else if (!ref1.empty()) {
        rec.ClearRefLinks();
        rec.SetReference(ref1, lat1, lon1, var1, static_cast<std::uint8_t>(type1));
    }
}
