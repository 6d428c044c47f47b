#pragma once

#include "ui/print/PlanDetailsDlg.h"

class CFlightPlanInfo;

// "FAA Flight Plan Data": completes the FAA form of a route. Edits the
// given plan data (the settings' form defaults) and offers and stores the
// pilots and aircraft of the two stores.
class CFlightPlanDlg : public CPlanDetailsDlg {
    Q_OBJECT
public:
    enum {
        IDD = 119,
        IDC_VFR = 1645,
        IDC_IFR = 1646,
        IDC_DVFR = 1647,
        IDC_AIRCRAFT = 1256,
        IDC_TYPE = 1045,
        IDC_COLOR = 1047,
        IDC_FUEL_HRS = 1065,
        IDC_FUEL_MINS = 1066,
        IDC_TAS = 1046,
        IDC_ALTITUDE = 1057,
        IDC_HOME_BASE = 1052,
        IDC_ROUTE = 1062,
        IDC_FROM = 1053,
        IDC_TIME = 1054,
        IDC_ABOARD = 1055,
        IDC_TO = 1059,
        IDC_ALTERNATE = 1061,
        IDC_ENROUTE_HRS = 1058,
        IDC_ENROUTE_MINS = 1064,
        IDC_PILOT = 1254,
        IDC_ADDRESS1 = 1049,
        IDC_ADDRESS2 = 1063,
        IDC_PHONE = 1050,
        IDC_CONTACT = 1060,
        IDC_REMARKS = 1051,
        IDC_HELP = 9,
    };

    CFlightPlanDlg(CFlightPlanInfo& plan, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowPilot(int slot);
    void ShowAircraft(int slot);

    CFlightPlanInfo& m_plan;
};
