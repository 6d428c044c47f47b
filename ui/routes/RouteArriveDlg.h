#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

class CCompRouteDBRec;
class CDatabaseSet;
class QComboBox;

// Dialog 595 "Arrival Edit": the arrival point, its runway, a STAR with its
// enroute transition and an approach with its transition ("List" shows the
// approaches in columns). OK places STAR and approach before the arrival
// airport (ApplyArrival).
class CRouteArriveDlg : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 595,
        IDC_RUNWAY = 1628,
        IDC_ARRIVE = 1630,
        IDC_ENROUTE_TRANS = 1631,
        IDC_STAR = 1632,
        IDC_APPR_TRANS = 1634,
        IDC_APPROACH = 1635,
        IDC_LIST = 1027,
    };

    explicit CRouteArriveDlg(QWidget* parent = nullptr);
    ~CRouteArriveDlg() override;

    void SetRoute(CCompRouteDBRec* route) { m_pRoute = route; }
    void SetUserSet(CDatabaseSet* set) { m_pUserSet = set; }
    // Runs the approach selection of "List" (tests drive it by overriding).
    virtual int SelectApproach(class CRouteApproachSelect& dlg);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void FillArriveCombo();
    void FillStarCombo();
    void FillApproachCombo();
    void FillTransCombo(bool approach);
    int ArriveElement() const;
    // The approaches with all their columns (cols[0..6]); detailed: the
    // seven-column form was used.
    void ListApproachColumns(CStringArray cols[7], CKeyList& keys, bool& detailed) const;
    void OnList();
    QComboBox* Combo(int id) const;

    CCompRouteDBRec* m_pRoute = nullptr;
    CDatabaseSet* m_pUserSet = nullptr;
    CStringArray m_starNames, m_approachNames;
    CKeyList m_starKeys, m_approachKeys;
    int m_nArriveIndex = -1;
    int m_nOldArriveIndex = -1;
    std::string m_strOldArrive;
    std::string m_strCurrentStar;
    std::string m_strCurrentStarTrans;
    std::string m_strCurrentRunway;
    std::string m_strCurrentApproach;
    std::string m_strCurrentApprTrans;
    std::vector<int> m_map;
};
