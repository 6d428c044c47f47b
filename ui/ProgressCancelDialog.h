#pragma once

#include "platform/core/Progress.h"
#include "platform/qt/Dialog.h"

class CGradProgressCtrl;

// A modeless dialog with one progress bar (control 1302, range 0 to the
// maximum) whose Cancel or Escape sets the caller's flag. Each position
// update pumps the event queue.
class CProgressCancelDialog : public CDialog, public IProgressPos {
    Q_OBJECT
public:
    enum : int { IDC_PROGRESS = 1302 };

    // Sets the flag to 0 (a null flag is an assertion, and cancel requests
    // are then ignored) and creates the dialog from the template.
    CProgressCancelDialog(unsigned templateId, int* pCancel, unsigned maxPos, QWidget* parent = nullptr);
    ~CProgressCancelDialog() override;

    // Bar position := min(maximum, position); then pumps events.
    int SetPos(unsigned position) override;

    CGradProgressCtrl* Bar() const { return m_pBar; }
    unsigned GetMaxPos() const { return m_nMaxPos; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    int* m_pCancel;
    CGradProgressCtrl* m_pBar = nullptr;
    unsigned m_nMaxPos;
};
