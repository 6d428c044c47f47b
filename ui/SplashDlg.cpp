/*
 * Shows start-up progress in two bars with status texts and turns Cancel into the caller's flag.
 * ShowTotalProgress or ShowFileProgress sets a bar's total and must come before its Set call,
 * which scales the count and either shows the position at once or leaves it to the bar's timer.
 * Both bars share SetBarPosition, WaitLeft and ShowPosition, and one clock. Accepted Set updates
 * pump events, which also lets held-back positions and Cancel clicks through.
 */
#include "ui/SplashDlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <cstdint>

#include "foundation/ErrLog.h"
#include "platform/qt/MessagePump.h"
#include "ui/DialogBitmap.h"
#include "ui/GradProgressCtrl.h"

namespace {
constexpr const char* kSrc = "SPLASH";
constexpr unsigned kProductBitmap = 134;

const CDialogTemplate kSplashTemplate{
    CSplashDlg::IDD,
    "",
    DlgVisible,
    "MS Sans Serif",
    8,
    185,
    142,
    {
        {ControlKind::Bitmap, -1, "", 51, 8, 0, 0, 0, 576},
        {ControlKind::PushButton, CSplashDlg::IDC_BITMAP, "", 10, 4, 35, 35, CtlDisabled},
        {ControlKind::CText, -1, "Version 25.8", 89, 29, 80, 8},
        {ControlKind::CText, CSplashDlg::IDC_STATUS2, "", 13, 41, 158, 8},
        {ControlKind::Progress, CSplashDlg::IDC_TOTAL_PROGRESS, "", 10, 52, 165, 14},
        {ControlKind::LText, CSplashDlg::IDC_STATUS, "", 10, 72, 165, 8},
        {ControlKind::Progress, CSplashDlg::IDC_FILE_PROGRESS, "", 10, 84, 165, 14},
        {ControlKind::PushButton, IDCANCEL, "&Cancel Load", 63, 103, 59, 14},
        {ControlKind::LText, CSplashDlg::IDC_STATUS3, "", 13, 121, 157, 16},
    },
};
const CDialogTemplateRegistration kRegistration(kSplashTemplate);
}  // namespace

CSplashDlg::CSplashDlg(int* pCancel, QWidget* parent) : CDialog(IDD, parent), m_pCancel(pCancel)
{
    QElapsedTimer monotonic;
    monotonic.start();
    m_clock = [monotonic] { return monotonic.elapsed(); };
    if (m_pCancel)
        *m_pCancel = 0;
    Create();
}

CSplashDlg::~CSplashDlg() = default;

bool CSplashDlg::OnInitDialog()
{
    m_pBitmap = new CDialogBitmap;
    bool ok = SubclassDlgItem(IDC_BITMAP, m_pBitmap);
    if (ok)
        m_pBitmap->SetBitmap(kProductBitmap);
    CDialog::OnInitDialog();
    CenterWindow();
    RemoveCloseCommand();

    InitBar(m_total, IDC_TOTAL_PROGRESS, m_nTotalRange);
    InitBar(m_file, IDC_FILE_PROGRESS, m_nFileRange);
    const bool total = m_total.ctrl != nullptr;
    const bool file = m_file.ctrl != nullptr;

    // White texts on black.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(lp);
    }
    return total && file;
}

void CSplashDlg::OnCancel()
{
    if (m_pCancel)
        *m_pCancel = 1;
    EndDialog(IDCANCEL);
}

void CSplashDlg::SetStatusText(const std::string& text)
{
    SetDlgItemText(IDC_STATUS, text);
}

void CSplashDlg::SetStatusText2(const std::string& text)
{
    SetDlgItemText(IDC_STATUS2, text);
}

void CSplashDlg::SetStatusText3(const std::string& text)
{
    SetDlgItemText(IDC_STATUS3, text);
}

void CSplashDlg::SetCancelText(const std::string& text)
{
    SetDlgItemText(IDCANCEL, text);
}

