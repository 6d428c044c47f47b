#pragma once

#include "ui/points/PointViewPage.h"

// The "Waypoints" tab of the company database window (template 179):
// company waypoints by identifier and position, with the text import.
class CCompanyWaypointViewPage : public CPointViewPage {
    Q_OBJECT
public:
    CCompanyWaypointViewPage();
    ~CCompanyWaypointViewPage() override;

protected:
    std::string CountLine(int count) const override;
    std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) override;
    void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) override;
};

// The "Airports" tab of the company database window (template 195):
// company airports with elevation and magnetic variation.
class CCompanyAirportViewPage : public CPointViewPage {
    Q_OBJECT
public:
    CCompanyAirportViewPage();
    ~CCompanyAirportViewPage() override;

protected:
    std::string CountLine(int count) const override;
    std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) override;
    void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) override;
};
