#include "ui/docs/PilotDbView.h"

#include "platform/core/StringTable.h"
#include "ui/docs/DocRoutePages.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDocProcedures.h"
#include "ui/docs/PilotDocRunways.h"
#include "ui/docs/PlaceholderPage.h"
#include "ui/points/PilotRunwayViewPage.h"
#include "ui/procedures/PilotProcViewPage.h"
#include "ui/views/RouteListPage.h"

namespace {
// Page templates of the pilot window.
enum : unsigned {
    IDD_ROUTE_PAGE = 178,
    IDD_WAYPOINT_PAGE = 179,
    IDD_AIRPORT_PAGE = 195,
    IDD_ALIGNMENT_PAGE = 196,
    IDD_RUNWAY_PAGE = 263,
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
    pages.push_back(std::make_unique<CPilotDocRoutePage>());
    pages.push_back(Placeholder(IDD_WAYPOINT_PAGE, IDS_TAB_WAYPOINTS));   // CPilotWaypointViewPage
    pages.push_back(Placeholder(IDD_AIRPORT_PAGE, IDS_TAB_AIRPORTS));     // CPilotAirportViewPage
    pages.push_back(Placeholder(IDD_ALIGNMENT_PAGE, IDS_TAB_ALIGNMENT));  // CPilotAlignmentViewPage
    if (systemType >= 2 && systemType <= 4) {
        pages.push_back(std::make_unique<CPilotRunwayViewPage>(MakePilotRunwayDocument));
        pages.push_back(std::make_unique<CPilotApproachViewPage>());
        pages.push_back(std::make_unique<CPilotSidViewPage>());
        pages.push_back(std::make_unique<CPilotStarViewPage>());
    }
    return pages;
}

CPilotDbView::CPilotDbView(CPilotDBDoc* document, int systemType)
    : CTabbedView(document), m_pages(MakePages(systemType)), m_strExport(LoadString(IDS_EXPORT_MENU))
{
    if (document)
        m_procedures = std::make_unique<CPilotDocProcedures>(document);
    for (const auto& page : m_pages) {
        if (auto* procedures = dynamic_cast<CPilotProcViewPage*>(page.get()))
            procedures->SetProcDocument(m_procedures.get());
        AddPage(page.get());
    }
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
