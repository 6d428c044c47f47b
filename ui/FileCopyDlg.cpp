/*
 * Asks the user for an import's source folder, by typing or by browsing. Two public strings carry
 * the folders: OnInitDialog fills the empty ones with defaults and shows the source, OnBrowse
 * exchanges it with the field, and OnOK takes the final text. OnCommand handles the Browse click
 * itself and passes other commands to the base class.
 */
#include "ui/FileCopyDlg.h"

#include <QFile>
#include <QFileDialog>

#include "platform/core/AppState.h"
#include "platform/core/Paths.h"

namespace {
const CDialogTemplate kFileCopyTemplate{
    CFileCopyDlg::IDD,
    "Import Process",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    232,
    137,
    {
        {ControlKind::Icon, -1, "", 10, 10, 21, 20, 0, 2},
        {ControlKind::LText, -1, "Please indicate the source disk or directory.", 42, 16, 180, 10},
        {ControlKind::GroupBox, -1, "Source", 7, 40, 218, 40},
        {ControlKind::Edit, CFileCopyDlg::IDC_SOURCE, "", 15, 56, 148, 14},
        {ControlKind::PushButton, CFileCopyDlg::IDC_BROWSE, "Browse...", 168, 56, 50, 14},
        {ControlKind::LText, CFileCopyDlg::IDC_WARNING,
         "Warning: all files on the destination disk will be deleted.", 7, 88, 218, 16, CtlHidden},
        {ControlKind::DefPushButton, IDOK, "OK", 118, 114, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 175, 114, 50, 14},
    },
};
// Has to stand below the template: objects in one source file are constructed in the order of
// their definitions, so the template is complete when it is registered.
const CDialogTemplateRegistration kRegistration(kFileCopyTemplate);
}  // namespace

CFileCopyDlg::CFileCopyDlg(QWidget* parent) : CDialog(IDD, parent) {}

CFileCopyDlg::~CFileCopyDlg() = default;

bool CFileCopyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::string root = MdnRootPath();
    // A folder set by the caller beforehand is kept; each default applies only to an empty string.
    if (m_strSourceFolder.empty())
        m_strSourceFolder = root;
    if (m_strDestFolder.empty())
        m_strDestFolder = JoinPath(root, "imported");
    SetDlgItemPath(IDC_SOURCE, m_strSourceFolder);
    return true;
}

void CFileCopyDlg::OnOK()
{
    m_strSourceFolder = GetDlgItemPath(IDC_SOURCE);
    CDialog::OnOK();
}

bool CFileCopyDlg::OnCommand(int id, int code)
{
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CFileCopyDlg::OnBrowse()
{
    // Text typed but not yet confirmed is where the browser starts. It works on a copy, so the
    // member changes only when a folder was chosen.
    m_strSourceFolder = GetDlgItemPath(IDC_SOURCE);
    std::string folder = m_strSourceFolder;
    if (BrowseForFolder(folder)) {
        m_strSourceFolder = folder;
        SetDlgItemPath(IDC_SOURCE, m_strSourceFolder);
    }
}

bool CFileCopyDlg::BrowseForFolder(std::string& folder)
{
    QFileDialog dialog(this, QStringLiteral("Specify the source folder"), QFile::decodeName(folder.c_str()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Select a directory or drive..."));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // The path was decoded from the local file name encoding for Qt and is encoded back here; on
    // Cancel, folder stays as it was.
    folder = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}
