/*
 * Builds two modal wizards from setup pages that share one settings object: a three-page one, and
 * one with the database page alone. The page's mode and known folders are set before DoModal,
 * whose result is returned.
 */
#include "ui/setup/SetupWizards.h"

#include "ui/setup/SetupIntroPage.h"
#include "ui/setup/SetupLoadJepPage.h"
#include "ui/setup/SetupRAIMSelPage.h"

int RunSetupWizard(CUserCfg* cfg, const std::vector<std::string>& knownFolders, QWidget* parent,
                   int* systemType)
{
    // The pages outlive the sheet, which gives them back when it goes.
    CSetupIntroPage intro(cfg);
    CSetupRAIMSelPage receiver(cfg);
    CSetupLoadJepPage load(cfg);
    CPropertySheet sheet("MDN Setup Wizard", parent);
    load.SetUpdateMode(0);
    load.SetKnownFolders(knownFolders);
    sheet.AddPage(&intro);
    sheet.AddPage(&receiver);
    sheet.AddPage(&load);
    const int result = sheet.DoModal();
    // Optional output, filled after a cancel too, so the caller must check the result first.
    if (systemType)
        *systemType = intro.GetSystemType();
    return result;
}

int RunUpdateWizard(CUserCfg* cfg, const std::vector<std::string>& knownFolders, QWidget* parent)
{
    CSetupLoadJepPage load(cfg);
    CPropertySheet sheet("MDN Update Nav Database", parent);
    load.SetUpdateMode(1);
    load.SetKnownFolders(knownFolders);
    sheet.AddPage(&load);
    return sheet.DoModal();
}
