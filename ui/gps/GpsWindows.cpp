/*
 * Opens the definition and report windows of a GPS prediction through document templates that tie
 * together a document, a view and a child window. The definition path first makes sure the
 * prediction host has an almanac, then reuses or opens a window and hands it the route. Reports
 * start from a finished prediction or from a chosen file. No state is kept here: what is loaded or
 * open is asked of the host and the templates.
 */
#include "ui/gps/GpsWindows.h"

#include <QMdiArea>
#include <algorithm>
#include <cctype>

#include "foundation/GenStr.h"
#include "gps/GpsPredictionInput.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/KeyboardFocus.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/MultiDocTemplate.h"
#include "settings/UserCfg.h"
#include "ui/gps/GpsDefView.h"
#include "ui/gps/GpsFileDialog.h"
#include "ui/gps/GpsPredictionHost.h"
#include "ui/gps/GpsRptDoc.h"
#include "ui/gps/GpsRptView.h"

namespace {

QSize FrameSize(double across, double down)
{
    // The casts drop the fraction: base units of 6 by 13 turn 73.0 x 21.8 into 438 x 283 pixels.
    const CDialogUnits units(CDialogUnits::DesktopFont());
    return QSize(static_cast<int>(units.BaseX() * across), static_cast<int>(units.BaseY() * down));
}

}  // namespace

CGpsDefVwMDIChildWnd::CGpsDefVwMDIChildWnd(QWidget* parent) : CMDIChildWnd(parent)
{
    move(0, 0);
    resize(FrameSize(73.0, 21.8));
}

CGpsVwMDIChildWnd::CGpsVwMDIChildWnd(QWidget* parent) : CMDIChildWnd(parent)
{
    move(0, 0);
    resize(FrameSize(46.7, 24.8));
}

std::unique_ptr<CMultiDocTemplate> MakeGpsDefTemplate()
{
    return std::make_unique<CMultiDocTemplate>(
        IDR_GPSDEFTYPE_ID, "\nGPSDef\nGPSDef Document\n\n\nGPSDef.Document\nGPSDef Document",
        [] { return std::make_unique<CGpsDefDoc>(); },
        [](CDocument& doc) -> QWidget* { return new CGpsDefView(doc); },
        [] { return new CGpsDefVwMDIChildWnd; });
}

std::unique_ptr<CMultiDocTemplate> MakeGpsReportTemplate()
{
    // The fields of the string go by position, so empty ones must stay. The static_cast in the
    // view factory relies on the document factory above it making a CGpsRptDoc.
    return std::make_unique<CMultiDocTemplate>(
        IDR_GPSRPTTYPE_ID,
        "\nGPSRpt\nGPSRpt Document\nGPSRpt Files (*.gps)\n.gps\nGPSRpt.Document\nGPSRpt Document",
        [] { return std::make_unique<CGpsRptDoc>(); },
        [](CDocument& doc) -> QWidget* { return new CGpsRptView(static_cast<CGpsRptDoc&>(doc)); },
        [] { return new CGpsVwMDIChildWnd; });
}

