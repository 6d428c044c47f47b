/*
 * Finds the print steps of the active MDI window and ties the print and preview commands to them;
 * the enabling check and the command itself both go through ActivePrintHooks.
 */
#include "app/PrintCommands.h"

#include <QMdiArea>

#include "app/Resource.h"
#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MDIFrameWnd.h"
#include "ui/gps/GpsRptView.h"
#include "ui/views/TabViewPage.h"
#include "ui/views/TabbedView.h"

bool ActivePrintHooks(CMDIFrameWnd& frame, CPrintHooks* hooks)
{
    // qobject_cast passes null through, so with no active window, or one of another class, both
    // view casts below fail and the result is false.
    const auto* child = qobject_cast<CMDIChildWnd*>(frame.MdiArea()->activeSubWindow());
    QWidget* view = child ? child->GetView() : nullptr;
    if (auto* tabbed = qobject_cast<CTabbedView*>(view)) {
        const CTabViewPage* page = tabbed->GetActivePage();
        if (!tabbed->CanPrint() || !page || !page->m_bPrintSupport)
            return false;
        if (hooks)
            *hooks = PrintHooksOf(tabbed);
        return true;
    }
    if (auto* report = qobject_cast<CGpsRptView*>(view)) {
        if (hooks)
            *hooks = report->PrintHooks();
        return true;
    }
    return false;
}

void RegisterPrintCommands(CMDIFrameWnd& frame, std::function<QPrinter*()> printer)
{
    CMDIFrameWnd* f = &frame;
    for (const auto& [id, mode] : {std::pair{ID_FILE_PRINT, EPrintMode::printer},
                                   std::pair{ID_FILE_PRINT_PREVIEW, EPrintMode::preview}}) {
        // Asks for the hooks again when run, since the active window may have changed after the
        // last enabling. The printer function is called per job, so a printer chosen later is
        // still picked up.
        frame.SetCommandHandler(id, [f, printer, mode = mode] {
            CPrintHooks hooks;
            if (ActivePrintHooks(*f, &hooks))
                RunPrintJob(hooks, mode, f, printer ? printer() : nullptr);
        });
        frame.SetUpdateHandler(id, [f](CCmdUI& ui) { ui.Enable(ActivePrintHooks(*f, nullptr)); });
    }
}
