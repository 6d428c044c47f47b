/*
 * Edits a short title and holds it to a fixed set of characters. FilterTitle is the one rule,
 * applied to the starting title, after a change in the edit and again on OK. m_strTitle carries
 * the text in and out, and it already follows the edit before OK is pressed.
 */
#include "ui/DBTitleDialog.h"

#include <QLineEdit>
#include <cctype>
#include <cstring>

namespace {
const CDialogTemplate kTitleTemplate{
    DBTitleDialog::IDD,
    "Database Title",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    186,
    55,
    {
        {ControlKind::LText, -1, "Title:", 7, 9, 25, 8},
        {ControlKind::Edit, DBTitleDialog::IDC_TITLE, "", 35, 7, 144, 14},
        {ControlKind::DefPushButton, IDOK, "OK", 75, 34, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 129, 34, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTitleTemplate);
}  // namespace

DBTitleDialog::DBTitleDialog(QWidget* parent) : CDialog(IDD, parent) {}

DBTitleDialog::~DBTitleDialog() = default;

std::string DBTitleDialog::FilterTitle(const std::string& text)
{
    static const char* const kOthers = " #$%()*+-./:<=>?[]@";
    std::string out;
    // The limit counts characters read, not kept: 24 characters with 4 refused ones give 20.
    for (std::size_t i = 0; i < text.size() && i < kMaxTitle; ++i) {
        const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[i])));
        // strchr also finds the closing zero of kOthers, hence the test for 0. Bytes from 0x80 up
        // are kept away from isalnum, whose answer for them depends on the locale.
        if ((c < 0x80 && std::isalnum(c)) || (c != 0 && std::strchr(kOthers, c)))
            out += static_cast<char>(c);
    }
    return out;
}

bool DBTitleDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TITLE, FilterTitle(m_strTitle));
    CenterWindow();
    return true;
}

void DBTitleDialog::OnOK()
{
    m_strTitle = FilterTitle(GetDlgItemText(IDC_TITLE));
    CDialog::OnOK();
}

bool DBTitleDialog::OnCommand(int id, int code)
{
    if (id == IDC_TITLE && code == EN_CHANGE && !m_bFiltering) {
        const std::string typed = GetDlgItemText(IDC_TITLE);
        const std::string kept = FilterTitle(typed);
        m_strTitle = kept;
        // The edit is rewritten only when the filter changed something, such as "ab!" to "AB", so
        // accepted typing leaves the cursor alone. The flag keeps a change notice from this
        // rewrite from being filtered again.
        if (kept != typed) {
            m_bFiltering = true;
            SetDlgItemText(IDC_TITLE, kept);
            if (auto* edit = GetDlgItemAs<QLineEdit>(IDC_TITLE))
                edit->setCursorPosition(static_cast<int>(edit->text().size()));
            m_bFiltering = false;
        }
        return true;
    }
    return CDialog::OnCommand(id, code);
}
