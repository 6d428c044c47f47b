#include "flightplan/RoutePrintJob.h"

#include <algorithm>
#include <cstdio>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "flightplan/FaaFormLayout.h"
#include "flightplan/IcaoFormLayout.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PilotLogLayout.h"
#include "flightplan/PlaneInfo.h"
#include "flightplan/PrintText.h"
#include "foundation/ErrLog.h"
#include "platform/core/AppState.h"
#include "settings/UserCfg.h"

namespace {
const char* const kSrc = "RTEPRINT";
constexpr double kMetresPerNm = 1852.0;

std::string Format50(const char* format, int value, const char* unit)
{
    char buf[50];
    std::snprintf(buf, sizeof buf, format, value, unit);
    return buf;
}
}  // namespace

void CopyFaaPlanData(const CFlightPlanInfo& from, CFlightPlanInfo& to)
{
    const CFlightPlanExtraInfo extra = to.m_ExtraInfo;
    to = from;
    to.m_ExtraInfo = extra;
}

CRoutePrintJob::CRoutePrintJob(CUserCfg& cfg) : m_cfg(cfg) {}

void CRoutePrintJob::Reset(std::size_t routes)
{
    m_records.assign(routes, CFlightPlanInfo());
    m_pages.assign(routes, 1);
}

void CRoutePrintJob::Clear()
{
    m_records.clear();
    m_pages.clear();
}

int CRoutePrintJob::GetReportKind() const
{
    return m_cfg.m_FlightPlanInfo.m_nReportKind;
}

unsigned CRoutePrintJob::GetTotalPages() const
{
    unsigned total = 0;
    for (int pages : m_pages)
        total += static_cast<unsigned>(pages);
    return total;
}

bool CRoutePrintJob::Prepare(std::vector<std::unique_ptr<CCompRouteDBRec>> routes, IRoutePrintUi& ui,
                             unsigned& maxPage)
{
    Reset(routes.size());
    int kind = m_cfg.m_FlightPlanInfo.m_nReportKind;
    if (!ui.ChooseReport(kind))
        return false;
    m_cfg.m_FlightPlanInfo.m_nReportKind = kind;
    if (kind == CFlightPlanInfo::kPilotLog)
        return PreparePilotLog(std::move(routes), maxPage);
    return PreparePlans(kind, std::move(routes), ui, maxPage);
}

bool CRoutePrintJob::PreparePlans(int kind, std::vector<std::unique_ptr<CCompRouteDBRec>> routes,
                                  IRoutePrintUi& ui, unsigned& maxPage)
{
    Reset(routes.size());
    maxPage = static_cast<unsigned>(routes.size());
    CFlightPlanInfo& plan = m_cfg.m_FlightPlanInfo;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (!routes[i])
            return false;
        const std::string dashed = routes[i]->GetRouteString();
        plan.m_strRoute = kind == CFlightPlanInfo::kIcaoPlan ? routes[i]->GetIcaoRouteString() : dashed;
        routes[i].reset();
        const std::size_t first = dashed.find('-');
        if (first != std::string::npos) {
            plan.m_strDeparturePoint = dashed.substr(0, first);
            plan.m_strDestination = dashed.substr(dashed.rfind('-') + 1);
        }
        CPilotInfo pilots;
        CPlaneInfo planes;
        pilots.LoadSave(0);
        planes.LoadSave(0);
        if (!ui.RunPlanDialog(kind, plan, pilots, planes))
            return false;
        pilots.LoadSave(1);
        planes.LoadSave(1);
        if (kind == CFlightPlanInfo::kIcaoPlan)
            m_records[i] = plan;
        else
            CopyFaaPlanData(plan, m_records[i]);
    }
    return true;
}

int CRoutePrintJob::FuelRequired(double metres, int groundSpeed, int fuelFlow)
{
    if (groundSpeed < 1)
        return 0;
    return static_cast<int>(metres / kMetresPerNm / groundSpeed * fuelFlow);
}

