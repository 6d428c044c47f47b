/*
 * Binds the File menu commands of the main window to the code that carries them out. New, Open and
 * Import go to the one commands object, while Save, Save As, Export and Close look up the active
 * child window's document each time they run, so a binding made once follows the user from window
 * to window. A document that is not a database is served through DoFileSave for both saves and
 * gets no Export.
 */
#include "ui/docs/DocCommands.h"

#include <QMdiArea>
#include <QPointer>

#include "platform/qt/MDIChildWnd.h"
#include "platform/qt/MDIFrameWnd.h"
#include "ui/docs/CompDbView.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/DBDoc.h"
#include "ui/docs/DocCommandIds.h"
#include "ui/docs/PilotDbView.h"

using namespace DocCommandIds;

CDocument* ActiveDocument(CMDIFrameWnd& frame)
{
    // The cast gives null both when no child is active and when the active subwindow is of another
    // class.
    auto* child = qobject_cast<CMDIChildWnd*>(frame.MdiArea()->activeSubWindow());
    return child ? child->GetDocument() : nullptr;
}

void RegisterDocCommands(CMDIFrameWnd& frame, CDBCommands& commands)
{
    // The handlers keep a reference to the commands object, so it must live as long as the frame
    // can still fire them.
    frame.SetCommandHandler(ID_FILE_NEW_COMPANY, [&commands] { commands.OnFileNewCompanyDB(); });
    frame.SetCommandHandler(ID_FILE_NEW_PILOT, [&commands] { commands.OnFileNewPilotDB(); });
    frame.SetCommandHandler(ID_FILE_OPEN_COMPANY, [&commands] { commands.OnFileOpenCompDB(); });
    frame.SetCommandHandler(ID_FILE_OPEN_PILOT, [&commands] { commands.OnFileOpenPilotDB(); });
    frame.SetCommandHandler(ID_DATABASE_IMPORT_COMPANY, [&commands] { commands.OnDatabaseImportCompany(); });
    frame.SetCommandHandler(ID_DATABASE_IMPORT_PILOT, [&commands] { commands.OnDatabaseImportPilotData(); });

    CMDIFrameWnd* f = &frame;
    // Null for a document of another kind as well as for no document. The handlers below take this
    // lambda by copy because it is a local of this function.
    const auto database = [f] { return dynamic_cast<CDBDoc*>(ActiveDocument(*f)); };
    frame.SetCommandHandler(ID_FILE_SAVE, [f, database] {
        if (CDBDoc* doc = database())
            doc->SaveDatabase();
        else if (CDocument* other = ActiveDocument(*f))
            other->DoFileSave();
    });
    frame.SetUpdateHandler(ID_FILE_SAVE, [f](CCmdUI& ui) { ui.Enable(ActiveDocument(*f) != nullptr); });
    // Other documents (the prediction report) ask for the name on every save.
    frame.SetCommandHandler(ID_FILE_SAVE_AS, [f, database] {
        if (CDBDoc* doc = database())
            doc->SaveDatabaseAs();
        else if (CDocument* other = ActiveDocument(*f))
            other->DoFileSave();
    });
    frame.SetUpdateHandler(ID_FILE_SAVE_AS, [f](CCmdUI& ui) { ui.Enable(ActiveDocument(*f) != nullptr); });
    frame.SetCommandHandler(ID_FILE_EXPORT, [database] {
        if (CDBDoc* doc = database())
            doc->ExportDatabase();
    });
    // The database views put their own text on Export.
    frame.SetUpdateHandler(ID_FILE_EXPORT, [database](CCmdUI& ui) {
        CDBDoc* doc = database();
        ui.Enable(doc != nullptr);
        // With no database document the view stays null, both casts fail and the menu text is left
        // as it was.
        QObject* view = doc ? doc->GetFirstView() : nullptr;
        if (const auto* company = qobject_cast<CCompDbView*>(view))
            ui.SetText(company->GetExportText());
        else if (const auto* pilot = qobject_cast<CPilotDbView*>(view))
            ui.SetText(pilot->GetExportText());
    });
    frame.SetCommandHandler(ID_FILE_CLOSE, [f] {
        CDocument* doc = ActiveDocument(*f);
        CMDIChildWnd* child = doc ? doc->GetFrame() : nullptr;
        // Closed only if still open after the question (its window still shows it).
        QPointer<CMDIChildWnd> guard(child);
        // The order of the tests matters: SaveModified may show a question, and the window can be
        // gone when it returns. The guard then reads null and doc is not touched again.
        if (doc && doc->SaveModified() && guard && guard->GetDocument() == doc)
            doc->OnCloseDocument();
    });
    frame.SetUpdateHandler(ID_FILE_CLOSE, [f](CCmdUI& ui) { ui.Enable(ActiveDocument(*f) != nullptr); });
}
