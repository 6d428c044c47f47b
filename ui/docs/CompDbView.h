#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/views/TabbedView.h"

class CCompanyDBDoc;
class CTabViewPage;

// The company database window's view: Routes and, in every system type but
// 0, Waypoints and Airports.
class CCompDbView : public CTabbedView {
    Q_OBJECT
public:
    CCompDbView(CCompanyDBDoc* document, int systemType);
    ~CCompDbView() override;

    // The pages of a system type, in tab order.
    static std::vector<std::unique_ptr<CTabViewPage>> MakePages(int systemType);

    // The Export menu text.
    const std::string& GetExportText() const { return m_strExport; }

private:
    std::vector<std::unique_ptr<CTabViewPage>> m_pages;
    std::string m_strExport;
};
