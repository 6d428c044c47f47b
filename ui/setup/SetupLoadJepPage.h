#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/FolderIdentity.h"
#include "ui/setup/PropertySheet.h"

class CUserCfg;

// The wizard page that keeps the navigation database stored for the FMS
// system type in force or installs a new cycle from a source folder or a
// series of disk folders into the type's protected folder under the root
// folder, and records the folder among the installed databases on Finish.
class CSetupLoadJepPage : public CPropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 153 };
    enum : int {
        IDC_BITMAP = 1336,
        IDC_INTRO = 1383,
        IDC_CURRENT_GROUP = 1597,
        IDC_USE_STORED = 1595,
        IDC_STORED_TEXT = 1599,
        IDC_LOAD_NEW = 1596,
        IDC_SOURCE_GROUP = 1491,
        IDC_SOURCE = 1327,
        IDC_BROWSE = 1027,
        IDC_SOURCE_TEXT = 1384,
        IDC_WARNING = 1385,
    };

    // With settings, they are read again from the store and the source
    // starts as "Update Source".
    explicit CSetupLoadJepPage(CUserCfg* cfg, QWidget* parent = nullptr);

    // 0 in the setup wizard, 1 in the update wizard.
    void SetUpdateMode(int mode) { m_nUpdateMode = mode; }
    void SetKnownFolders(const std::vector<std::string>& folders) { m_astrKnownFolders = folders; }
    // The position of a folder among the known ones, compared with a
    // trailing slash and without regard to letter case; -1 when absent.
    static int FindKnownFolder(const std::vector<std::string>& known, const std::string& folder);

    const std::string& GetDestination() const { return m_strDestination; }
    bool IsUseStored() const { return m_bUseStored; }
    bool IsNothingStored() const { return m_bNothingStored; }
    const std::string& GetStoredText() const { return m_strStoredText; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;

    // The copy of the source into the destination; true on success.
    bool CopyNavDatabase();

    // Replaces the insert-disk prompt (tests, scripted runs): gets the
    // prompt and the preset folder, returns false for Cancel. Returns the
    // prompter in force before.
    using DiskPrompter = std::function<bool(const std::string& prompt, std::string& folder)>;
    static DiskPrompter SetDiskPrompter(DiskPrompter prompter);

    // The example navigation data made with the program ("example-nav"
    // beside it, a distribution for each system type in a folder named
    // after its FMS), offered as the source while no other is known; empty
    // when there is none. Tests put another folder in its place (empty:
    // beside the program again).
    static std::string ExampleFolder(int systemType);
    // The same for a program in programDir, whatever the tests put in place.
    static std::string InstalledExampleFolder(const std::string& programDir, int systemType);
    static constexpr const char* kInstalledExampleFolder = "../share/mdn/example-nav";
    static bool IsExampleFolder(const std::string& folder);
    static void SetExampleFolder(const std::string& folder);
    static constexpr const char* kExampleTypeFolders[5] = {"QDL-211-313", "QDL-214-314", "QDL-411-511",
                                                           "QDL-412-513", "QDL-610-711"};
    static constexpr const char* kExampleNotice =
        "Example data for trying the program only - not for flight.";

protected:
    bool OnCommand(int id, int code) override;

private:
    void OnUseStored();
    void OnLoadNew();
    void OnBrowse();
    // Says so under the source when it is the example data.
    void ShowSourceNotice();
    // The stored database's text; false when the destination holds none.
    bool ReadStoredText();

    std::vector<std::string> m_astrKnownFolders;
    std::string m_strDestination;
    // The destination as it stood when the page showed it.
    CFolderIdentity m_chosenDestination;
    std::string m_strSource;
    CUserCfg* m_pUserCfg;
    int m_nSystemType = 5;
    int m_nUpdateMode = 0;
    bool m_bUseStored = false;
    bool m_bNothingStored = true;
    std::string m_strSystemText = "QDL 412";
    std::string m_strStoredText;
};
