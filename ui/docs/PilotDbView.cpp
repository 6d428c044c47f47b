/*
 * Builds the tabbed view of a pilot database document. MakePages picks the pages for a system
 * type, and the constructor gives the procedure pages one shared CPilotDocProcedures and adds the
 * pages as tabs in the same order. CTabbedView receives raw pointers while m_pages keeps
 * ownership. Route selection is passed on to the first page, found through its IRouteListPage
 * interface.
 */
#include "ui/docs/PilotDbView.h"

#include "platform/core/StringTable.h"
#include "ui/docs/DocRoutePages.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDocProcedures.h"
#include "ui/docs/PilotDocRunways.h"
#include "ui/points/PilotAirportViewPage.h"
#include "ui/points/PilotAlignmentViewPage.h"
#include "ui/points/PilotRunwayViewPage.h"
#include "ui/points/PilotWaypointViewPage.h"
#include "ui/procedures/PilotProcViewPage.h"
#include "ui/views/RouteListPage.h"

std::vector<std::unique_ptr<CTabViewPage>> CPilotDbView::MakePages(int systemType)
{
    std::vector<std::unique_ptr<CTabViewPage>> pages;
    // The route page has to stay first, because GetSelectedRoute and SelectRoute look only at the
    // front page.
    pages.push_back(std::make_unique<CPilotDocRoutePage>());
    pages.push_back(std::make_unique<CPilotWaypointViewPage>());
    pages.push_back(std::make_unique<CPilotAirportViewPage>());
    pages.push_back(std::make_unique<CPilotAlignmentViewPage>());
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
    // Without a document m_procedures stays null, and the procedure pages are handed that null
    // pointer.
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
    // An empty page list and a front page without a route list both end as -1.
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