bool AskForAlmanac(const std::function<int()>& select)
{
    // No ends the test before the selection runs; an empty function or any result but 1 counts as
    // not loaded.
    return MdnMessageBox("No GPS Almanac loaded!\nWould you like to select one?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES &&
           select && select() == 1;
}

CGpsDefView* CreateNewGpsDefVw(CMultiDocTemplate* defTemplate, CMDIFrameWnd* frame, const CGpsRoute& route)
{
    if (!defTemplate)
        return nullptr;
    // Asked before a window opens, so that none shows an empty form behind
    // the question.
    IGpsPredictionHost* host = GetGpsPredictionHost();
    // Without a host this yields 0, so even a Yes makes AskForAlmanac fail and the loop below ends
    // instead of asking forever.
    const auto select = [host] { return host ? host->SelectAlmanac() : 0; };
    CAlmanac* almanac = nullptr;
    // A successful selection is not taken on trust: the host is asked again before going on.
    while (!host || !host->GetLoadedAlmanac(almanac) || !almanac) {
        if (!AskForAlmanac(select)) {
            defTemplate->CloseAllDocuments();
            return nullptr;
        }
    }
    CDocument* doc = nullptr;
    CGpsDefView* view = nullptr;
    const std::vector<CDocument*> open = defTemplate->GetDocuments();
    if (!open.empty()) {
        doc = open.front();
        if (doc->GetFrame())
            view = qobject_cast<CGpsDefView*>(doc->GetFrame()->GetView());
    } else {
        doc = defTemplate->OpenDocumentFile(frame, std::string());
        if (doc) {
            doc->SetTitle("Define GPS Prediction");
            if (doc->GetFrame())
                view = qobject_cast<CGpsDefView*>(doc->GetFrame()->GetView());
        }
    }
    if (!doc || !view)
        return nullptr;
    // The view can still refuse the route; each refusal offers another almanac. Giving up closes
    // the documents, so doc and view must not be used after that.
    while (!view->SetRoute(route)) {
        if (!AskForAlmanac(select)) {
            defTemplate->CloseAllDocuments();
            return nullptr;
        }
    }
    if (CMDIChildWnd* child = doc->GetFrame()) {
        frame->MdiArea()->setActiveSubWindow(child);
        child->showNormal();
        // The whole form in the desktop's font, wholly inside the work area.
        child->FitView();
        // A file dialog or question may just have closed over the main
        // window: the window manager gives it the keyboard back, on the form.
        TakeKeyboard(frame, FocusWithin(view));
    }
    return view;
}

CGpsRptDoc* CreateNewGpsReportDoc(CMultiDocTemplate* reportTemplate, CMDIFrameWnd* frame,
                                  CGpsPredictionInput& input, CGpsPredictionResults& results)
{
    if (!reportTemplate)
        return nullptr;
    std::string name = input.GetRouteName();
    // "KJFK KLAX 01" becomes "KJFKKLAX01" and then "KJFKKLAX".
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    name = name.substr(0, 8);
    int count = 0;
    // Counted before the new document opens, so that it does not count itself: with one
    // "KJFKKLAX1" open, the next title is "KJFKKLAX2". An empty name matches every open report.
    for (CDocument* d : reportTemplate->GetDocuments())
        if (d->GetTitle().compare(0, name.size(), name) == 0)
            ++count;
    auto* doc = dynamic_cast<CGpsRptDoc*>(reportTemplate->OpenDocumentFile(frame, std::string()));
    if (!doc)
        return nullptr;
    doc->SetTitle(name + std::to_string(count == 0 ? 1 : count + 1));
    doc->SetPrediction(input, results);
    return doc;
}

CGpsRptDoc* OnGPSFileOpen(CMultiDocTemplate* reportTemplate, CMDIFrameWnd* frame)
{
    if (!reportTemplate)
        return nullptr;
    IGpsPredictionHost* host = GetGpsPredictionHost();
    CUserCfg* cfg = host ? host->GetUserCfg() : nullptr;
    GpsFileDialogRequest request;
    request.filter = "GPS Prediction(*.GPS) |*.GPS|All Files(*.*) |*.*||";
    request.defaultExt = "GPS";
    if (cfg) {
        // The dialog starts at the last file used: "a/b/run.GPS" gives folder "a/b" and name
        // "run.GPS"; a path without a slash is all name.
        const std::string last = cfg->GetGpsFilePath();
        const std::size_t slash = last.find_last_of('/');
        request.folder = slash == std::string::npos ? std::string() : last.substr(0, slash);
        request.fileName = slash == std::string::npos ? last : last.substr(slash + 1);
    }
    const std::string path = GpsFileDialog(request);
    if (path.empty())
        return nullptr;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/data.v2/run" has its dot at 5 and its
    // slash at 8, so no extension. Upper case lets "run.gps" pass.
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? std::string()
                                : UpperAscii(path.substr(dot + 1));
    // The filter also offers all files, so another type can be picked; it is turned away before a
    // window opens.
    if (ext != "GPS") {
        MdnMessageBox("MDN does not recognize this as a valid file type", MB_OK, 4116);
        return nullptr;
    }
    auto* doc = dynamic_cast<CGpsRptDoc*>(reportTemplate->OpenDocumentFile(frame, path));
    // Remembered after the report has opened, so a failed open leaves the last path as it was.
    if (doc && cfg) {
        cfg->m_nLastFileType = 2;
        cfg->SetGpsFilePath(path);
    }
    return doc;
}
