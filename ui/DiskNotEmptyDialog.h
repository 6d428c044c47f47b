#pragma once

#include "platform/qt/Dialog.h"

class CUserCfg;

// "This disk is not empty..." before an export writes to a folder that
// holds files (dialog 617). Its "Don't show me this warning again." governs
// this warning only (the setting "DontShowDiskNotEmpty"); the clearing of
// the folder afterwards asks on its own about files of other kinds and never
// deletes them.
class CDiskNotEmptyDialog : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 617 };
    enum : int {
        IDC_TEXT = 1661,
        IDC_ICON = 1662,
        IDC_DONT_SHOW = 1645,
    };

    // cfg: the settings holding the don't-show flag (none: always shown).
    CDiskNotEmptyDialog(QWidget* parent, CUserCfg* cfg);
    ~CDiskNotEmptyDialog() override;

    // IDOK at once, without a window, while the don't-show flag is set.
    int DoModal() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CUserCfg* m_pCfg;
};
