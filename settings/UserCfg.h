#pragma once

#include <string>
#include <vector>

#include "settings/FlightPlanInfo.h"
#include "settings/InitObject.h"
#include "settings/SatBlackball.h"

// The program's settings: folders, start-up switches, preferences, the main
// window rectangle, the five installed navigation databases ("FMS1".."FMS5")
// with their recent-use order, the excluded satellites and the flight-plan
// form defaults. Read once from the settings store at start (LoadSave(0))
// and written back at exit (LoadSave(1)); the slot operations write their
// part at once. Everything else changes members in memory.
//
// Preferences, folders and the window rectangle are kept per installed
// navigation database, under the key of the active slot ("Last Nav DB").
// Folder texts end with '/' where a name is appended to them directly.
class CUserCfg : public CInitObject {
public:
    static constexpr int kSlots = 5;
    static constexpr int kGpsTypes = 12;

    struct WindowRect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        bool operator==(const WindowRect&) const = default;
    };

    CUserCfg();
    CUserCfg(const CUserCfg&) = default;
    CUserCfg& operator=(const CUserCfg&) = default;
    using CInitObject::operator=;

    // Every member to its default; the base value := 1.
    void SetDefaults();
    void Reset() { SetDefaults(); }

    // 0 reads every setting from the store, 1 writes them back. Returns
    // false when a save could not be written (the previous file stays).
    bool LoadSave(int bSave);
    void LoadSettings(const std::string& slotKey);
    void SaveSettings(const std::string& slotKey);

    // Installed navigation databases. Slots are 0-4, stored under "FMS1".."FMS5".
    static std::string SlotKey(int slot);
    void PushMruFront(int slot);
    void SelectMruNavDatabase(int position);
    int RemoveNavDatabase(int position);
    void ResetNavDatabases();
    void AddNavDatabase(const std::string& folder);
    // The folders of the installed navigation databases in recent-use
    // order, as found by the last load (the application keeps a copy).
    const std::vector<std::string>& GetNavFolders() const { return m_astrNavFolders; }

    // 0 when the stored rectangle has no width or height; else 1 and the rectangle.
    int GetWindowRect(WindowRect& rect) const;
    // A rectangle with a negative coordinate or negative size stores the default.
    void SetWindowRect(const WindowRect& rect);
    void SetDefaultWindowRect();

    std::string GetRootPath() const { return m_strRootPath; }
    std::string GetNavDataPath() const { return m_strNavDataPath; }
    std::string GetCompanyDBPath() const { return m_strCompanyDBPath; }
    void SetCompanyDBPath(const std::string& path) { m_strCompanyDBPath = path; }
    std::string GetPilotDBPath() const { return m_strPilotDBPath; }
    void SetPilotDBPath(const std::string& path) { m_strPilotDBPath = path; }
    std::string GetExportPath() const { return m_strExportPath; }
    std::string GetGpsFilePath() const { return m_strGpsFilePath; }
    void SetGpsFilePath(const std::string& path) { m_strGpsFilePath = path; }
    std::string GetAlmanacFileName() const { return m_strAlmanacFileName; }
    std::string GetGpsSite() const { return m_strGpsSite; }
    std::string GetUpdateSource() const { return m_strUpdateSource; }
    int GetGpsType() const { return m_nGpsType; }
    // Logs an assertion when the type is not below 12; stores it anyway.
    void SetGpsType(int type);
    void SetProgramMode(int systemType) { m_nProgramMode = systemType; }

    // Recent-use order: entry i is the slot used i-th most recently, -1 none.
    int m_anMru[kSlots];
    std::string m_strLastNavDB;        // "Last Nav DB"
    int m_nFirstExecution;             // "First Execution": 9 = setup wizard completed
    std::string m_strAlmanacFileName;  // "Almanac Filename"
    CSatBlackball m_SatBlackball;      // "GPS Exclude"
    CFlightPlanInfo m_FlightPlanInfo;  // section "Reports"
    double m_dRouteSpacing;            // "Route Spacing"
    int m_nGpsType;                    // "GPS Type"
    int m_nListSortMode;               // "List Sort Mode"
    int m_nRouteSort;                  // "Route Sort"
    int m_bLoadAlmanac;                // "Load Almanac"
    int m_bLoadNav;                    // "Load Nav"
    int m_bLoadCompany;                // "Load Company"
    int m_bLoadPilot;                  // "Load Pilot"
    int m_nProgramMode;                // "Program Mode": the FMS system type 0-4
    int m_bFuelInLbs;                  // "Fuel In Lbs"
    int m_nPrecision;                  // "Precision"
    std::string m_strRootPath;         // "Mdn Root"
    std::string m_strNavDataPath;      // "FMS Nav Database"
    std::string m_strCompanyDBPath;    // "Company Database"
    std::string m_strPilotDBPath;      // "Pilot Data"
    std::string m_strGpsFilePath;      // "GPS Prediction"
    int m_nLastFileType;               // "Last FileType"
    int m_bMagnetic;                   // "Magnetic"
    int m_nDistanceUnits;              // "Distance Units"
    int m_bSelectiveAvailability;      // "Selective Availability Flag"
    int m_bShowHoldLegs;               // "Show hX legs"
    int m_nDisableData;                // "Disable Data": 1 pilot, 2 company, 3 both
    int m_nFlightSpeed;                // "Flight Speed", knots
    int m_nFuelRate;                   // "Fuel Rate"
    int m_nFuelReserves;               // "Fuel Reserves"
    int m_nListNumber;                 // "List Number"
    WindowRect m_rectWindow;           // "Norm Left", "Norm Top", "Norm Right", "Norm Bot"
    std::string m_strGpsSite;          // "Gps Site"
    std::string m_strGlonassSite;      // "Glonass Site"
    std::string m_strExportPath;       // "Import Export Path"
    std::string m_strTempPath;         // "Temp Path"
    std::string m_strUpdateSource;     // "Update Source"
    int m_nTypeMask;                   // "Type Mask"
    int m_nAreaMask;                   // "Area Mask"
    int m_bDontShowDiskNotEmpty;       // "DontShowDiskNotEmpty"
    int m_bAutoExpand;                 // "AutoExpand"

private:
    // Writes "MRU Order" := i under the key of every set entry i.
    void RewriteMruOrder();

    std::vector<std::string> m_astrNavFolders;
};
