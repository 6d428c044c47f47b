#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/qt/MDIChildWnd.h"

class CGpsDefView;
class CGpsPredictionInput;
class CGpsPredictionResults;
class CGpsRoute;
class CGpsRptDoc;
class CMDIFrameWnd;
class CMultiDocTemplate;

// The child windows of the prediction windows: placed at 0, 0 and sized
// from the dialog base units (definition 73.0 x 21.8, report 46.7 x 24.8).
class CGpsDefVwMDIChildWnd : public CMDIChildWnd {
    Q_OBJECT
public:
    explicit CGpsDefVwMDIChildWnd(QWidget* parent = nullptr);
};
class CGpsVwMDIChildWnd : public CMDIChildWnd {
    Q_OBJECT
public:
    explicit CGpsVwMDIChildWnd(QWidget* parent = nullptr);
};

// Resource ids of the two templates (menus of the main frame).
enum : unsigned { IDR_GPSRPTTYPE_ID = 3, IDR_GPSDEFTYPE_ID = 6 };

std::unique_ptr<CMultiDocTemplate> MakeGpsDefTemplate();
std::unique_ptr<CMultiDocTemplate> MakeGpsReportTemplate();

// "No GPS Almanac loaded!": Yes runs the almanac selection given. True when
// that loaded one.
bool AskForAlmanac(const std::function<int()>& select);

// The definition window for a route: the first open one is reused, else a
// new one titled "Define GPS Prediction". While no almanac is loaded the
// user is asked to select one before any window opens (No, or a failed
// selection, closes the open definition windows).
// Returns the view showing the route, null when none does.
CGpsDefView* CreateNewGpsDefVw(CMultiDocTemplate* defTemplate, CMDIFrameWnd* frame, const CGpsRoute& route);
// A new report window for a finished prediction, titled by the route name
// without blanks (8 characters) and a number.
CGpsRptDoc* CreateNewGpsReportDoc(CMultiDocTemplate* reportTemplate, CMDIFrameWnd* frame,
                                  CGpsPredictionInput& input, CGpsPredictionResults& results);
// File > Open of predictions: the *.GPS file dialog, then the report
// window of the file; null on Cancel or a refused file.
CGpsRptDoc* OnGPSFileOpen(CMultiDocTemplate* reportTemplate, CMDIFrameWnd* frame);
