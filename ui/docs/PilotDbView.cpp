#include "ui/docs/PilotDbView.h"

#include "platform/core/StringTable.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PlaceholderPage.h"
#include "ui/points/PilotAirportViewPage.h"
#include "ui/points/PilotAlignmentViewPage.h"
#include "ui/points/PilotWaypointViewPage.h"
#include "ui/views/RouteListPage.h"

namespace {
// Page templates of the pilot window.
enum : unsigned {
    IDD_ROUTE_PAGE = 178,
    IDD_WAYPOINT_PAGE = 179,
    IDD_AIRPORT_PAGE = 195,
    IDD_ALIGNMENT_PAGE = 196,
    IDD_RUNWAY_PAGE = 263,
    IDD_APPROACH_PAGE = 264,
    IDD_SID_PAGE = 265,
    IDD_STAR_PAGE = 266,
};

std::unique_ptr<CTabViewPage> Placeholder(unsigned templateId, unsigned captionId)
{
    return std::make_unique<CPlaceholderPage>(templateId, captionId);
}
}  // namespace

std::vector<std::unique_ptr<CTabViewPage>> CPilotDbView::MakePages(int systemType)
{
    // Each page helper puts its page class in place of its placeholder here.
    std::vector<std::unique_ptr<CTabViewPage>> pages;
    pages.push_back(Placeholder(IDD_ROUTE_PAGE, IDS_TAB_ROUTES));  // CPilotRouteViewPage
    pages.push_back(std::make_unique<CPilotWaypointViewPage>());
    pages.push_back(std::make_unique<CPilotAirportViewPage>());
    pages.push_back(std::make_unique<CPilotAlignmentViewPage>());
    if (systemType >= 2 && systemType <= 4) {
        pages.push_back(Placeholder(IDD_RUNWAY_PAGE, IDS_TAB_RUNWAYS));       // CPilotRunwayViewPage
        pages.push_back(Placeholder(IDD_APPROACH_PAGE, IDS_TAB_APPROACHES));  // CPilotApproachViewPage
        pages.push_back(Placeholder(IDD_SID_PAGE, IDS_TAB_SIDS));             // CPilotSidViewPage
        pages.push_back(Placeholder(IDD_STAR_PAGE, IDS_TAB_STARS));           // CPilotStarViewPage
    }
    return pages;
}

CPilotDbView::CPilotDbView(CPilotDBDoc* document, int systemType)
    : CTabbedView(document), m_pages(MakePages(systemType)), m_strExport(LoadString(IDS_EXPORT_MENU))
{
    for (const auto& page : m_pages)
        AddPage(page.get());
}

CPilotDbView::~CPilotDbView() = default;

int CPilotDbView::GetSelectedRoute() const
{
    const auto* routes =
        m_pages.empty() ? nullptr : dynamic_cast<const IRouteListPage*>(m_pages.front().get());
    return routes ? routes->GetSelectedRoute() : -1;
}

void CPilotDbView::SelectRoute(int index)
{
    auto* routes = m_pages.empty() ? nullptr : dynamic_cast<IRouteListPage*>(m_pages.front().get());
    if (routes)
        routes->SelectRoute(index);
}
