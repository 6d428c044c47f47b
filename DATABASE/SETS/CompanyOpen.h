#pragma once

#include <string>

class CCompanyDBSet;

// What opening a company folder asks of the user's screen: the text to
// show (with its help id) and whether the set was converted.
struct CCompanyOpenResult {
    bool opened = false;
    // The folder opened (a file's path names its folder).
    std::string folder;
    // The mode of the folder's header file (0 to 4).
    int fileType = 4;
    // Failure: the error text; success: empty.
    std::string error;
    unsigned errorHelpId = 0;
    // After a load: the set was made with newer or older navigation data.
    std::string dateNotice;
    unsigned dateNoticeHelpId = 0;
    // The set was of another mode and is now in the one of the system type.
    bool converted = false;
    std::string conversionNotice;
    // Opened: the routes the load left out because their element chains broke.
    int routesLeftOut = 0;
};

// The refusal of an open (company or pilot) whose folder cannot be read:
// the words for it, the path tried and what to do. Where the folder is
// there and this account may not read it, it says so.
std::string PathNotValidText(const std::string& folder);
// An open's refusal of a folder that holds no set of the kind: refusal
// (the kind's own words), the folder looked in, what to do, and where a
// failed save kept the previous files.
std::string NoSetInFolderText(const std::string& refusal, const std::string& kind, const std::string& folder);
// An open's refusal of a folder that holds a set of the other kind:
// refusal (the kind's own words), the folder, what it holds and what to
// do. company: the kind asked for.
std::string OtherKindInFolderText(const std::string& refusal, bool company, const std::string& folder);
// Told before an open set is asked about or closed: the refusal of an open
// of a chosen path (a file's path names its folder) that is no folder to
// read (PathNotValidText); empty where the folder can be listed.
std::string ChosenPathRefusal(const std::string& chosen);

// The company mode a system type in force writes sets in: 0, 1, 2, or 3
// for 3 and 4; 4 for any other value.
int CompanyModeOfSystemType(int systemType);

// Opens a company folder into an empty set, as the open command does
// without its windows: finds the header, refuses a set the system type
// cannot take, loads the set in its own mode and then gives it the mode of
// the system type in force (a conversion, said in conversionNotice). The
// set keeps its file's mode as its set kind.
CCompanyOpenResult OpenCompanyFolder(CCompanyDBSet& set, const std::string& folder, int systemType);
