#pragma once

#include <memory>

#include "gps/GpsPredictionEngine.h"

class CProgressCancelDialog;
class QWidget;

// The progress of a prediction run: dialog 108 with Cancel (Esc), the main
// window disabled while it is open.
class CGpsProgressDlg : public IGpsPredictionProgress {
public:
    enum : unsigned { IDD = 108 };

    explicit CGpsProgressDlg(QWidget* mainWindow);
    ~CGpsProgressDlg() override;

    void Open(unsigned size, int* stopFlag) override;
    void SetPos(unsigned position) override;
    void Close() override;

    // The open dialog (null when closed), for tests.
    CProgressCancelDialog* Dialog() const { return m_pDialog.get(); }
    // Called after every position update of every run (tests press Cancel
    // here); null for none.
    using PosHook = void (*)(CGpsProgressDlg&, unsigned);
    static void SetPosHook(PosHook hook);

private:
    QWidget* m_pMainWindow;
    std::unique_ptr<CProgressCancelDialog> m_pDialog;
};
