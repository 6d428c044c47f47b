#include "ui/docs/CompDbView.h"

#include "platform/core/StringTable.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocRoutePages.h"
#include "ui/docs/DocStrings.h"
#include "ui/docs/PlaceholderPage.h"
#include "ui/points/CompanyPointPages.h"

namespace {
// Page templates of the company window.
enum : unsigned { IDD_ROUTE_PAGE = 178, IDD_WAYPOINT_PAGE = 179, IDD_AIRPORT_PAGE = 195 };
}  // namespace

std::vector<std::unique_ptr<CTabViewPage>> CCompDbView::MakePages(int systemType)
{
    // Each page helper puts its page class in place of its placeholder here.
    std::vector<std::unique_ptr<CTabViewPage>> pages;
    pages.push_back(std::make_unique<CCompanyDocRoutePage>());
    if (systemType != 0) {
        pages.push_back(std::make_unique<CCompanyWaypointViewPage>());
        pages.push_back(std::make_unique<CCompanyAirportViewPage>());
    }
    return pages;
}

CCompDbView::CCompDbView(CCompanyDBDoc* document, int systemType)
    : CTabbedView(document), m_pages(MakePages(systemType)), m_strExport(LoadString(IDS_EXPORT_MENU))
{
    for (const auto& page : m_pages)
        AddPage(page.get());
}

CCompDbView::~CCompDbView() = default;
