#pragma once

#include <string>

#include "platform/qt/Dialog.h"

class QCheckBox;

// "Leg Options" (dialog 105): the ground speed (100-999 kt) and the
// oceanic/remote flag of the leg from one waypoint to the next.
class CWptOptionDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 105, IDC_OCEANIC = 1010, IDC_SPEED = 1011, IDC_FROM = 1612, IDC_TO = 1613 };

    explicit CWptOptionDlg(QWidget* parent = nullptr);

    int m_bOceanic = 1;
    int m_nSpeed = 400;
    std::string m_strFrom;
    std::string m_strTo;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
