#pragma once

#include "settings/FlightPlanExtraInfo.h"
#include "ui/print/PlanDetailsDlg.h"

class CFlightPlanInfo;

// "ICAO Flight Plan Data": completes the ICAO form of a route: the items,
// their one-letter codes, and the supplementary information of item 19.
class CIcaoPlanDlg : public CPlanDetailsDlg {
    Q_OBJECT
public:
    enum {
        IDD = 202,
        IDC_AIRCRAFT = 1256,
        IDC_RULES = 1281,
        IDC_FLIGHT_TYPE = 1282,
        IDC_NUMBER = 1264,
        IDC_TYPE = 1045,
        IDC_WAKE = 1280,
        IDC_EQUIPMENT = 1266,
        IDC_EQUIPMENT2 = 1268,
        IDC_FROM = 1053,
        IDC_TIME = 1054,
        IDC_TAS = 1046,
        IDC_SPEED_UNIT = 1279,
        IDC_LEVEL = 1057,
        IDC_LEVEL_KIND = 1283,
        IDC_ROUTE = 1062,
        IDC_TO = 1059,
        IDC_ENROUTE_HRS = 1058,
        IDC_ENROUTE_MINS = 1064,
        IDC_ALTERNATE = 1274,
        IDC_ALTERNATE2 = 1273,
        IDC_OTHER = 1267,
        IDC_FUEL_HRS = 1065,
        IDC_FUEL_MINS = 1066,
        IDC_ABOARD = 1284,
        IDC_DINGHY_NUM = 1427,
        IDC_DINGHY_CAPACITY = 1426,
        IDC_DINGHY_COLOUR = 1428,
        IDC_COLOUR = 1047,
        IDC_REMARKS = 1292,
        IDC_PILOT = 1254,
        IDC_HELP = 9,
    };
    // The item-19 buttons in flag order.
    static const int kFlagButtons[CFlightPlanExtraInfo::kFlagCount];

    CIcaoPlanDlg(CFlightPlanInfo& plan, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    // The aircraft's values; list fields only when the value is not empty
    // unless all is set.
    void ShowAircraft(int slot, bool all);

    CFlightPlanInfo& m_plan;
    CFlightPlanExtraInfo m_extra;
};
