/*
 * Supplies the pilot waypoint versions of the point page hooks. A dialog is filled from the record
 * and read back through the shared point form helpers, with the document providing the point set
 * and the limit in the count line.
 */
#include "ui/points/PilotWaypointViewPage.h"

#include "DATABASE/COMMON/UserPointRec.h"
#include "foundation/GenStr.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"

CPilotWaypointViewPage::CPilotWaypointViewPage() : CPointViewPage(EPointKind::waypoint)
{
    m_bPrintSupport = true;
}

CPilotWaypointViewPage::~CPilotWaypointViewPage() = default;

std::string CPilotWaypointViewPage::CountLine(int count) const
{
    const IPointDocument* doc = PointDocument();
    return FormatString("%d Waypoints (%d Max):", count, doc ? doc->GetMaxPoints(Kind()) : 0);
}

std::unique_ptr<CWaypointDlg> CPilotWaypointViewPage::MakeDialog(const CBaseDBRec* rec)
{
    auto dlg = std::make_unique<CPWaypointDlg>(this);
    // Null, for a new waypoint, passes through the cast as null.
    FillPointDialog(*dlg, dynamic_cast<const CUserPointRec*>(rec));
    const IPointDocument* doc = PointDocument();
    dlg->m_pSet = doc ? doc->GetPointSet() : nullptr;
    return dlg;
}

void CPilotWaypointViewPage::ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec)
{
    // A record of another type is not changed.
    if (auto* point = dynamic_cast<CUserPointRec*>(&rec))
        SetPointFromDialog(*point, dlg);
}
