#pragma once

#include <vector>

#include "platform/qt/Dialog.h"

class CUserCfg;

// The "Preferences" dialog: start-up options, display options, the GPS
// receiver offered by FMS system type, and the feature lockout. OK writes
// the settings back and saves them all.
class CPreferencesDlg : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 138 };
    enum : int {
        IDC_LOAD_ALMANAC = 1077,
        IDC_LOAD_NAV = 1076,
        IDC_LOAD_PILOT = 1134,
        IDC_LOAD_COMPANY = 1133,
        IDC_FUEL_LBS = 1293,
        IDC_SHOW_HOLDS = 1213,
        IDC_AUTO_EXPAND = 1645,
        IDC_RECEIVER = 1189,
        IDC_SA_OFF = 1476,
        IDC_DISABLE_PILOT = 1211,
        IDC_DISABLE_COMPANY = 1212,
        IDC_MAGNETIC = 1079,
        IDC_HELP = 9,
    };

    CPreferencesDlg(CUserCfg* cfg, QWidget* parent = nullptr);

    // The receiver entries of a system type: names and receiver type codes.
    static std::vector<std::pair<std::string, int>> ReceiversOf(int systemType);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void OnDisableCompany();
    void OnDisablePilot();
    void OnReceiverChanged();
    int SelectedReceiver() const;

    CUserCfg* m_pUserCfg;
    std::vector<int> m_receiverCodes;  // by list position
    int m_nLockout = 0;
};
