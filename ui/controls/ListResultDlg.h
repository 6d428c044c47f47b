#pragma once

#include <string>

#include "platform/core/StringArray.h"
#include "platform/qt/Dialog.h"

// Chooses one search result (dialog 297 "List"): an identifier and a
// distance column, and up to five kinds of result (Airports, NDBs,
// Intersect, VOR/PLT, Runways) chosen by radio buttons.
class CListResultDlg : public CDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 297 };
    enum : int {
        IDC_LIST = 1325,
        IDC_SELECT = 1027,
        IDC_AIRPORTS = 1607,
        IDC_NDBS = 1608,
        IDC_INTERSECT = 1609,
        IDC_VORPLT = 1610,
        IDC_RUNWAYS = 1611,
    };
    static constexpr const char* kNoneFound = "------None Found------";

    // One kind.
    CListResultDlg(const CStringArray* ids, const CStringArray* distances, QWidget* parent = nullptr);
    // Several kinds: airports, NDBs, intersections, VOR/pilot points (each
    // with distances) and runways (without); every identifier list given.
    CListResultDlg(const CStringArray* airportIds, const CStringArray* airportDist,
                   const CStringArray* ndbIds, const CStringArray* ndbDist, const CStringArray* intIds,
                   const CStringArray* intDist, const CStringArray* vorIds, const CStringArray* vorDist,
                   const CStringArray* runwayIds, QWidget* parent = nullptr);
    ~CListResultDlg() override;

    int GetKind() const { return m_nKind; }

    int m_nSelection = -1;
    std::string m_strTitle;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void Fill();
    void ReadSelection();
    void ShowKind(int kind);

    const CStringArray* m_pIds;
    const CStringArray* m_pDistances;
    bool m_bSeveral;
    const CStringArray* m_kindIds[5] = {};
    const CStringArray* m_kindDist[5] = {};
    int m_nKind = 0;
};
