#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/VkrDatabaseKey.h"
#include "foundation/LatOrLon.h"
#include "platform/qt/Dialog.h"

class CBaseDBRec;
class CCompRouteDBRec;
class CDbLatLon;
class CDatabaseSet;
class CRteListCtrl;
class CUserCfg;
class CUserPointRec;
class CWaypointDlg;
class QLineEdit;

// Dialog 177 "Route Edit": one route built and edited element by element
// over its expanded leg list. Every edit changes the caller's route record
// at once; the caller stores it after IDOK. The base class is never shown
// alone: CCompanyRouteDlg and CPilotRouteDlg give the lookups.
class CRouteDlg : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 177,
        IDC_ROUTE_NAME = 1160,
        IDC_IDENT = 1025,
        IDC_IDENT_GROUP = 1128,
        IDC_INSERT = 3,
        IDC_ID_SEARCH = 1028,
        IDC_LIST_BTN = 5,
        IDC_LIST = 1321,
        IDC_OVERFLY = 1046,
        IDC_DELETE = 4,
        IDC_DEPART = 1614,
        IDC_ARRIVE = 1031,
        IDC_FLIGHT_INFO = 1207,
        IDC_FLIGHT_GROUP = 1208,
        IDC_FLIGHT_OPTIONS = 1027,
        IDC_EXPAND_ALL = 1203,
        IDC_COLLAPSE_ALL = 1033,
        IDC_INFO_GROUP = 1494,
        IDC_INFO = 1062,
    };
    // Messages the edits and the list post to the dialog.
    enum : int {
        kMsgInsert = 1034,
        kMsgUp = 1035,
        kMsgDown = 1036,
        kMsgNameEnter = 1037,
        kMsgDblClick = 1038,
        kMsgDelete = 1039,
        kMsgListEnter = 1040,
        kMsgClearIdent = 1041,
        kMsgEscape = 1042,
        kCmdPreferences = 1029,
    };
    // Bitmaps of the flight-options, expand-all and collapse-all buttons.
    enum : unsigned { kOptionsBitmap = 249, kExpandBitmap = 613, kCollapseBitmap = 614 };

    explicit CRouteDlg(QWidget* parent = nullptr);
    ~CRouteDlg() override;

    // The route edited (not owned); counts its points and elements.
    void SetRoute(CCompRouteDBRec* route);
    // The set the route's keys resolve in (the document's); the navigation
    // set of the application when none is given.
    void SetDatabaseSet(CDatabaseSet* set) { m_pSet = set; }
    CDatabaseSet* GetDatabaseSet() const;
    // The settings the leg texts and flight info come from (not owned).
    void SetUserCfg(CUserCfg* cfg);
    // Remaining route-element capacity; 0: no limit.
    void SetElementLimit(int limit) { m_nElementLimit = limit; }
    int GetElementLimit() const { return m_nElementLimit; }
    int IsModified() const { return m_bModified; }
    int GetPointCount() const { return m_nPointCount; }
    // User waypoints the editor stored in the set (they stay whatever
    // becomes of the route).
    int GetCreatedWaypoints() const { return m_nCreatedWaypoints; }
    int GetElementCount() const { return m_nElementCount; }

    CRteListCtrl* GetListCtrl() const { return m_pList; }
    const CRouteElList& GetLegList() const { return m_legList; }
    // Selects, focuses and shows a list row, its information in 1062.
    void SelectRow(int row);
    bool GetPrecedingFix(int index, std::string& ident, CLatOrLon& lat, CLatOrLon& lon) const;
    // The navigation key of the airway element at index; null when not found.
    CVkrDatabaseKey GetAirwayKey(int index) const;
    // Whether the airway of a key holds fixes with both identifiers.
    static bool AirwayContainsFixes(CDatabaseSet* set, const CVkrDatabaseKey& airwayKey,
                                    const std::string& entryIdent, const std::string& exitIdent);

    // Slots.
    virtual void OnListBtn();
    virtual void OnInsertBtn();
    virtual void OnDepart();
    virtual void OnArrive();
    virtual void ReloadList(int unused = 0);
    virtual void ReplaceElements(int first, int second);
    virtual void InsertElements(int index, int row);
    virtual void RefreshListCtrl();

    // The Preferences dialog of the application (installed by it); true on OK.
    static std::function<bool(QWidget* parent, CUserCfg* cfg)> s_runPreferences;

    // Handlers (tests call them as the buttons and keys do).
    void OnIdSearch();
    void OnDelete();
    void OnOverfly();
    void OnExpandAll();
    void OnCollapseAll();
    void OnListClick(int row);
    void OnMessage(int id);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Insert Id: the typed identifier looked up with the user point kinds
    // of UserPointBits, a waypoint offered when nothing is found.
    void InsertTypedIdent();
    virtual std::uint32_t UserPointBits(std::uint32_t mask) const;
    // Whether a new waypoint is offered for an identifier nothing matches.
    virtual bool MayOfferWaypoint(std::uint32_t mask) const;
    // The user's waypoint: identifier and position from the point dialog,
    // asked again after a refused store; false when the user cancels.
    virtual bool AskWaypoint(std::string& ident, CDbLatLon& lat, CDbLatLon& lon);
    // The point dialog of the set's waypoints; null: none is offered.
    virtual std::unique_ptr<CWaypointDlg> NewWaypointDialog();
    // What else of the dialog's answer the new record keeps (references).
    virtual void ApplyWaypointDialog(const CWaypointDlg& dlg, CUserPointRec& rec) const;
    // The plain-name search of ID Search: the key chosen, null on Cancel.
    virtual CVkrDatabaseKey PickPlainName();
    // The Flight Options dialog; true on OK.
    virtual bool RunFlightOptions();
    // The Preferences dialog (command 1029); true on OK.
    virtual bool RunPreferences();
    // A new empty waypoint record of the set, its record type, and the
    // text of a failed store.
    virtual std::unique_ptr<CBaseDBRec> NewWaypointRecord() const;
    virtual std::uint16_t WaypointType() const;
    virtual std::string StoreFailedText() const;
    // Makes and stores a user waypoint with the identifier; its key.
    bool CreateWaypoint(const std::string& ident, CVkrDatabaseKey& key);
    // List...: the nearby points list inserts its choice into the route.
    void RunPickList();
    // 0 when List... may insert, else the message.
    virtual unsigned CheckListInsertion();
    // Runs the list dialog (tests drive it by overriding).
    virtual int RunListDialog(class CJepListDlg& dlg);
    // Overfly, Edit: true when the element changed.
    virtual bool EditElement(int index);
    // The insertion point: list row, leg row and element index.
    void GetInsertionPoint(int& listRow, int& legRow, int& elementIndex) const;
    void Recount();
    void RefreshFlightInfo();
    void UpdateOverflyButton(int elementIndex);
    void AfterInsertion(int index, int listRow, int legRow);

    CCompRouteDBRec* m_pRoute = nullptr;
    CDatabaseSet* m_pSet = nullptr;
    CUserCfg* m_pUserCfg = nullptr;
    std::string m_strFlightInfo;
    int m_bModified = 0;
    CRouteElList m_legList;
    int m_nPointCount = 0;
    int m_nElementCount = 0;
    int m_nElementLimit = 0;
    int m_nCreatedWaypoints = 0;
    // The last waypoint dialog's answer, kept for the record it makes.
    std::unique_ptr<CWaypointDlg> m_pWaypointDlg;
    int m_nInitHeight = -1;
    int m_nInitWidth = 0;
    QRect m_listRect;
    // The controls under the list and where they were first: they follow
    // the bottom edge (the right column the right edge too).
    struct EdgeControl {
        QWidget* widget;
        QRect rect;
        bool followsRight;
        bool widens;
    };
    std::vector<EdgeControl> m_edgeControls;
    CRteListCtrl* m_pList = nullptr;
    QLineEdit* m_pIdent = nullptr;
    QLineEdit* m_pName = nullptr;
};

// The route editor of the company database window.
class CCompanyRouteDlg : public CRouteDlg {
    Q_OBJECT
public:
    explicit CCompanyRouteDlg(QWidget* parent = nullptr);
    ~CCompanyRouteDlg() override;

    void OnListBtn() override;
    void OnInsertBtn() override;

protected:
    bool OnInitDialog() override;
    std::uint32_t UserPointBits(std::uint32_t mask) const override;
    bool MayOfferWaypoint(std::uint32_t mask) const override;
    std::unique_ptr<CBaseDBRec> NewWaypointRecord() const override;
    std::uint16_t WaypointType() const override;
    std::string StoreFailedText() const override;
    std::unique_ptr<CWaypointDlg> NewWaypointDialog() override;
};
