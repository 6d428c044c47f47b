/*
 * Supplies the pilot airport versions of the point page hooks. MakeDialog fills a dialog from a
 * record and ReadDialog writes it back, both through the shared point form helpers, and the count
 * line takes its limit from the document.
 */
#include "ui/points/PilotAirportViewPage.h"

#include "DATABASE/COMMON/AirportRec.h"
#include "foundation/GenStr.h"
#include "ui/points/PointForms.h"
#include "ui/points/PointResult.h"

CPilotAirportViewPage::CPilotAirportViewPage() : CPointViewPage(EPointKind::airport)
{
    m_bPrintSupport = true;
}

CPilotAirportViewPage::~CPilotAirportViewPage() = default;

std::string CPilotAirportViewPage::CountLine(int count) const
{
    const IPointDocument* doc = PointDocument();
    // Without a document the limit reads 0, as in "3 Airports (0 Max):".
    return FormatString("%d Airports (%d Max):", count, doc ? doc->GetMaxPoints(Kind()) : 0);
}

std::unique_ptr<CWaypointDlg> CPilotAirportViewPage::MakeDialog(const CBaseDBRec* rec)
{
    auto dlg = std::make_unique<CPAirportDlg>(this);
    // The cast yields null for a new airport as well as for a record of another type.
    FillAirportDialog(*dlg, dynamic_cast<const CAirportRec*>(rec));
    const IPointDocument* doc = PointDocument();
    dlg->m_pSet = doc ? doc->GetPointSet() : nullptr;
    return dlg;
}

void CPilotAirportViewPage::ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec)
{
    auto* airport = dynamic_cast<CAirportRec*>(&rec);
    const auto* airportDlg = dynamic_cast<const CAirportDlg*>(&dlg);
    if (airport && airportDlg)
        SetAirportFromDialog(*airport, *airportDlg);
}
