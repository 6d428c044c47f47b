#pragma once

#include <cstdint>
#include <string>

#include "DATABASE/POINTS/WaypointPlacement.h"
#include "foundation/DbLatLon.h"
#include "platform/qt/Dialog.h"
#include "ui/controls/DialogMessage.h"

class CDataFilterEdit;
class CDoubleFilterEdit;
class CLatLonEdit;
class CVkrDatabaseKey;

// Dialog 597 "Waypoint Definition": a user waypoint by identifier and
// position, from one reference by radial and distance, or from two
// references as the intersection of two radials (the geometry is
// CWaypointPlacement's). Abstract: the company and pilot forms check the
// identifier and find the references. The alignment, airport and runway
// dialogs are this dialog with their own templates and additions.
class CWaypointDlg : public CDialog, public IDialogMessageSink {
    Q_OBJECT
public:
    enum : int {
        IDD = 597,
        IDC_IDENT = 1172,
        IDC_LAT = 1173,
        IDC_LON = 1174,
        IDC_REF1 = 1637,
        IDC_VERIFY1 = 1027,
        IDC_SEARCH1 = 1028,
        IDC_REF1_POS = 1642,
        IDC_INFO1 = 1031,
        IDC_RADIAL1 = 1639,
        IDC_DISTANCE = 1177,
        IDC_REF2 = 1640,
        IDC_VERIFY2 = 1029,
        IDC_SEARCH2 = 1030,
        IDC_REF2_POS = 1643,
        IDC_INFO2 = 1032,
        IDC_RADIAL2 = 1641,
        IDC_STATUS = 1195,
    };
    enum : unsigned { WM_ENTER_REF1 = WM_USER + 10, WM_ENTER_REF2 = WM_USER + 11 };

    explicit CWaypointDlg(QWidget* parent = nullptr, unsigned templateId = IDD);
    ~CWaypointDlg() override;

    void SetIdentAndPosition(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon);
    void SetData(const std::string& ident, const CDbLatLon& lat, const CDbLatLon& lon,
                 const std::string& ref1, const CDbLatLon& lat1, const CDbLatLon& lon1,
                 const std::string& ref2, const CDbLatLon& lat2, const CDbLatLon& lon2, double var1,
                 double var2, std::uint16_t type1, std::uint16_t type2);
    void GetIdentAndPosition(std::string& ident, CDbLatLon& lat, CDbLatLon& lon) const;
    void GetResult(std::string& ident, CDbLatLon& lat, CDbLatLon& lon, std::string& ref1, CDbLatLon& lat1,
                   CDbLatLon& lon1, std::string& ref2, CDbLatLon& lat2, CDbLatLon& lon2, double& var1,
                   double& var2, std::uint16_t& type1, std::uint16_t& type2) const;

    // The identifier may be used (the form shows its own message otherwise).
    virtual bool ValidateIdent() = 0;
    // A reference typed by the user; true when one was found or chosen.
    virtual bool SearchReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                 bool& magVarKnown, std::string& info, std::uint16_t& type) = 0;
    // The reference of a stored definition again, by identifier and position.
    virtual bool LookupReference(const std::string& ident, CDbLatLon& lat, CDbLatLon& lon, double& magVar,
                                 bool& magVarKnown, std::string& info, std::uint16_t& type) = 0;

    bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The geometry in force (tests read it).
    const CWaypointPlacement& Placement() const { return m_place; }

