/*
 * Declares the dialog that yields a segment and a transition name, both to be read after it ended
 * with IDOK.
 */
#pragma once

#include <string>

#include "ui/procedures/ProcDialog.h"

// Dialog 338 "Select Segment": the segment of a SID or STAR a new leg goes into.
class CPilotSidStarSegmentSelectDlg : public CProcDialog {
public:
    enum {
        IDD = 338,
        IDC_RUNWAY = 1550,
        IDC_COMMON = 1479,
        IDC_ENROUTE = 1480,
        IDC_NAME = 1505,
        IDC_OK = 1458
    };
    // The numbers run opposite to the order of the radio buttons on the dialog.
    enum { segEnroute = 1, segCommon = 2, segRunway = 3 };
    CPilotSidStarSegmentSelectDlg(bool runway, bool common, bool enroute, const std::string& name,
                                  QWidget* parent = nullptr);
    int GetSegment() const { return m_nSegment; }
    // Can be filled for a runway or common segment too, so check GetSegment first.
    std::string GetTransitionName() const { return m_name; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_bRunway, m_bCommon, m_bEnroute;
    std::string m_name;
    int m_nSegment = segCommon;
};
