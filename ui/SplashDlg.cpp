#include "ui/SplashDlg.h"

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

    m_pTotalBar = new CGradProgressCtrl;
    m_pFileBar = new CGradProgressCtrl;
    const bool total = SubclassDlgItem(IDC_TOTAL_PROGRESS, m_pTotalBar);
    const bool file = SubclassDlgItem(IDC_FILE_PROGRESS, m_pFileBar);
    if (total)
        m_pTotalBar->setRange(0, static_cast<int>(m_nTotalRange));
    else
        m_pTotalBar = nullptr;
    if (file)
        m_pFileBar->setRange(0, static_cast<int>(m_nFileRange));
    else
        m_pFileBar = nullptr;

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

bool CSplashDlg::SetBarPosition(CGradProgressCtrl* bar, unsigned total, unsigned range, int done)
{
    if (total == 0 || !bar) {
        MDN_ASSERT(kSrc, false);
        return false;
    }
    // Unsigned, as the callers count: a negative count is a huge one.
    const std::uint64_t pos = std::uint64_t{static_cast<unsigned>(done)} * range / total;
    bar->setValue(static_cast<int>(std::min<std::uint64_t>(pos, range)));
    return true;
}

void CSplashDlg::ShowTotalProgress(unsigned total)
{
    if (m_pTotalBar)
        m_pTotalBar->show();
    m_nTotal = total;
    SetBarPosition(m_pTotalBar, m_nTotal, m_nTotalRange, 0);
}

void CSplashDlg::ShowFileProgress(unsigned total)
{
    if (m_pFileBar)
        m_pFileBar->show();
    m_nFileTotal = total;
    SetBarPosition(m_pFileBar, m_nFileTotal, m_nFileRange, 0);
}

int CSplashDlg::SetTotalProgress(int done)
{
    if (SetBarPosition(m_pTotalBar, m_nTotal, m_nTotalRange, done))
        PumpMessages();
    return 0;
}

int CSplashDlg::SetFileProgress(int done)
{
    if (SetBarPosition(m_pFileBar, m_nFileTotal, m_nFileRange, done))
        PumpMessages();
    return 0;
}

int CSplashDlg::PumpMessages()
{
    ::PumpMessages();
    return 0;
}
