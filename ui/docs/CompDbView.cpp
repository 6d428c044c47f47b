/*
 * Builds the tab pages for a system type and hands them to the tabbed base view, which receives
 * plain pointers while m_pages keeps the ownership.
 */
#include "ui/docs/CompDbView.h"

#include "platform/core/StringTable.h"
#include "ui/docs/CompanyDBDoc.h"
#include "ui/docs/DocRoutePages.h"
#include "ui/docs/DocStrings.h"
#include "ui/points/CompanyPointPages.h"

std::vector<std::unique_ptr<CTabViewPage>> CCompDbView::MakePages(int systemType)
{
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
    // Adding in vector order makes the tab order, so page 0 is the routes page in every system
    // type.
    for (const auto& page : m_pages)
        AddPage(page.get());
}

CCompDbView::~CCompDbView() = default;
