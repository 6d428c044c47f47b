#pragma once

#include <memory>

#include "ui/routes/RouteViewPage.h"

// The "Routes" pages of the two database windows: the route pages over the
// document of their view (through a small IRouteDocument of their own) and
// the application's settings.
class CCompanyDocRoutePage : public CCompRouteViewPage {
public:
    CCompanyDocRoutePage();
    ~CCompanyDocRoutePage() override;

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<IRouteDocument> m_pRoutes;
};

class CPilotDocRoutePage : public CPilotRouteViewPage {
public:
    CPilotDocRoutePage();
    ~CPilotDocRoutePage() override;

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<IRouteDocument> m_pRoutes;
};
