#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flightplan/PrintPage.h"
#include "settings/FlightPlanInfo.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CPilotInfo;
class CPlaneInfo;
class CUserCfg;

// The dialogs a print job asks (the application shows them; tests script them).
class IRoutePrintUi {
public:
    virtual ~IRoutePrintUi() = default;
    // The report choice, starting from kind; false when cancelled.
    virtual bool ChooseReport(int& kind) = 0;
    // The FAA (kind 2) or ICAO (kind 3) flight-plan dialog on the settings'
    // plan data with the stored pilots and aircraft; true on OK (the dialog
    // has then updated plan and the stores).
    virtual bool RunPlanDialog(int kind, CFlightPlanInfo& plan, CPilotInfo& pilots, CPlaneInfo& planes) = 0;
};

// A print job of the selected routes of a route page: a pilot log (one or
// more pages a route), or an FAA or ICAO flight-plan form (a page a route).
// Prepare asks for the report and fills one record a route; LayoutPage lays
// out job page p (from 1; pages run across the routes in order).
class CRoutePrintJob {
public:
    explicit CRoutePrintJob(CUserCfg& cfg);
    CRoutePrintJob(const CRoutePrintJob&) = delete;
    CRoutePrintJob& operator=(const CRoutePrintJob&) = delete;

    // Takes the route copies over. False when the user cancels (nothing
    // prints); maxPage is the job's page count.
    bool Prepare(std::vector<std::unique_ptr<CCompRouteDBRec>> routes, IRoutePrintUi& ui, unsigned& maxPage);
    // The records of one report kind. set: where the leg lists resolve
    // (null: each route's own set).
    bool PreparePilotLog(std::vector<std::unique_ptr<CCompRouteDBRec>> routes, unsigned& maxPage,
                         CDatabaseSet* set = nullptr);
    bool PreparePlans(int kind, std::vector<std::unique_ptr<CCompRouteDBRec>> routes, IRoutePrintUi& ui,
                      unsigned& maxPage);
    // Frees the job's records (end of printing).
    void Clear();

    // The report kind the pages are drawn as: the settings' choice.
    int GetReportKind() const;
    int GetRouteCount() const { return static_cast<int>(m_records.size()); }
    const CFlightPlanInfo& GetRecord(int route) const { return m_records[static_cast<std::size_t>(route)]; }
    int GetPageCount(int route) const { return m_pages[static_cast<std::size_t>(route)]; }
    unsigned GetTotalPages() const;
    // The route of job page p and the page within it; false when there is none.
    bool FindPage(unsigned page, int& route, int& pageInRoute) const;

    // Lays out job page p by the report kind; false when nothing is drawn.
    bool LayoutPage(unsigned page, const CPageGeometry& geometry, const IPrintMetrics& metrics,
                    CPrintPage& out) const;
    // The same as a given report kind (CFlightPlanInfo::kPilotLog, ...).
    bool LayoutPage(unsigned page, int kind, const CPageGeometry& geometry, const IPrintMetrics& metrics,
                    CPrintPage& out) const;

    // A route's pilot-log record: the header lines from the settings, the
    // route name and the leg lines in fixed columns.
    void BuildPilotLogRecord(CCompRouteDBRec& route, CDatabaseSet* set, CFlightPlanInfo& record) const;
    // The fuel required: distance in nautical miles / ground speed x flow, truncated.
    static int FuelRequired(double metres, int groundSpeed, int fuelFlow);

private:
    void Reset(std::size_t routes);

    CUserCfg& m_cfg;
    std::vector<CFlightPlanInfo> m_records;
    std::vector<int> m_pages;
};

// The FAA dialog's copy into a route's record: the report kind and every
// text, not the leg lines and not the extra-information block.
void CopyFaaPlanData(const CFlightPlanInfo& from, CFlightPlanInfo& to);
