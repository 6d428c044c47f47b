/*
 * Lets the user type or browse for the drive or folder of a disk, optionally with two check boxes.
 * OnInitDialog copies the members into the controls, and OnOK copies them back once the drive text
 * passes its checks. Browsing changes only the edit field, so a choice made there still goes
 * through OnOK. AskForDisk wraps a whole run for callers that need just the folder.
 */
#include "ui/InsertDiskDialog.h"

#include "platform/core/MessageBox.h"
#include "platform/qt/KeyboardFocus.h"
#include "ui/SelectFolder.h"

namespace {
const CDialogTemplate kInsertDiskTemplate{
    CInsertDiskDialog::IDD,
    "Insert Disk",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    179,
    93,
    {
        {ControlKind::LText, CInsertDiskDialog::IDC_PROMPT, "Please Insert Disk in Drive:", 7, 7, 165, 18},
        {ControlKind::Edit, CInsertDiskDialog::IDC_DRIVE, "", 7, 27, 110, 14},
        {ControlKind::PushButton, CInsertDiskDialog::IDC_BROWSE, "Browse...", 122, 27, 50, 14},
        {ControlKind::CheckBox, CInsertDiskDialog::IDC_EXPORT_FOLDER, "Export for use in VRNL", 7, 47, 110,
         10, CtlHidden},
        {ControlKind::CheckBox, CInsertDiskDialog::IDC_KEEP_OPEN, "Keep this window open", 7, 59, 110, 10,
         CtlHidden},
        {ControlKind::DefPushButton, IDOK, "OK", 68, 74, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 122, 74, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kInsertDiskTemplate);
}  // namespace

CInsertDiskDialog::CInsertDiskDialog(QWidget* parent, bool showOptions, bool exportFolder, bool keepOpen)
    : CDialog(IDD, parent), m_bShowOptions(showOptions), m_bExportFolder(exportFolder), m_bKeepOpen(keepOpen)
{
}

CInsertDiskDialog::~CInsertDiskDialog() = default;

bool CInsertDiskDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    QFont f = font();
    f.setBold(false);
    // Reaches only controls that exist by now, so it has to come after the base class call.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(f);
    // With no prompt set, the template's own text stays.
    if (!m_strPrompt.empty())
        SetDlgItemText(IDC_PROMPT, m_strPrompt);
    SetDlgItemPath(IDC_DRIVE, m_strDrive);
    // Set even while the boxes are hidden, because OnOK reads both back: without this, hidden
    // options would lose the values passed to the constructor.
    CheckDlgButton(IDC_EXPORT_FOLDER, m_bExportFolder);
    CheckDlgButton(IDC_KEEP_OPEN, m_bKeepOpen);
    if (m_bShowOptions) {
        GetDlgItem(IDC_EXPORT_FOLDER)->show();
        GetDlgItem(IDC_KEEP_OPEN)->show();
    }
    CenterWindow();
    return true;
}

void CInsertDiskDialog::OnOK()
{
    // The members are written only after both checks, so a refused OK leaves them unchanged. A
    // text of 260 bytes is accepted; one of 261 keeps the window open.
    const std::string drive = GetDlgItemPath(IDC_DRIVE);
    if (drive.size() > kMaxDriveText)
        return;
    // Nothing to write to or read from: the window stays, the field to fill in.
    if (drive.empty()) {
        MdnMessageBox("A drive or folder is needed. Type its path, or choose it with Browse...",
                      MB_OK | MB_ICONINFORMATION);
        SetKeyboardFocus(GetDlgItem(IDC_DRIVE));
        return;
    }
    m_strDrive = drive;
    m_bExportFolder = IsDlgButtonChecked(IDC_EXPORT_FOLDER) != 0;
    m_bKeepOpen = IsDlgButtonChecked(IDC_KEEP_OPEN) != 0;
    CDialog::OnOK();
}

bool CInsertDiskDialog::OnCommand(int id, int code)
{
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        CSelectFolder browser(GetDlgItemPath(IDC_DRIVE), "Specify the destination drive", false);
        if (browser.DoModal(this))
            SetDlgItemPath(IDC_DRIVE, browser.GetFolder());
        // The click counts as handled even when the browser was cancelled and the field kept its
        // text.
        return true;
    }
    return CDialog::OnCommand(id, code);
}

bool CInsertDiskDialog::AskForDisk(QWidget* parent, const std::string& prompt, std::string& folder,
                                   bool exportFolder)
{
    // The export flag only goes in; folder is the one result, and it is left alone unless the
    // dialog ends with OK.
    CInsertDiskDialog dlg(parent, false, exportFolder, false);
    dlg.m_strPrompt = prompt;
    dlg.m_strDrive = folder;
    if (dlg.DoModal() != IDOK)
        return false;
    folder = dlg.GetDriveText();
    return true;
}
