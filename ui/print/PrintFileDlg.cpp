/*
 * Asks for a path and, at OK, writes the routes of a database to that text file. The caller has to
 * pass the database with SetRouteDatabase before the dialog is confirmed; without it OK only shows
 * a warning. While the dialog is open the path lives in the edit field: Browse merely fills it,
 * and OnOK copies it to m_strPath, where GetFilePath finds it.
 */
#include "ui/print/PrintFileDlg.h"

#include <QFileDialog>

#include "flightplan/RouteListFile.h"
#include "platform/core/AppState.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/qt/MDIFrameWnd.h"
#include "platform/qt/QtText.h"

namespace {
using D = CPrintFileDlg;
const CDialogTemplate kTemplate{
    D::IDD,
    "Print to file",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    206,
    87,
    {
        {ControlKind::LText, -1, "Please choose the file path and name.", 7, 7, 192, 8},
        {ControlKind::Edit, D::IDC_PATH, "", 7, 20, 136, 13},
        {ControlKind::PushButton, D::IDC_BROWSE, "Browse...", 149, 20, 50, 14},
        {ControlKind::CheckBox, D::IDC_APPEND, "Check here if you want to append to an existing file", 7, 40,
         195, 10},
        {ControlKind::DefPushButton, IDOK, "Save", 48, 64, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Cancel", 108, 64, 50, 14},
    },
};
const CDialogTemplateRegistration kRegistration(kTemplate);
}  // namespace

CPrintFileDlg::CPrintFileDlg(int kind, QWidget* parent) : CDialog(IDD, parent), m_nKind(kind) {}

bool CPrintFileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemPath(IDC_PATH, JoinPath(MdnRootPath(), "Routes.txt"));
    CenterWindow();
    return true;
}

bool CPrintFileDlg::OnCommand(int id, int code)
{
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        const QString chosen = QFileDialog::getSaveFileName(
            this, QString(), QString::fromStdString(JoinPath(MdnRootPath(), "Routes.txt")),
            QStringLiteral("Text Files (*.txt)"));
        // An empty name means the file dialog was cancelled; the path field then keeps its text.
        if (!chosen.isEmpty()) {
            std::string path = chosen.toStdString();
            // Only a name without a suffix is extended: "trip" becomes "trip.txt", "trip.log"
            // stays as it is.
            if (QFileInfo(chosen).suffix().isEmpty())
                path += ".txt";
            SetDlgItemPath(IDC_PATH, path);
        }
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CPrintFileDlg::OnOK()
{
    // The path is stored before the write is tried, so GetFilePath does not tell whether a file
    // was written.
    m_strPath = GetDlgItemPath(IDC_PATH);
    if (!m_strPath.empty()) {
        if (!m_pRoutes) {
            // The kind only picks the wording; which routes are written depends on the pointer
            // alone.
            MdnMessageBox(m_nKind ? "No pilot database is open." : "No company database is open.",
                          MB_OK | MB_ICONWARNING);
        } else if (!WriteRouteListFile(m_strPath, IsDlgButtonChecked(IDC_APPEND) != 0, *m_pRoutes)) {
            MdnMessageBox("Failed to open file " + m_strPath, MB_OK);
        } else {
            ShowStatusMessage("Routes written to " + m_strPath);
        }
    }
    CDialog::OnOK();
}
