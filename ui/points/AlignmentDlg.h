#pragma once

#include "ui/points/WaypointDlg.h"

// Dialog 602 "Alignment Point Definition": the waypoint definition dialog
// for a pilot alignment point.
class CAlignmentDlg : public CWaypointDlg {
    Q_OBJECT
public:
    enum : int { IDD = 602 };
    explicit CAlignmentDlg(QWidget* parent = nullptr) : CWaypointDlg(parent, IDD) {}

protected:
    std::string EmptyIdentText() const override { return "Please enter a Alignment ID."; }
};
