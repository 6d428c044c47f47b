#pragma once

#include <string>
#include <utility>
#include <vector>

#include "flightplan/PlanDetails.h"
#include "platform/qt/Dialog.h"

class CPilotInfo;
class CPlaneInfo;

// The base of the flight-plan dialogs: working copies of the stored pilots
// and aircraft, their name lists, and the stores written back at OK.
class CPlanDetailsDlg : public CDialog {
    Q_OBJECT
public:
    // The stores the dialog offers and updates at OK (not owned; set both).
    void SetPilotInfo(CPilotInfo* pilots);
    void SetPlaneInfo(CPlaneInfo* planes);

protected:
    explicit CPlanDetailsDlg(unsigned templateId, QWidget* parent = nullptr);

    // The working copies read from the stores.
    void LoadDetails();
    // The stored names in the combo box; with any stored, the current entry
    // (kept within them) is made current and selected. The slot, -1 when
    // none is stored.
    int FillNames(int comboId, CPlanDetails& details);
    // The combo box's selected slot made current; -1 when none is selected.
    int SelectSlot(int comboId, CPlanDetails& details);
    // CPlanDetails::Apply; a full store is told with "Maximum number of
    // <what> reached.".
    CPlanDetails::EResult ApplyTyped(CPlanDetails& details, const std::string& name,
                                     const std::vector<std::pair<int, std::string>>& values,
                                     const char* what);
    // The working copies written back to the stores.
    void SaveDetails();

    CPlanDetails m_pilots;
    CPlanDetails m_planes;

private:
    CPilotInfo* m_pPilots = nullptr;
    CPlaneInfo* m_pPlanes = nullptr;
};
