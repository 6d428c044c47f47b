#pragma once

#include <string>

#include "platform/qt/Dialog.h"

// Asks for the "drive" of an export or import (dialog 144 "Insert Disk"):
// a folder the user types or picks, on a mounted stick or card; OK with an
// empty field says that one is needed and keeps the window. With the
// options shown, also whether to export for use in VRNL (into the folder
// "KRVC") and whether to keep the dialog for another export.
class CInsertDiskDialog : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 144 };
    enum : int {
        IDC_DRIVE = 1131,
        IDC_PROMPT = 1132,
        IDC_BROWSE = 1028,
        IDC_EXPORT_FOLDER = 1645,
        IDC_KEEP_OPEN = 1660,
    };
    // The longest drive text OK accepts.
    static constexpr std::size_t kMaxDriveText = 260;

    CInsertDiskDialog(QWidget* parent, bool showOptions, bool exportFolder, bool keepOpen);
    ~CInsertDiskDialog() override;

    std::string GetDriveText() const { return m_strDrive; }

    // Shows the prompt of a further disk (no options) with folder filled
    // in; on OK, folder is the one chosen.
    static bool AskForDisk(QWidget* parent, const std::string& prompt, std::string& folder,
                           bool exportFolder = false);

    // Set before the run, read after OK.
    std::string m_strDrive;
    std::string m_strPrompt;
    bool m_bShowOptions;
    bool m_bExportFolder;
    bool m_bKeepOpen;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
};
