#include "ui/docs/UpdateReport.h"

#include "platform/core/MessageBox.h"
#include "ui/docs/DBDoc.h"
#include "ui/docs/DocHost.h"
#include "ui/update/JepUpdateDlg.h"

namespace {
UpdateReportHandler& HandlerInForce()
{
    static UpdateReportHandler handler;
    return handler;
}

// The update report dialog over the document's set: every change marks the
// document modified.
int ShowUpdateReportDialog(CUserDBSet& set, CDBDoc& document)
{
    CJepUpdateDlg dlg(&set, CDBDoc::MainWindow());
    dlg.SetChangedHandler([&document] { document.MarkChanged(); });
    if (IDocHost* host = GetDocHost())
        dlg.SetUserCfg(host->GetUserCfg());
    const int result = dlg.DoModal();
    document.UpdateAllViews();
    return result;
}
}  // namespace

int RunUpdateReport(CUserDBSet& set, CDBDoc& document)
{
    if (const UpdateReportHandler& handler = HandlerInForce())
        return handler(set, document);
    return ShowUpdateReportDialog(set, document);
}

UpdateReportHandler SetUpdateReportHandler(UpdateReportHandler handler)
{
    UpdateReportHandler prev = std::move(HandlerInForce());
    HandlerInForce() = std::move(handler);
    return prev;
}
