#pragma once

#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

class CCompRouteDBRec;
class CDatabaseSet;
class QComboBox;

// Dialog 594 "Departure Edit": the departure point of the route, its
// runway, a SID from it and the SID's enroute transition. OK edits the
// route (ApplyDeparture); a refused SID is reported and changes nothing.
class CRouteDepartDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 594, IDC_RUNWAY = 1628, IDC_SID = 1629, IDC_DEPART = 1630, IDC_TRANS = 1631 };

    explicit CRouteDepartDlg(QWidget* parent = nullptr);
    ~CRouteDepartDlg() override;

    void SetRoute(CCompRouteDBRec* route) { m_pRoute = route; }
    // The user set for airport keys, user SIDs and runways; the navigation
    // set when none is given.
    void SetUserSet(CDatabaseSet* set) { m_pUserSet = set; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void FillDepartCombo();
    void FillRunwayCombo();
    void FillSidCombo();
    void FillTransCombo();
    int DepartElement() const;
    QComboBox* Combo(int id) const;

    CCompRouteDBRec* m_pRoute = nullptr;
    CDatabaseSet* m_pUserSet = nullptr;
    CVkrDatabaseKey m_selectedSidKey;
    CStringArray m_sidNames;
    CKeyList m_sidKeys;
    int m_nDepartIndex = 0;
    int m_nOldDepartIndex = -1;
    std::string m_strCurrentTrans;
    std::string m_strOldDepart;
    std::string m_strCurrentRunway;
    std::string m_strCurrentSid;
    std::vector<int> m_map;
};
