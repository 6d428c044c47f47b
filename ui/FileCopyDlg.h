#pragma once

#include <string>

#include "platform/qt/Dialog.h"

// Asks an import for its source folder (dialog 262 "Import Process"). The
// caller may set both folders before the dialog opens and reads them after
// OK; the destination is not shown.
class CFileCopyDlg : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 262 };
    enum : int {
        IDC_SOURCE = 1327,
        IDC_BROWSE = 1027,
        IDC_WARNING = 1328,
    };

    explicit CFileCopyDlg(QWidget* parent = nullptr);
    ~CFileCopyDlg() override;

    // Builds the dialog and initialises it without running it (for callers
    // that drive it themselves, and tests).
    bool CreateModeless() { return Create(); }

    std::string m_strSourceFolder;
    std::string m_strDestFolder;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    // The folder browser: starts at folder, without folder creation; true
    // with the chosen folder in folder.
    virtual bool BrowseForFolder(std::string& folder);

private:
    void OnBrowse();
};
