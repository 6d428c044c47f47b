#pragma once

#include "ui/points/PointViewPage.h"

// The "Waypoints" tab of the pilot database window (template 179): the
// pilot waypoints with their references, New/Edit/Delete through the pilot
// waypoint dialog, the waypoint text import and the printed list.
class CPilotWaypointViewPage : public CPointViewPage {
    Q_OBJECT
public:
    CPilotWaypointViewPage();
    ~CPilotWaypointViewPage() override;

protected:
    std::string CountLine(int count) const override;
    std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) override;
    void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) override;
};
