#pragma once

#include "ui/setup/PropertySheet.h"

class CUserCfg;

// The setup wizard's first page: the FMS software version, which gives the
// system type 0-4 ("Program Mode").
class CSetupIntroPage : public CPropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 149 };
    enum : int {
        IDC_WELCOME = 1386,
        IDC_INTRO = 1387,
        IDC_BITMAP = 1336,
        IDC_TYPE4 = 1382,
        IDC_TYPE3 = 1381,
        IDC_TYPE2 = 1141,
        IDC_TYPE1 = 1142,
        IDC_TYPE0 = 1143,
    };

    explicit CSetupIntroPage(CUserCfg* cfg, QWidget* parent = nullptr);

    int GetSystemType() const { return m_nSystemType; }
    // The radio of a system type; 0 for none.
    static int RadioOf(int systemType);

    bool OnSetActive() override;
    bool OnKillActive() override;

protected:
    bool OnCommand(int id, int code) override;

private:
    // The checked radio gives the selection, stored at once as "Program Mode".
    void TakeSelection();

    int m_nSystemType;
    CUserCfg* m_pUserCfg;
};
