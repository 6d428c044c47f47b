#pragma once

#include "ui/setup/PropertySheet.h"

class CUserCfg;

// The setup wizard's second page: the GPS receiver the availability
// prediction models ("GPS Type"), offered by FMS system type.
class CSetupRAIMSelPage : public CPropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 615 };
    enum : int {
        IDC_GROUP = 1654,
        IDC_NOTE = 1383,
        IDC_BITMAP = 1336,
        IDC_NR7 = 1647,
        IDC_NR7A = 1648,
        IDC_GNSS10 = 1649,
        IDC_GNSS11 = 1650,
        IDC_GNSS30 = 1651,
        IDC_WAAS10 = 1652,
        IDC_NONE = 1653,
    };

    explicit CSetupRAIMSelPage(CUserCfg* cfg, QWidget* parent = nullptr);

    int GetReceiverType() const { return m_nReceiverType; }
    // Whether a receiver radio is offered for a system type.
    static bool IsOffered(int radio, int systemType);

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;

private:
    CUserCfg* m_pUserCfg;
    int m_nReceiverType;
};
