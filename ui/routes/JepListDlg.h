#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

class CCompRouteDBRec;
class CDatabaseSet;
class CUserCfg;

// Dialog 120 "List": the next element of a route picked from the up to 99
// nearest points of a kind around the route point before the insertion
// index, or from the airways through that point. OK inserts the choice
// into the route itself (an airway through its properties dialog).
class CJepListDlg : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 120,
        IDC_VORS = 1028,
        IDC_AIRPORTS = 1138,
        IDC_NDBS = 1139,
        IDC_TERMINAL = 1140,
        IDC_ENROUTE = 1141,
        IDC_AIRWAYS = 1027,
        IDC_GAP = 1040,
        IDC_PILOT_WPTS = 1032,
        IDC_PILOT_AIRPORTS = 1034,
        IDC_COMPANY_WPTS = 1035,
        IDC_COMPANY_AIRPORTS = 1037,
        IDC_LIST = 1325,
        IDC_COUNT = 1068,
        IDC_INFO = 1062,
        IDC_HELP = 1014,
    };
    static constexpr int kMaxItems = 99;

    explicit CJepListDlg(QWidget* parent = nullptr);
    ~CJepListDlg() override;

    void SetRoute(CCompRouteDBRec* route, int index)
    {
        m_pRoute = route;
        m_nIndex = index;
    }
    void SetDatabaseSet(CDatabaseSet* set) { m_pSet = set; }
    void SetUserCfg(CUserCfg* cfg) { m_pUserCfg = cfg; }
    // Lists a kind (its mask bit), as its button does.
    void ListKind(std::uint32_t kind);
    // Identifier order (a click on the ID column) or distance order.
    void SetSortById(bool byId);
    std::uint32_t GetKind() const { return m_nKind; }
    // The item a list row shows.
    int ItemOfRow(int row) const;
    int GetRowCount() const { return static_cast<int>(m_rowItems.size()); }
    // The row selected in the list; -1 when none is.
    int SelectedRow() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    // The airway properties dialog for a new airway (tests drive it).
    virtual int RunAirwayProperties(const CVkrDatabaseKey& key, int budget);

private:
    void FillList();
    const class CBaseDBRec* ReferencePoint(std::uint32_t kind) const;
    std::string PreviousIdent() const;

    CCompRouteDBRec* m_pRoute = nullptr;
    CDatabaseSet* m_pSet = nullptr;
    CUserCfg* m_pUserCfg = nullptr;
    int m_nIndex = -1;
    std::uint32_t m_nAllowed = 0;
    std::uint32_t m_nKind = 0;
    CStringArray m_first;
    CStringArray m_second;
    CStringArray m_descriptions;
    CKeyList m_keys;
    std::vector<int> m_rowItems;
    bool m_bSortById = true;
};
