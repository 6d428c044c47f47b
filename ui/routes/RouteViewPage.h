#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/StringArray.h"
#include "ui/views/RouteListPage.h"
#include "ui/views/TabViewPage.h"

class CCompRouteDBRec;
class CGpsRoute;
class CRouteDlg;
class CRoutePrint;
class CUserCfg;
class IRouteDocument;
class QPainter;
class QTreeWidget;

// The "Routes" tab of a database window (template 178): every route of the
// document with its origin and destination, sorted by a column, and the
// route commands (New, Edit, Copy, Delete, Import, plain print). The
// company and pilot pages differ in the editor, the status line and the
// import markers. The formatted print (pilot log, FAA and ICAO forms) of the
// view's File Print goes through the page's CRoutePrint.
class CRouteViewPage : public CTabViewPage, public IRouteListPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 178,
        IDS_CAPTION = 61228,
        IDC_STATUS = 1202,
        IDC_LIST = 1321,
        IDC_NEW = 1027,
        IDC_EDIT = 1029,
        IDC_DELETE = 1031,
        IDC_COPY = 1032,
        IDC_PREDICT = 1030,
        IDC_EXPORT_PLAN = 1033,
        IDC_IMPORT = 1657,
        IDC_SAVE = 1013,
        IDC_PRINT = 1360,
        IDC_EXPORT = 1382,
        IDC_ROUTE = 1028,
    };
    enum SortMode : int { kSortId = 0, kSortOrigin = 1, kSortDestination = 2 };

    CRouteViewPage();
    ~CRouteViewPage() override;

    // The document when the page's view has none of this kind (tests).
    void SetRouteDocument(IRouteDocument* doc) { m_pDocOverride = doc; }
    IRouteDocument* RouteDocument() const;
    void SetUserCfg(CUserCfg* cfg) { m_pUserCfg = cfg; }

    void OnInitialUpdatePage() override;
    void OnUpdatePage() override;
    void OnPageChar(unsigned ch, unsigned repeat, unsigned flags) override;

    void RefreshRouteList();
    void SortBy(int mode);
    int GetSortMode() const { return m_nSortMode; }
    // Document index of a list row; -1 for none.
    int RouteIndexAt(int row) const;
    int GetSelectedRoute() const override;
    int GetSelectedRouteIndex();
    void SelectRoute(int row) override;
    std::vector<int> GetSelectedRows() const;

    // Commands.
    void OnNewRoute();
    void OnEditRoute();
    void OnCopyRoute();
    void OnDeleteRoutes();
    void OnImportRoutes();
    void OnPredictGps();
    void OnExportFlightPlan();
    // The plain list of the selected routes on a painter of width x height
    // pixels; newPage starts the next page (false: stop).
    bool PrintRouteList(QPainter& dc, int width, int height, const std::function<bool()>& newPage);
    // Prints the plain list into a PDF file (print to file).
    bool PrintRouteListToPdf(const std::string& path);

    // The formatted print of the view's File Print and Print Preview: copies
    // of the selected routes to the route printer.
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnEndPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnPrint(QPainter* dc, CPrintInfo* info) override;
    // The route printer (made with the settings on first use; null without).
    CRoutePrint* GetRoutePrint();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void resizeEvent(QResizeEvent* event) override;

    // The differences of the two pages.
    virtual CRouteDlg* NewEditor() = 0;
    virtual std::string StatusLine() const = 0;
    virtual const char* PrintFont() const = 0;
    virtual const char* ExportTip() const = 0;
    // Runs the editor on the route (tests drive it by overriding).
    virtual int RunEditor(CRouteDlg& dlg);
    // The file of "Import Routes"; false on Cancel.
    virtual bool AskImportPath(std::string& path);
    // The plain print's printer question; false on Cancel (tests answer).
    virtual bool AskPrinter(class QPrinter& printer);
    // Hands a route to the GPS prediction (tests look at it).
    virtual void StartPrediction(const CGpsRoute& route);
    // Writes the route as a flight plan (tests give the folder).
    virtual void ExportPlan(const CCompRouteDBRec& route);
    void UpdateRouteButtons();
    // A copy of route index; null when it cannot be read.
    std::unique_ptr<CCompRouteDBRec> RouteCopy(int index) const;

    IRouteDocument* m_pDocOverride = nullptr;
    CUserCfg* m_pUserCfg = nullptr;

private:
    void FillRouteList(const std::vector<int>& order);
    const std::vector<int>& Order() const;
    QTreeWidget* List() const;
    // Edits a route record in the editor; IDOK when the user confirmed.
    int EditRecord(class CCompRouteDBRec& route);

    CStringArray m_ids;
    CStringArray m_origins;
    CStringArray m_destinations;
    std::vector<int> m_orders[3];
    bool m_bSorted[3] = {false, false, false};
    int m_nSortMode = kSortOrigin;
    int m_nListPosition = -1;
    std::unique_ptr<CRoutePrint> m_pRoutePrint;
};

// The company database window's route page.
class CCompRouteViewPage : public CRouteViewPage {
    Q_OBJECT
public:
    CCompRouteViewPage() = default;

protected:
    bool OnCommand(int id, int code) override;
    CRouteDlg* NewEditor() override;
    std::string StatusLine() const override;
    const char* PrintFont() const override { return "Arial"; }
    const char* ExportTip() const override { return "Export Company Database"; }
};

// The pilot database window's route page.
class CPilotRouteViewPage : public CRouteViewPage {
    Q_OBJECT
public:
    CPilotRouteViewPage() = default;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    CRouteDlg* NewEditor() override;
    std::string StatusLine() const override;
    const char* PrintFont() const override { return "Times New Roman"; }
    const char* ExportTip() const override { return "Export Pilot Database"; }
};