void CRoutePrintJob::BuildPilotLogRecord(CCompRouteDBRec& route, CDatabaseSet* set,
                                         CFlightPlanInfo& rec) const
{
    const int speed = m_cfg.m_nFlightSpeed;
    const int flow = m_cfg.m_nFuelRate;
    const int reserves = m_cfg.m_nFuelReserves;
    const char* unit = m_cfg.m_bFuelInLbs ? "lbs" : "kgs";
    rec.m_strGroundSpeedLine = Format50("Ground speed:  %5d knots%s", speed, "");
    rec.m_strFuelFlowLine = Format50("Fuel Flow:     %5d %s / hr", flow, unit);
    rec.m_strFuelReservesLine = Format50("Fuel Reserves: %5d %s", reserves, unit);
    rec.m_strRouteName = route.GetName(0);

    CLegListSettings& legs = LegListSettings();
    legs.m_bShowHoldLegs = m_cfg.m_bShowHoldLegs;
    legs.m_bMagnetic = m_cfg.m_bMagnetic;
    legs.m_nGroundSpeed = static_cast<unsigned>(std::max(speed, 0));
    legs.m_nFuelRate = static_cast<unsigned>(std::max(flow, 0));
    legs.m_nFuelReserve = reserves;
    legs.m_bNauticalMiles = m_cfg.m_nDistanceUnits != 0 ? 1 : 0;

    CRouteElList list;
    route.BuildElList(set ? set : route.GetRouteSet(), list, 0);
    rec.m_astrLegLines.clear();
    list.BuildTextLines(rec.m_astrLegLines);
    const double metres = list.GetTotalDistance();
    for (std::size_t i = 0; i < rec.m_astrLegLines.size(); ++i) {
        const int row = static_cast<int>(i);
        rec.m_astrLegLines[i] =
            FormatPilotLogLine(rec.m_astrLegLines[i], list.GetLatText(row), list.GetLonText(row));
    }
    if (speed < 1) {
        rec.m_strFuelRequiredLine = "Fuel Required:";
        rec.m_strMinFuelLine = "Minimum Fuel: ";
    } else {
        const int fuel = FuelRequired(metres, speed, flow);
        rec.m_strFuelRequiredLine = Format50("Fuel Required: %5d %s", fuel, unit);
        rec.m_strMinFuelLine = Format50("Minimum Fuel:  %5d %s", fuel + reserves, unit);
    }
}

bool CRoutePrintJob::PreparePilotLog(std::vector<std::unique_ptr<CCompRouteDBRec>> routes, unsigned& maxPage,
                                     CDatabaseSet* set)
{
    Reset(routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (!routes[i])
            continue;
        BuildPilotLogRecord(*routes[i], set, m_records[i]);
        routes[i].reset();
        m_pages[i] = PilotLogPageCount(static_cast<int>(m_records[i].m_astrLegLines.size()));
    }
    maxPage = GetTotalPages();
    return true;
}

bool CRoutePrintJob::FindPage(unsigned page, int& route, int& pageInRoute) const
{
    if (page < 1 || m_pages.empty())
        return false;
    if (GetReportKind() != CFlightPlanInfo::kPilotLog) {
        // One page a route.
        route = static_cast<int>(std::min<std::size_t>(page - 1, m_pages.size() - 1));
        pageInRoute = 1;
        return true;
    }
    long rest = static_cast<long>(page);
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (rest <= m_pages[i]) {
            route = static_cast<int>(i);
            pageInRoute = static_cast<int>(rest);
            return true;
        }
        rest -= m_pages[i];
    }
    return false;
}

bool CRoutePrintJob::LayoutPage(unsigned page, const CPageGeometry& geometry, const IPrintMetrics& metrics,
                                CPrintPage& out) const
{
    return LayoutPage(page, GetReportKind(), geometry, metrics, out);
}

bool CRoutePrintJob::LayoutPage(unsigned page, int kind, const CPageGeometry& geometry,
                                const IPrintMetrics& metrics, CPrintPage& out) const
{
    int route = 0, pageInRoute = 0;
    if (!FindPage(page, route, pageInRoute))
        return false;
    CTime today;
    GetCurrentTimeChecked(today);
    const CFlightPlanInfo& rec = GetRecord(route);
    switch (kind) {
        case CFlightPlanInfo::kPilotLog: {
            CTime navDate;
            const std::string navText = GetAppState().GetNavExpirationDate(navDate)
                                            ? navDate.FormatEnglish("%B %d, %Y")
                                            : std::string();
            LayoutPilotLogPage(rec, pageInRoute, geometry, metrics, navText, today.FormatEnglish("%d %b %Y"),
                               out);
            return true;
        }
        case CFlightPlanInfo::kFaaPlan:
            LayoutFaaForm(rec, geometry, metrics, today.FormatEnglish("%d %b %Y"), out);
            return true;
        case CFlightPlanInfo::kIcaoPlan:
            LayoutIcaoForm(rec, geometry, metrics, out);
            return true;
        default:
            MDN_LOG(kSrc, "No report kind to print", 2);
            return false;
    }
}
