#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

class CDatabaseSet;

// Dialog 596 "Approach Select": the approaches of the arrival airport in
// columns (type, runway, marks, GPS, Adv, MI), sorted by a click on a
// column header, the selected one's description below. GetResult gives the
// chosen approach's index in the caller's lists (-1: none).
class CRouteApproachSelect : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 596, IDC_LIST = 1325, IDC_INFO = 1062 };
    enum Column : int { kType, kRunway, kAdv, kDetail5, kGps, kMarks, kDescription, kMi, kColumns };

    explicit CRouteApproachSelect(QWidget* parent = nullptr);
    ~CRouteApproachSelect() override;

    void SetSet(CDatabaseSet* set) { m_pSet = set; }
    void SetKeys(const CKeyList* keys) { m_pKeys = keys; }
    CStringArray& ColumnList(Column c) { return m_columns[c]; }
    void SetDetailed(bool detailed) { m_bDetailed = detailed; }
    int GetResult() const { return m_nResult; }
    // Display position -> approach index.
    const std::vector<int>& GetOrder() const { return m_order; }
    // Sorts by a list column (as a header click does) and fills the rows again.
    void SortByListColumn(int listColumn);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void FillRows();
    int Count() const { return static_cast<int>(m_columns[kType].size()); }

    CDatabaseSet* m_pSet = nullptr;
    const CKeyList* m_pKeys = nullptr;
    CStringArray m_columns[kColumns];
    std::vector<int> m_order;
    bool m_bDetailed = false;
    bool m_bLongForm = false;
    int m_nResult = -1;
};
