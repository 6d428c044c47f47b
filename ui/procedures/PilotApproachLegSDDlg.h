#pragma once

#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "ui/procedures/ProcDialog.h"

// Dialog 289: distance and altitude of a Tier B stepdown fix.
class CPilotApproachLegSDDlg : public CProcDialog {
public:
    enum { IDD = 289, IDC_DISTANCE = 1433, IDC_CONSTRAINT = 1549, IDC_ALTITUDE = 1397, IDC_OK = 1468 };
    explicit CPilotApproachLegSDDlg(const CPilotApproachLegObject& leg, QWidget* parent = nullptr);
    void CopyLegTo(CPilotApproachLegObject& leg) const { leg.Assign(m_leg); }
    const CPilotApproachLegObject& Leg() const { return m_leg; }

    // The stepdown's altitude must stay below it; 0xFFFF: no limit.
    int m_nFafAltitudeLimit = CPilotSSALegObject::kNoAltitude;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;

private:
    // Checks the entry and takes its value; false (after the message) when refused.
    bool TakeEntry(int id);

    CPilotApproachLegObject m_leg;
};
