#include "ui/docs/UpdateReport.h"

#include "platform/core/MessageBox.h"

namespace {
UpdateReportHandler& HandlerInForce()
{
    static UpdateReportHandler handler;
    return handler;
}

// HOOK for the update report dialog (ui/update): until CJepUpdateDlg exists
// the report has nothing to show and ends as done. Replace the body with
//     CJepUpdateDlg dlg(&set, &document, ...); return dlg.DoModal();
int ShowUpdateReportDialog(CUserDBSet&, CDBDoc&)
{
    return IDOK;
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
