/*
 * Shows the progress of a long operation in one bar and passes a cancel request back through the
 * caller's int. The constructor clears that flag and creates the dialog; the operation then calls
 * SetPos, whose message pump lets a Cancel click reach OnCancel while the work runs.
 */
#include "ui/ProgressCancelDialog.h"

#include <algorithm>
#include <climits>

#include "foundation/ErrLog.h"
#include "platform/qt/MessagePump.h"
#include "ui/GradProgressCtrl.h"

namespace {
constexpr const char* kSrc = "PROGCDLG";

int BarValue(unsigned position)
{
    // A value over INT_MAX, such as 3000000000, becomes 2147483647 rather than a negative int.
    return static_cast<int>(std::min<unsigned>(position, INT_MAX));
}
}  // namespace

CProgressCancelDialog::CProgressCancelDialog(unsigned templateId, int* pCancel, unsigned maxPos,
                                             QWidget* parent)
    : CDialog(templateId, parent), m_pCancel(pCancel), m_nMaxPos(maxPos)
{
    MDN_ASSERT(kSrc, m_pCancel != nullptr);
    if (m_pCancel)
        *m_pCancel = 0;
    Create();
}

CProgressCancelDialog::~CProgressCancelDialog() = default;

bool CProgressCancelDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    RemoveCloseCommand();
    m_pBar = new CGradProgressCtrl;
    if (!SubclassDlgItem(IDC_PROGRESS, m_pBar)) {
        // With a null bar SetPos still pumps events.
        m_pBar = nullptr;
        return false;
    }
    m_pBar->setRange(0, BarValue(m_nMaxPos));
    return true;
}

void CProgressCancelDialog::OnCancel()
{
    // Without a flag nobody could see the request: it is ignored.
    if (!m_pCancel)
        return;
    *m_pCancel = 1;
    EndDialog(IDCANCEL);
}

int CProgressCancelDialog::SetPos(unsigned position)
{
    if (m_pBar)
        m_pBar->setValue(BarValue(std::min(m_nMaxPos, position)));
    PumpMessages();
    return 0;
}
