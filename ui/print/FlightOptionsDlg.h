#pragma once

#include "platform/qt/Dialog.h"

class CUserCfg;

// "Flight Options": ground speed, fuel flow and fuel reserves of the leg
// lists and pilot logs. A value out of range is refused as soon as its
// field loses the focus and the value the dialog opened with comes back.
class CFlightOptionsDlg : public CDialog {
    Q_OBJECT
public:
    enum {
        IDD = 137,
        IDC_SPEED = 1073,
        IDC_FLOW = 1074,
        IDC_RESERVES = 1075,
        IDC_FLOW_UNIT = 1299,
        IDC_RESERVES_UNIT = 1300,
        IDC_HELP = 9,
    };

    CFlightOptionsDlg(CUserCfg& cfg, QWidget* parent = nullptr);

    int m_nFuelFlow = 0;
    int m_nFuelReserves = 0;
    int m_nGroundSpeed = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the fields into the members; false when one is not a number.
    bool Exchange();
    void ShowValues();
    // The check of a field that lost the focus.
    void CheckField(int id);

    CUserCfg& m_cfg;
    int m_nPrevFlow = 0;
    int m_nPrevReserves = 0;
    int m_nPrevSpeed = 0;
    bool m_bChecking = false;
};
