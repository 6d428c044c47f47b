#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "DATABASE/NAVDB/RunwayDescriptor.h"
#include "ui/points/WaypointDlg.h"

class CBaseDBRec;
class CDatabaseSet;
class IRunwayDocument;

// Dialog 603 "Runway Definition": one runway of an airport (airport,
// designator, threshold position, heading, length, elevation), the
// threshold typed or placed from one or two references as in the waypoint
// dialog. Abstract: the pilot form checks the designator, finds the
// references and resolves the airport. After IDOK the caller stores
// GetRunwayDescriptor() at the airport GetKey().
class CRunwayDlg : public CWaypointDlg {
    Q_OBJECT
public:
    enum : int {
        IDD = 603,
        IDC_AIRPORT = 1175,
        IDC_VERIFY_AIRPORT = 1034,
        IDC_SEARCH_AIRPORT = 1033,
        IDC_RUNWAY_LABEL = 1577,
        IDC_RUNWAY = 1581,
        IDC_HEADING_LABEL = 1585,
        IDC_HEADING = 1464,
        IDC_DEGREE = 1593,
        IDC_LENGTH_LABEL = 1586,
        IDC_LENGTH = 1465,
        IDC_ELEVATION = 1215,
    };
    enum : unsigned { WM_ENTER_AIRPORT = WM_USER + 12 };

    // A new runway, no airport yet.
    explicit CRunwayDlg(QWidget* parent = nullptr);
    // Editing a stored runway: airport and designator cannot be changed.
    CRunwayDlg(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway, QWidget* parent = nullptr);
    // A new runway at a given airport ("9" is shown as "09"); the airport
    // cannot be changed, so the runway lands where the caller expects it.
    CRunwayDlg(const CVkrDatabaseKey& airportKey, const std::string& designator, QWidget* parent = nullptr);
    ~CRunwayDlg() override;

    CRunwayDescriptor GetRunwayDescriptor() const { return m_desc; }
    CVkrDatabaseKey GetKey() const { return m_key; }
    // The designator in its normalised form after OK.
    std::string GetRunwayDesignator() const { return m_strDesignator; }

    // Finds (or creates) the airport of the identifier typed in the
    // airport edit and sets the airport key; empties the edit when none.
    virtual void ResolveAirport() = 0;

    bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    static constexpr const char* kNotStandardText =
        "Please enter standard runway name in form (01-36;optional L,C,R)";

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    void UpdateData(bool save) override;
    void OnFocusGained(int id) override;
    void OnFocusLost(int id) override;

    // The record a key names (the set of its kind); null when none.
    virtual const CBaseDBRec* GetAirportRecord(const CVkrDatabaseKey& key) const;
    // The type code of a key's record in the set of its kind; 0 when unknown.
    virtual std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const;
    // Takes identifier and magnetic variation of the airport of m_key.
    void TakeAirport();
    // Sets the airport edit without dropping the airport key.
    void ShowAirportIdent(const std::string& ident);
    // Empties the airport edit and gives it the focus.
    void ClearAirportField();
    // Normalises the designator in its edit; false when it is not standard.
    bool ValidateRunwayDesignator();
    void OnSearchAirport();

    CVkrDatabaseKey m_key;
    std::string m_strAirportIdent;
    std::string m_strDesignator;
    int m_nElevation = 0;
    int m_nLength = 0;
    double m_dHeading = 0.0;
    CRunwayDescriptor m_desc;
    float m_fMagVar = 0.0f;         // at the threshold, radians
    double m_dAirportMagVar = 0.0;  // of the airport record
    bool m_bEditing = false;
    bool m_bFixedAirport = false;
    bool m_bCheckDesignator = false;
};

// The pilot form: the designator must be free at the airport in the
// navigation and pilot runway lists, references come from the navigation
// database and the pilot set, and the airport is found among navigation
// and pilot airports or created as a pilot airport.
class CPRunwayDlg : public CRunwayDlg {
    Q_OBJECT
public:
    using CRunwayDlg::CRunwayDlg;

    bool ValidateIdent() override;
    bool SearchReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                         bool& magVarKnown, std::string& info, std::uint16_t& type) override;
    bool LookupReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                         bool& magVarKnown, std::string& info, std::uint16_t& type) override;
    void ResolveAirport() override;

    // The pilot document (not owned); set before the dialog is shown.
    IRunwayDocument* m_pDoc = nullptr;

protected:
    const CBaseDBRec* GetAirportRecord(const CVkrDatabaseKey& key) const override;
    std::uint16_t GetKeyType(const CVkrDatabaseKey& key) const override;
};
