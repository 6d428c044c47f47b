/*
 * Declares a dialog that returns one of three options and a replacement name. Read GetOption
 * first: GetNewTransitionID can hold text typed before a different option was chosen.
 */
#pragma once

#include <string>

#include "ui/procedures/ProcDialog.h"

// Dialog 339: what to do with a leg whose new enroute transition name is taken.
class CDuplicateSegmentIDOptionDlg : public CProcDialog {
public:
    enum { IDD = 339, IDC_YES = 1552, IDC_NEW = 1553, IDC_IDENT = 1505, IDC_DISCARD = 1554, IDC_OK = 1458 };
    enum { optionInsert = 0, optionNew = 1, optionDiscard = 2 };
    explicit CDuplicateSegmentIDOptionDlg(QWidget* parent = nullptr);
    int GetOption() const { return m_nOption; }
    std::string GetNewTransitionID() const { return m_ident; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_ident;
    // Discard is the starting value, so no insertion is implied before a button is clicked.
    int m_nOption = optionDiscard;
};
