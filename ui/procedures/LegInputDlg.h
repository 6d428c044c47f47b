/*
 * Edits a single procedure leg in a modal dialog that keeps its own working leg, m_leg. The
 * caller's leg comes in as a const reference and the result leaves only through CopyLegTo or Leg,
 * so a cancelled dialog leaves the caller's leg as it was. Preparation such as LockFix or
 * SetFixText belongs between construction and running the dialog. Afterwards the caller reads
 * GetCreatedKeys whatever the result, and takes the leg only on OK.
 */
#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/NearbyPoints.h"
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "ui/procedures/ProcDialog.h"

class IProcEditDoc;

// The "Leg Input" dialog over the template of a leg type (342..367): shows
// the leg type's fields, takes each into the working leg when the pilot
// leaves it, looks fixes, navaids and arc centres up, and checks on OK.
class CLegInputDlg : public CProcDialog {
public:
    enum {
        IDC_FIX_LABEL = 1440,
        IDC_FIX = 1045,
        IDC_FIX_LIST = 1533,
        IDC_OVERFLY = 1531,
        IDC_FROMFIX_LABEL = 1451,
        IDC_FROMFIX = 1046,
        IDC_NAVAID_LABEL = 1444,
        IDC_NAVAID = 1449,
        IDC_NAVAID_LIST = 1534,
        IDC_ARC_LABEL = 1453,
        IDC_ARC = 1047,
        IDC_ARC_LIST = 1535,
        IDC_COURSE_LABEL = 1441,
        IDC_COURSE = 1396,
        IDC_COURSE_UNIT = 1586,
        IDC_RADIAL_LABEL = 1442,
        IDC_RADIAL = 1530,
        IDC_DIST_LABEL = 1443,
        IDC_DIST = 1433,
        IDC_RNP_LABEL = 1452,
        IDC_RNP = 1529,
        IDC_HOLD_LABEL = 1454,
        IDC_HOLD = 1532,
        IDC_HOLD_UNIT = 1584,
        IDC_TURN_GROUP = 1447,
        IDC_LEFT = 1437,
        IDC_RIGHT = 1438,
        IDC_NONE = 1439,
        IDC_ALT_LABEL = 1445,
        IDC_ALT_CONSTRAINT = 1456,
        IDC_ALT1 = 1539,
        IDC_ALT2 = 1540,
        IDC_SPEED_LABEL = 1446,
        IDC_SPEED_CONSTRAINT = 1457,
        IDC_SPEED = 1073,
        IDC_OK = 1458,
        IDC_PICTURE = 1600,
    };

    CLegInputDlg(unsigned templateId, const CVkrDatabaseKey& airportKey, const CPilotSSALegObject& leg,
                 const CPilotSSALegObject* previous, const CPilotSSALegObject* next, IProcEditDoc* doc,
                 const std::string& fromFixText, QWidget* parent = nullptr);

    // Only sets a flag, as SetFixText only stores its text: neither touches a control, so both can
    // be called before the dialog is shown.
    void LockFix() { m_bFixLocked = true; }
    void SetFixText(const std::string& text) { m_fixText = text; }
    void CopyLegTo(CPilotSSALegObject& leg) const { leg.Assign(m_leg); }
    const CPilotSSALegObject& Leg() const { return m_leg; }
    // Pilot points stored while the dialog was open stay stored after Cancel, so the caller has to
    // renumber its own keys from this list in both cases.
    const CKeyList& GetCreatedKeys() const { return m_createdKeys; }

    int m_nApproachFixMode = 0;
    int m_nAtOnly = 0;
    int m_nEndOfApproach = 0;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;

private:
    bool ApproachTierB() const;
    void ShowFields();
    void LoadLeg();
    std::string CourseText(double value) const;
    void OnConstraintChange();
    void OnAltitudeEntry(int id);
    void OnCourseEntry(int id);
    // False after refusing a course or radial text outside 0 to 360.
    bool CourseEntryInRange(int id, double& typed);
    void LookUp(int id);
    void ChooseFromNearby(int id);
    void ShowArcRadius();
    double ComputeArcRadius();
    CVkrDatabaseKey* EntryKey(int id);
    bool OnOkButton();
    void Refuse(int id, const std::string& message, const std::string& caption, bool warning, bool empty);

    CPilotSSALegObject m_leg;
    // The neighbours are borrowed, not owned. Either may be null, as for the first or last leg of
    // a procedure, and both must outlive the dialog, so the leg lists must not change while it
    // runs.
    const CPilotSSALegObject* m_pPrevious;
    const CPilotSSALegObject* m_pNext;
    IProcEditDoc* m_pDoc;
    CVkrDatabaseKey m_airportKey;
    std::string m_fromFixText;
    std::string m_fixText;
    bool m_bFixLocked = false;
    int m_nSystemType = 0;
    bool m_bMagnetic = true;
    SPointList m_sources[5];
    CKeyList m_createdKeys;
};
