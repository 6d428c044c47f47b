#include "ui/routes/PilotRouteDlg.h"

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "DATABASE/SETS/PilotDBSet.h"

CPilotRouteDlg::CPilotRouteDlg(QWidget* parent) : CRouteDlg(parent) {}

CPilotRouteDlg::~CPilotRouteDlg() = default;

bool CPilotRouteDlg::OnInitDialog()
{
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
