#pragma once

#include "platform/qt/Dialog.h"
#include "settings/SatBlackball.h"

class CAlmanac;
class CUserCfg;
class QListWidget;

// "Exclude Satellites" (dialog 107): the satellites of the loaded almanac,
// a selected row ("x") excluded from every prediction. Works on a copy of
// the settings' set; OK stores it and saves the settings.
class CSatBlackballDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 107, IDC_SATELLITES = 1019, IDC_NONE = 1021, IDC_HELP = 9 };

    // The settings' set is copied now; almanac null: an empty list.
    CSatBlackballDlg(CUserCfg* cfg, const CAlmanac* almanac, QWidget* parent = nullptr);

    const CSatBlackball& GetSet() const { return m_set; }
    int GetRowCount() const { return m_nRows; }
    int GetRowSatellite(int row) const { return row >= 0 && row < m_nRows ? m_rowIds[row] : 0; }
    QListWidget* List() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowSet();
    void TakeSet();

    CUserCfg* m_pCfg;
    const CAlmanac* m_pAlmanac;
    CSatBlackball m_set;
    int m_nRows = 0;
    int m_rowIds[CSatBlackball::kSatellites] = {};
};
