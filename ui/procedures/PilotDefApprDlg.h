#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/ApproachRules.h"
#include "DATABASE/PROCEDURES/NearbyPoints.h"
#include "ui/procedures/LegListEditor.h"
#include "ui/procedures/ProcDialog.h"

class IProcEditDoc;
class QTreeWidget;

// Dialog 305 "Pilot Defined Approach": one pilot approach to a runway, its
// facility, FAF, EOA, altitudes and flight path angle, and the legs of its
// approach transitions, final segment and missed approach. The rules that
// need no window are CApproachRules'.
class CPilotDefApprDlg : public CProcDialog {
public:
    enum {
        IDD = 305,
        IDC_AIRPORT = 1461,
        IDC_PLAIN_NAME = 1030,
        IDC_RUNWAY = 1462,
        IDC_RUNWAY_LIST = 1034,
        IDC_TYPE = 1502,
        IDC_FACILITY = 1501,
        IDC_FACILITY_LIST = 1497,
        IDC_FREQ = 1495,
        IDC_FAF = 1500,
        IDC_FAF_LIST = 1498,
        IDC_FAF_CONSTRAINT = 1588,
        IDC_FAF_ALT = 1590,
        IDC_FAF_FT = 1605,
        IDC_EOA = 1477,
        IDC_EOA_LIST = 1499,
        IDC_EOA_CONSTRAINT = 1589,
        IDC_EOA_ALT = 1592,
        IDC_EOA_FT = 1606,
        IDC_TRANSITION = 1503,
        IDC_FPA = 1403,
        IDC_GROUP = 1547,
        IDC_COURSE_LABEL = 1441,
        IDC_COURSE = 1396,
        IDC_COURSE_UNIT = 1586,
        IDC_DISTANCE = 1397,
        IDC_LIST = 1496,
        IDC_INSERT = 1027,
        IDC_EDIT = 1028,
        IDC_DELETE = 1029,
        IDC_DONE = 1458,
    };
    CPilotDefApprDlg(int mode, CPilotApproachData* approach, QWidget* parent = nullptr);
    ~CPilotDefApprDlg() override;

    void RefreshLegList();
    void InsertLeg() override;
    void EditLeg() override;
    void DeleteLeg() override;
    void ShiftKeysAfterNewRecord(const CVkrDatabaseKey& key);
    bool TransitionExists(const std::string& ident) const;

    CApproachRules* Rules() { return m_rules.get(); }

    IProcEditDoc* m_pDoc = nullptr;  // the pilot document, set before the dialog runs

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TierB() const { return m_nSystemType == 2; }
    CPilotLegList* SegmentList(int segment) const;
    CPilotSSATrans* SelectedTransition() const;
    void EnableApproachFields(bool enable);
    void UpdateFacilityFields();
    void ShowFacilityFrequency();
    std::string GetKeyText(const CVkrDatabaseKey& key) const;
    void ShowPreviousLegToEoa();
    void ShowFafAltitude();
    void ShowEoaAltitude();
    void ShowFpa(const std::optional<std::string>& text);
    void RefillApproachTypes(bool afterRunway);
    void CollectDefinedTypes();
    void OnAirportEntry();
    void OnRunwayEntry();
    bool AcceptRunway(const std::string& name);
    void ChooseRunway();
    void OnTypeChange();
    void OnFacilityEntry();
    void ChooseFacility();
    bool SearchPoint(int entryId, CVkrDatabaseKey& key);
    void OnFafEntry();
    void OnEoaEntry();
    void ChooseFix(bool faf);
    // Leaving the course or distance entry (id).
    void OnInboundEntry(int id);
    // Whether the course or distance entry is empty or inside its range; a
    // text outside it is refused as typed (message, focus) when asked to.
    bool InboundEntryInRange(int id, bool refuse);
    // The message; the entry keeps its text, selected, the focus and its modified flag.
    void RefuseEntry(int id, const std::string& message);
    void OnFpaEntry();
    void OnAltitudeEntry(bool faf);
    void OnTransitionEntry();
    void OnDone();
    bool RunLegSelect(std::size_t position, int segment, CPilotApproachLegObject& leg,
                      const CPilotSSALegObject* previous, const CPilotSSALegObject* next);
    bool RunLegInput(int segment, CPilotApproachLegObject& leg, const CPilotSSALegObject* previous,
                     const CPilotSSALegObject* next);
    // The leg list: the transition's legs, the header row, the final
    // segment, the EOA row and the missed approach.
    std::vector<CLegListEditor::SPart> LegListParts() const;
    // The columns of a final segment leg: its role, and the points defined by coordinates.
    void FinalLegColumns(const CPilotSSALegObject& leg, CLegListEditor::SColumns& columns) const;
    void TakeBackAdvanced(int segment, CPilotSSALegObject* leg);
    std::string FromFixText(int segment, std::size_t position, const CPilotSSALegObject* previous,
                            CPilotSSALegObject& leg) const;
    double EnteredCourse() const;

    int m_nMode;
    CPilotApproachData* m_pData;
    std::unique_ptr<CApproachRules> m_rules;
    int m_nSystemType = 0;
    bool m_bMagnetic = true;
    int m_nAdvancedRemoval = 0;
    std::vector<std::uint8_t> m_definedTypes;
    SPointList m_nearby[5];
    CLegListEditor m_legs;
};