void CSplashDlg::InitBar(CBar& bar, int id, unsigned range)
{
    bar.ctrl = new CGradProgressCtrl;
    if (!SubclassDlgItem(id, bar.ctrl)) {
        // A null ctrl marks a bar that can't be used; SetBarPosition checks it before it touches
        // the timer, which is then null too.
        bar.ctrl = nullptr;
        return;
    }
    bar.ctrl->setRange(0, static_cast<int>(range));
    bar.pending = new QTimer(this);
    bar.pending->setSingleShot(true);
    bar.pending->setTimerType(Qt::PreciseTimer);
    // The lambda refers to the bar itself, so InitBar may only be given a bar that lives as long
    // as the dialog, as m_total and m_file do.
    connect(bar.pending, &QTimer::timeout, this, [this, &bar] {
        // A timer may fire a little early: never sooner than the interval.
        if (const qint64 left = WaitLeft(bar); left > 0)
            bar.pending->start(static_cast<int>(left));
        else
            ShowPosition(bar);
    });
}

void CSplashDlg::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    // Times from the old clock mean nothing on the new one; -1 lets the next position show at
    // once.
    m_total.shownAt = m_file.shownAt = -1;
}

qint64 CSplashDlg::WaitLeft(const CBar& bar) const
{
    if (bar.shownAt < 0)
        return 0;
    const qint64 since = m_clock() - bar.shownAt;
    // Shown at 100, the bar has 20 ms left at 130 and none at 150. A clock that went backwards
    // gives 0 too, so the bar doesn't wait for it to catch up.
    return since >= 0 && since < kRepaintMs ? kRepaintMs - since : 0;
}

void CSplashDlg::ShowPosition(CBar& bar)
{
    bar.ctrl->setValue(bar.position);
    bar.shownAt = m_clock();
}

bool CSplashDlg::SetBarPosition(CBar& bar, unsigned total, unsigned range, int done)
{
    if (total == 0 || !bar.ctrl) {
        MDN_ASSERT(kSrc, false);
        return false;
    }
    // Unsigned, as the callers count: a negative count is a huge one.
    const std::uint64_t pos = std::uint64_t{static_cast<unsigned>(done)} * range / total;
    // Done 50 of 200 with range 1000 gives 250; done -1 counts as 4294967295 and ends at 1000. The
    // 64-bit product of two 32-bit values can't overflow.
    bar.position = static_cast<int>(std::min<std::uint64_t>(pos, range));
    if (bar.position == bar.ctrl->value()) {
        // The bar already shows this value, so nothing is left for the timer to do.
        bar.pending->stop();
    } else if (const qint64 left = WaitLeft(bar); left == 0) {
        bar.pending->stop();
        ShowPosition(bar);
    } else if (!bar.pending->isActive()) {
        // A running timer is left alone, since it reads bar.position when it fires and so shows
        // the newest value.
        bar.pending->start(static_cast<int>(left));
    }
    return true;
}

void CSplashDlg::ShowTotalProgress(unsigned total)
{
    if (m_total.ctrl)
        m_total.ctrl->show();
    m_nTotal = total;
    // The 0 passes the same interval check, so a bar updated just before may keep its old position
    // for a moment.
    SetBarPosition(m_total, m_nTotal, m_nTotalRange, 0);
}

void CSplashDlg::ShowFileProgress(unsigned total)
{
    if (m_file.ctrl)
        m_file.ctrl->show();
    m_nFileTotal = total;
    SetBarPosition(m_file, m_nFileTotal, m_nFileRange, 0);
}

int CSplashDlg::SetTotalProgress(int done)
{
    if (SetBarPosition(m_total, m_nTotal, m_nTotalRange, done))
        PumpMessages();
    return 0;
}

int CSplashDlg::SetFileProgress(int done)
{
    if (SetBarPosition(m_file, m_nFileTotal, m_nFileRange, done))
        PumpMessages();
    return 0;
}

// The :: in the body picks the free function; without it the method would call itself endlessly.
int CSplashDlg::PumpMessages()
{
    ::PumpMessages();
    return 0;
}
