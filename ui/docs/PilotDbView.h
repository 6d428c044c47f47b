#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/views/TabbedView.h"

class CPilotDBDoc;
class CPilotDocProcedures;
class CTabViewPage;

// The pilot database window's view: Routes, Waypoints, Airports, Alignment
// Points and, in system types 2 to 4, Runways, Approaches, SIDs and STARs.
class CPilotDbView : public CTabbedView {
    Q_OBJECT
public:
    CPilotDbView(CPilotDBDoc* document, int systemType);
    ~CPilotDbView() override;

    // The pages of a system type, in tab order.
    static std::vector<std::unique_ptr<CTabViewPage>> MakePages(int systemType);

    // The route selected on the Routes page; -1 when none.
    int GetSelectedRoute() const;
    void SelectRoute(int index);

    const std::string& GetExportText() const { return m_strExport; }

private:
    std::unique_ptr<CPilotDocProcedures> m_procedures;  // before the pages that use it
    std::vector<std::unique_ptr<CTabViewPage>> m_pages;
    std::string m_strExport;
};
