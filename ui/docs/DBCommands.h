#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DATABASE/SETS/DiskSetImport.h"

class CCompanyDBDoc;
class CMultiDocTemplate;
class CPilotDBDoc;
class CTime;
class IDocHost;

// The document templates of the two database windows (resources 4 and 7).
std::unique_ptr<CMultiDocTemplate> MakeCompanyTemplate();
std::unique_ptr<CMultiDocTemplate> MakePilotTemplate();

// The open company and pilot documents (one of each kind at a time); null
// when none is open.
CCompanyDBDoc* GetCompanyDocument();
CPilotDBDoc* GetPilotDocument();

// The application's commands that bring a company or pilot database into
// the program: New, Open and Import, and the opening operations the import
// and the start-up use. They work on the host's templates (IDocHost).
class CDBCommands {
public:
    // New Company Database / New Pilot Database.
    void OnFileNewCompanyDB();
    void OnFileNewPilotDB();
    // Open: the folder browser, then the open operation.
    void OnFileOpenCompDB();
    void OnFileOpenPilotDB();
    // Opens the database of a folder (a file's path names its folder);
    // true when it was opened.
    bool OpenCompanyDatabase(const std::string& folder);
    bool OpenPilotDatabase(const std::string& folder);
    // Import from a disk set through the staging folder "imported".
    void OnDatabaseImportCompany();
    void OnDatabaseImportPilotData();
    void ImportCompanyData();
    void ImportFmsPilotData();

    // Closes the open document of a kind after its save question; false
    // when the user cancelled.
    static bool CloseCurrentCompany();
    static bool CloseCurrentPilot();

    // Set by an import right before it opens the staging folder.
    bool m_bImportOpen = false;

private:
    // closeOpen: the open set of the kind is closed (after its save
    // question) once the import is known to be able to start.
    void ImportData(bool company, bool closeOpen = false);
};
