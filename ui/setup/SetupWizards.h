#pragma once

#include <string>
#include <vector>

class CUserCfg;
class QWidget;

// The setup wizard (FMS software version, GPS receiver, navigation
// database) and the update wizard (a new cycle for the system type in
// force). Both return ID_WIZFINISH or IDCANCEL; the caller loads the
// navigation database after a Finish.

// systemType receives the version chosen on the first page.
int RunSetupWizard(CUserCfg* cfg, const std::vector<std::string>& knownFolders, QWidget* parent,
                   int* systemType);
int RunUpdateWizard(CUserCfg* cfg, const std::vector<std::string>& knownFolders, QWidget* parent);
