#include "ui/SmallSplash.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/MessagePump.h"

namespace {
const CDialogTemplate kSmallSplashTemplate{
    CSmallSplash::IDD,
    "",
    DlgModalFrame | DlgVisible,
    "MS Sans Serif",
    8,
    120,
    40,
    {
        {ControlKind::CText, CSmallSplash::IDC_TEXT, "One Moment Please..", 5, 8, 110, 24, CtlNoPrefix},
    },
};
const CDialogTemplateRegistration kRegistration(kSmallSplashTemplate);
}  // namespace

CSmallSplash::CSmallSplash(QWidget* parent) : CDialog(IDD, parent)
{
    Create();
}

CSmallSplash::~CSmallSplash() = default;

bool CSmallSplash::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Normal weight whatever the dialog font.
    QFont f = font();
    f.setBold(false);
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(f);
    SetDlgItemText(IDC_TEXT, m_strText);
    CenterWindow();
    return true;
}

void CSmallSplash::SetText(const std::string& text)
{
    m_strText = text;
    SetDlgItemText(IDC_TEXT, text);
    PumpMessages();
}
