#include "ui/docs/UpdateReport.h"

#include <memory>

#include "platform/core/MessageBox.h"
#include "ui/docs/DBDoc.h"
#include "ui/docs/DocHost.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDocProcedures.h"
#include "ui/update/JepUpdateDlg.h"

namespace {
// The update report dialog over the document's set: every change marks the
// document modified; the procedure editors work through the pilot document.
int ShowUpdateReportDialog(CUserDBSet& set, CDBDoc& document)
{
    CJepUpdateDlg dlg(&set, CDBDoc::MainWindow());
    dlg.SetChangedHandler([&document] { document.MarkChanged(); });
    std::unique_ptr<CPilotDocProcedures> procedures;
    if (auto* pilot = dynamic_cast<CPilotDBDoc*>(&document)) {
        procedures = std::make_unique<CPilotDocProcedures>(pilot);
        dlg.SetProcEditDoc(procedures.get());
    }
    if (IDocHost* host = GetDocHost())
        dlg.SetUserCfg(host->GetUserCfg());
    const int result = dlg.DoModal();
    document.UpdateAllViews();
    return result;
}
}  // namespace

int RunUpdateReport(CUserDBSet& set, CDBDoc& document)
{
    return ShowUpdateReportDialog(set, document);
}
