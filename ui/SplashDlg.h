#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "platform/qt/Dialog.h"

class CDialogBitmap;
class CGradProgressCtrl;

// The start-up splash (dialog 114): product bitmap, the total progress in the
// upper bar, the file progress in the lower bar, three status texts and a
// Cancel button that sets the caller's cancel flag. Modeless; every progress
// update pumps the event queue.
class CSplashDlg : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 114 };
    enum : int {
        IDC_BITMAP = 1027,
        IDC_STATUS = 1038,
        IDC_STATUS2 = 1196,
        IDC_TOTAL_PROGRESS = 1302,
        IDC_FILE_PROGRESS = 1303,
        IDC_STATUS3 = 1337,
    };

    // Sets the flag to 0 and creates the dialog modeless.
    explicit CSplashDlg(int* pCancel, QWidget* parent = nullptr);
    ~CSplashDlg() override;

    void SetStatusText(const std::string& text);   // between the bars
    void SetStatusText2(const std::string& text);  // above the upper bar
    void SetStatusText3(const std::string& text);  // at the bottom
    void SetCancelText(const std::string& text);

    // Shows the upper / lower bar, takes its total and puts it at 0 (as a
    // progress update).
    void ShowTotalProgress(unsigned total);
    void ShowFileProgress(unsigned total);
    // Position := done * range / total, at most the range; then pumps events.
    // Without a total the update is refused with an assertion. A bar takes
    // a new position at most every kRepaintMs (repainting it costs more than
    // most steps of a load); a position held back is shown when that time
    // has passed, at the next handling of events.
    int SetTotalProgress(int done);
    int SetFileProgress(int done);
    static constexpr int kRepaintMs = 50;
    // The clock the interval is measured on, in milliseconds; a monotonic
    // clock unless replaced (tests step their own).
    using Clock = std::function<qint64()>;
    void SetClock(Clock clock);
    // The position each bar shows or is about to show.
    int GetTotalPosition() const { return m_total.position; }
    int GetFilePosition() const { return m_file.position; }
    int PumpMessages();

    CGradProgressCtrl* TotalBar() const { return m_total.ctrl; }
    CGradProgressCtrl* FileBar() const { return m_file.ctrl; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    // A bar, its position, when it last took one (-1: never), and the timer
    // that shows a position held back.
    struct CBar {
        CGradProgressCtrl* ctrl = nullptr;
        int position = 0;
        qint64 shownAt = -1;
        QTimer* pending = nullptr;
    };
    void InitBar(CBar& bar, int id, unsigned range);
    void ShowPosition(CBar& bar);
    // Milliseconds left before the bar may take a new position (0: now).
    qint64 WaitLeft(const CBar& bar) const;
    bool SetBarPosition(CBar& bar, unsigned total, unsigned range, int done);

    CDialogBitmap* m_pBitmap = nullptr;
    Clock m_clock;
    CBar m_total;
    CBar m_file;
    int* m_pCancel;
    unsigned m_nTotalRange = 1000;
    unsigned m_nFileRange = 1000;
    unsigned m_nTotal = 0;
    unsigned m_nFileTotal = 0;
};
