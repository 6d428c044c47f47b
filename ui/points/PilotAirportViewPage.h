#pragma once

#include "ui/points/PointViewPage.h"

// The "Airports" tab of the pilot database window (template 195): the pilot
// airports with elevation, variation and references, New/Edit/Delete
// through the pilot airport dialog and the printed list.
class CPilotAirportViewPage : public CPointViewPage {
    Q_OBJECT
public:
    CPilotAirportViewPage();
    ~CPilotAirportViewPage() override;

protected:
    std::string CountLine(int count) const override;
    std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) override;
    void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) override;
};
