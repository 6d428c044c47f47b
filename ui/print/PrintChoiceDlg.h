#pragma once

#include "platform/qt/Dialog.h"

// "Print": the report of a route print job (pilot log, FAA or ICAO flight plan).
class CPrintChoiceDlg : public CDialog {
    Q_OBJECT
public:
    enum { IDD = 140, IDC_FAA = 1083, IDC_PILOT_LOG = 1084, IDC_ICAO = 1259, IDC_HELP = 9 };

    explicit CPrintChoiceDlg(QWidget* parent = nullptr);

    // 1 pilot log, 2 FAA, 3 ICAO; starts at 2, the caller sets the stored kind.
    int m_nChoice = 2;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
};
