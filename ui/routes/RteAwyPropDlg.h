#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "DATABASE/ROUTES/RouteEditRules.h"
#include "platform/qt/Dialog.h"

class CCompRouteDBRec;
class QComboBox;

// Dialog 127 "Airway Properties": where the route enters and leaves the
// airway element. OK rearranges the route (ApplyAirwayEdit); a refused
// choice is warned about and the dialog stays open.
class CRteAwyPropDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 127, IDC_ENTRY = 1055, IDC_EXIT = 1056, IDC_AIRWAY = 1057, IDC_HELP = 9 };

    explicit CRteAwyPropDlg(QWidget* parent = nullptr);
    ~CRteAwyPropDlg() override;

    void SetAirway(const CVkrDatabaseKey& key, CCompRouteDBRec* route, int index);
    void SetEntryEditable(bool editable) { m_bEntryEditable = editable; }
    void SetLegBudget(int budget) { m_nLegBudget = budget; }
    // Where the airway element stands after OK.
    int GetAirwayIndex() const { return m_nIndex; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CVkrDatabaseKey m_key;
    CCompRouteDBRec* m_pRoute = nullptr;
    int m_nIndex = -1;
    int m_nLegBudget = 0;
    bool m_bEntryEditable = true;
    CAirwayFixes m_fixes;
};
