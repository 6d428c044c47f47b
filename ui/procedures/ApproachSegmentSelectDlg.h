/*
 * Declares a small prompt that stores an identifier of at most five characters on OK and hands it
 * out through GetIdentifier.
 */
#pragma once

#include <string>

#include "ui/procedures/ProcDialog.h"

// Dialog 307: the identifier of a new approach transition.
class CApproachSegmentSelectDlg : public CProcDialog {
public:
    enum { IDD = 307, IDC_IDENT = 1504 };
    explicit CApproachSegmentSelectDlg(QWidget* parent = nullptr);
    std::string GetIdentifier() const { return m_ident; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_ident;
};