protected:
    struct RefState {
        std::string ident;
        CDbLatLon lat, lon;
        bool magVarKnown = false;
        std::uint16_t type = 0;
        std::string info;
        bool changed = false;
    };

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void OnFocusGained(int id);
    virtual void OnFocusLost(int id);

    // Sets up the edits of the identifier and reference parts.
    void SetUpEdits();
    CDataFilterEdit* AttachIdentEdit(int id, int maxLength, unsigned enterMessage);
    CDoubleFilterEdit* AttachNumberEdit(int id, double min, double max, bool integers);
    void WatchFocus(int id);
    // Reads the controls into the members (save) or shows the members.
    virtual void UpdateData(bool save);
    void EnableOK(bool enable);
    void EnableControl(int id, bool enable);
    void FocusControl(int id, bool select = false);
    void EnableRef2Group(bool enable);
    void ShowPosition(double lat, double lon);
    std::string PositionLine(const CDbLatLon& lat, const CDbLatLon& lon) const;
    // The text for "Please enter a ... ID.".
    virtual std::string EmptyIdentText() const { return "Please enter a Waypoint ID."; }

    // What the two references share: the reference of a number (1 or 2),
    // its place in the placement, taking a found point, its position line,
    // emptying its edit (focused), looking its stored point up again (false
    // when gone) and looking its typed identifier up (upper-cased; false
    // when not found).
    RefState& Ref(int which);
    CWaypointPlacement::Reference& PlaceRef(int which);
    void TakeReference(int which, double magVar);
    void ShowReferencePosition(int which);
    void EmptyReferenceEdit(int which);
    bool RestoreReference(int which);
    bool FindReference(int which);
    void RestoreReference1();
    void RestoreReference2();
    bool VerifyReference1();
    bool VerifyReference2();
    void OnSearchReference(int which);
    void OnRadial1Change();
    void OnDistanceChange();
    void OnRadial2Change();
    void PlaceByRadialDistance();
    void PlaceByIntersection();
    bool CheckReferenceSeparation();
    // Every enabled number field holds a finished number in its range;
    // the first that does not says so and takes the focus.
    bool CheckNumberEntries();
    bool CheckRadialIntersection();
    void ClearReference1();
    void ClearReference2();
    void ShowInfo(int which);
    void SetEmptyNumberToZero(int id);
    void SetStatus(const std::string& text);

    // Runway differences: no box when a verification finds nothing (the
    // reference stays), OK enabled by a verified reference 1, reference
    // edits that never enable OK.
    bool m_bQuietNotFound = false;
    bool m_bRef1EnablesOK = false;
    bool m_bRefChangeEnablesOK = true;

    std::string m_strIdent;
    RefState m_ref1;
    RefState m_ref2;
    CWaypointPlacement m_place;
    double m_dLat = 0.0;  // radians, the position edits
    double m_dLon = 0.0;
    CDbLatLon m_dbLat, m_dbLon;
    // The position of a stored definition that the radials were computed to.
    double m_dStartLat = 0.0, m_dStartLon = 0.0;

    bool m_bInitialising = false;
    bool m_bFilling = false;
    bool m_bSuppressClearing = false;
    bool m_bIdentLeft = false;
    bool m_bLastIdentCheck = false;

    CDataFilterEdit* m_pIdentEdit = nullptr;
    CLatLonEdit* m_pLatEdit = nullptr;
    CLatLonEdit* m_pLonEdit = nullptr;
    CDataFilterEdit* m_pRef1Edit = nullptr;
    CDataFilterEdit* m_pRef2Edit = nullptr;
    CDoubleFilterEdit* m_pRadial1Edit = nullptr;
    CDoubleFilterEdit* m_pRadial2Edit = nullptr;
    CDoubleFilterEdit* m_pDistanceEdit = nullptr;

public:
    // The plain-name search and the dialog that shows a reference's
    // information are replaceable (tests): the key chosen, or a null key.
    static CVkrDatabaseKey (*s_pickPlainName)(QWidget* parent, int kindMask);
};

// Dialog 598 "Waypoint Info": one information text and OK.
class CWayptInfo : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 598, IDC_TEXT = 1638 };
    CWayptInfo(const std::string& text, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    std::string m_strText;
};

// The reference part of the definition templates (identifier, buttons,
// position line, radials and distance, the second reference, the status
// line) starting at dialog unit y; shared by dialogs 597, 601, 602 and 603.
void AppendReferenceControls(std::vector<CControlTemplate>& controls, int y);
