#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "flightplan/PlanDetails.h"
#include "platform/qt/Dialog.h"
#include "settings/FlightPlanInfo.h"
#include "ui/print/DialogFields.h"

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

    // The field blocks of the dialogs, as tables of control ids.
    using LimitTable = std::span<const std::pair<int, int>>;
    using BoundTable = std::span<const std::pair<int, std::string CFlightPlanInfoFields::*>>;
    using KeyTable = std::span<const std::pair<int, int>>;
    // Each field at most its number of characters (0: no limit), typed in capitals.
    void LimitFields(LimitTable limits);
    // Number boxes of the form; see NumberBox.
    using NumberBoxTable = std::span<const CNumberBox>;
    void NumberBoxes(NumberBoxTable boxes);
    // At OK: false (after the message) when a typed number does not fit its box.
    bool CheckNumberBoxes(NumberBoxTable boxes);
    // The plan's texts into their fields, and back.
    void ShowPlanFields(BoundTable fields, const CFlightPlanInfoFields& plan);
    void ReadPlanFields(BoundTable fields, CFlightPlanInfoFields& plan) const;
    // The stored values of a slot into their fields (by value key).
    void ShowDetailFields(KeyTable fields, const CPlanDetails& details, int slot);
    // The fields' texts by value key, after those already in values.
    void ReadDetailFields(KeyTable fields, std::vector<std::pair<int, std::string>>& values) const;

    CPlanDetails m_pilots;
    CPlanDetails m_planes;

private:
    CPilotInfo* m_pPilots = nullptr;
    CPlaneInfo* m_pPlanes = nullptr;
};
