/*
 * Shows a short waiting text in a box that fits itself to it. Initialisation records the
 * template's sizes, and SetText later replaces the label's text and calls FitText, which measures
 * from those recorded sizes, so the box can shrink again after a long text. Pumping events at the
 * end of SetText gives the new text a chance to be painted while the caller is busy.
 */
#include "ui/SmallSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>

#include "platform/qt/ElidePath.h"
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

// Room a grown text keeps beside its widest line, so that it never wraps.
constexpr int kSlack = 2;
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
    // Taken before FitText resizes anything; without these sizes FitText does nothing.
    if (const QWidget* label = GetDlgItem(IDC_TEXT)) {
        m_templateText = label->geometry();
        m_templateSize = size();
    }
    SetDlgItemText(IDC_TEXT, m_strText);
    FitText();
    CenterWindow();
    return true;
}

void CSmallSplash::SetText(const std::string& text)
{
    m_strText = text;
    // FitText may leave shortened lines in the label, so the full text has to be set again before
    // each fit.
    SetDlgItemText(IDC_TEXT, text);
    if (FitText())
        CenterWindow();
    PumpMessages();
}

bool CSmallSplash::FitText()
{
    auto* label = GetDlgItemAs<QLabel>(IDC_TEXT);
    if (!label || m_templateText.isEmpty())
        return false;
    // Every line whole where it fits: the box grows up to half the screen's
    // width, and as many lines high as the text has.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int margins = m_templateSize.width() - m_templateText.width();
    // At least the template's width, which keeps the bounds of the clamp below in order.
    const int widest =
        screen ? std::max(m_templateText.width(), screen->availableGeometry().width() / 2 - margins)
               : m_templateText.width();
    const QFontMetrics fm(label->font());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    int need = 0;
    for (const QString& line : lines)
        need = std::max(need, fm.horizontalAdvance(line) + kSlack);
    const int width = std::clamp(need, m_templateText.width(), widest);
    QStringList shown;
    for (const QString& line : lines)
        shown.append(ElidePath(line, fm, width - kSlack));
    label->setText(shown.join(QLatin1Char('\n')));
    const int height =
        std::max(m_templateText.height(), static_cast<int>(lines.size()) * fm.lineSpacing() + fm.descent());
    // With a template text 200 wide in a 220 box, a line needing 300 gives a box 320 wide, if the
    // screen allows it.
    const QSize box(m_templateSize.width() + width - m_templateText.width(),
                    m_templateSize.height() + height - m_templateText.height());
    label->resize(width, height);
    if (box == size())
        return false;
    setFixedSize(box);
    return true;
}
