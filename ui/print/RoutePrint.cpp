/*
 * Prints routes as a pilot log, an FAA form or an ICAO form, joining the print job with its
 * dialogs and the painter. Prepare has to come first: it gives the routes and the dialogs to m_job
 * and gets the number of pages back. OnPrint then lays out and paints one page a call, by the
 * job's report kind, and OnEndPrinting clears the job, so it belongs after the last page.
 */
#include "ui/print/RoutePrint.h"

#include <QPainter>

#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "ui/print/FlightPlanDlg.h"
#include "ui/print/IcaoPlanDlg.h"
#include "ui/print/PrintChoiceDlg.h"
#include "ui/print/PrintRender.h"

// The print dialogs, run modally.
class CRoutePrint::CDialogUi : public IRoutePrintUi {
public:
    explicit CDialogUi(QWidget* parent) : m_pParent(parent) {}

    bool ChooseReport(int& kind) override
    {
        CPrintChoiceDlg dlg(m_pParent);
        // The kind goes in as the preset and is written back only after OK; cancelling leaves the
        // caller's value as it was.
        dlg.m_nChoice = kind;
        if (dlg.DoModal() != IDOK)
            return false;
        kind = dlg.m_nChoice;
        return true;
    }

    bool RunPlanDialog(int kind, CFlightPlanInfo& plan, CPilotInfo& pilots, CPlaneInfo& planes) override
    {
        // ICAO has a dialog of its own; any other kind that gets here is completed in
        // CFlightPlanDlg.
        if (kind == CFlightPlanInfo::kIcaoPlan) {
            CIcaoPlanDlg dlg(plan, m_pParent);
            // Both stores are set before DoModal, so the dialog can load its working copies from
            // them. It keeps only their addresses.
            dlg.SetPilotInfo(&pilots);
            dlg.SetPlaneInfo(&planes);
            return dlg.DoModal() == IDOK;
        }
        CFlightPlanDlg dlg(plan, m_pParent);
        dlg.SetPilotInfo(&pilots);
        dlg.SetPlaneInfo(&planes);
        return dlg.DoModal() == IDOK;
    }

private:
    QWidget* m_pParent;
};

// m_pUi is a plain pointer to the object that m_pDialogs owns. Its initialiser reads m_pDialogs,
// which therefore has to be declared first in the class.
CRoutePrint::CRoutePrint(CUserCfg& cfg, QWidget* parent)
    : m_job(cfg), m_pDialogs(std::make_unique<CDialogUi>(parent)), m_pUi(m_pDialogs.get())
{
}

// Defined after CDialogUi, so that this type is complete where the members are destroyed.
CRoutePrint::~CRoutePrint() = default;

bool CRoutePrint::Prepare(CPrintInfo* info, std::vector<std::unique_ptr<CCompRouteDBRec>> routes)
{
    unsigned maxPage = 0;
    // The routes pass into the job's ownership here. When this fails, info keeps its old page
    // range.
    if (!m_job.Prepare(std::move(routes), *m_pUi, maxPage))
        return false;
    if (info) {
        // Pages count from 1, so the number of pages is also the last page: 3 pages give the range
        // 1 to 3. With 0 pages the result is false.
        info->nMinPage = 1;
        info->nMaxPage = maxPage;
    }
    return maxPage > 0;
}

void CRoutePrint::OnBeginPrinting(QPainter*, CPrintInfo*)
{
    // The print dialogs are modal: the main window needs no further guard.
}

void CRoutePrint::OnPrint(QPainter* dc, CPrintInfo* info)
{
    switch (m_job.GetReportKind()) {
        case CFlightPlanInfo::kPilotLog:
            PrintPilotLogPage(dc, info);
            break;
        case CFlightPlanInfo::kFaaPlan:
            PrintFaaForm(dc, info);
            break;
        case CFlightPlanInfo::kIcaoPlan:
            PrintIcaoForm(dc, info);
            break;
        default:
            break;
    }
}

void CRoutePrint::PrintPilotLogPage(QPainter* dc, CPrintInfo* info)
{
    PrintPage(dc, info, CFlightPlanInfo::kPilotLog);
}

void CRoutePrint::PrintFaaForm(QPainter* dc, CPrintInfo* info)
{
    PrintPage(dc, info, CFlightPlanInfo::kFaaPlan);
}

void CRoutePrint::PrintIcaoForm(QPainter* dc, CPrintInfo* info)
{
    PrintPage(dc, info, CFlightPlanInfo::kIcaoPlan);
}

void CRoutePrint::PrintPage(QPainter* dc, CPrintInfo* info, int kind)
{
    if (!dc || !info)
        return;
    // Measures come from the device being painted, so each page is laid out at the resolution of
    // that printer or preview.
    const CQtPrintMetrics metrics(dc->device());
    CPrintPage page;
    if (m_job.LayoutPage(info->nCurPage, kind, PageGeometryOf(*dc), metrics, page))
        PaintPrintPage(*dc, page);
}

void CRoutePrint::OnEndPrinting(QPainter*, CPrintInfo*)
{
    // The painter is not used, so the call may come with a null one, as it does at the end of a
    // preview.
    m_job.Clear();
}
