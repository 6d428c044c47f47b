#pragma once

#include <string>

#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SidStarRules.h"
#include "ui/procedures/LegListEditor.h"
#include "ui/procedures/ProcDialog.h"

class IProcEditDoc;
class QTreeWidget;

// Dialog 337: a pilot SID or STAR edited leg by leg, with its runway and
// enroute transitions. The subclasses give the caption, the order of the
// segments and the identifier check's databases.
class CPilotDefSidStarDlg : public CProcDialog {
public:
    enum {
        IDD = 337,
        IDC_AIRPORT = 1461,
        IDC_PLAIN_NAME = 1030,
        IDC_IDENT = 1044,
        IDC_RUNWAY = 1504,
        IDC_ENROUTE = 1503,
        IDC_LIST = 1496,
        IDC_INSERT = 1027,
        IDC_EDIT = 1028,
        IDC_DELETE = 1029,
        IDC_DONE = 1458,
    };
    CPilotDefSidStarDlg(int mode, CPilotSidStarData* procedure, QWidget* parent = nullptr);

    virtual void RefreshLegList();
    virtual void CheckIdentifier(const std::string& ident);
    void InsertLeg() override;
    void EditLeg() override;
    void DeleteLeg() override;

    IProcEditDoc* m_pDoc = nullptr;  // the pilot document, set before the dialog runs

protected:
    virtual bool IsSid() const = 0;
    virtual const char* Caption() const = 0;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnKillFocus(int id) override;

private:
    using Seg = ESidStarSeg;
    // Segments top to bottom: SID runway, common, enroute; STAR the reverse.
    Seg SegmentAt(int position) const;
    CPilotLegList* SegmentList(Seg seg) const;
    CPilotSSATrans* RunwayTransition() const;
    CPilotSSATrans* EnrouteTransition() const;
    void OnAirportEntry();
    void OnPlainNameSearch();
    void OnIdentifierEntry();
    void OnEnrouteEntry();
    void FillRunways();
    void SetAirport(const CVkrDatabaseKey& key);
    // A new enroute transition by name, asking what to do when the name is taken.
    CPilotSSATrans* EnrouteByName(std::string name, bool& intoExisting, bool& discard);
    CPilotSSATrans* AddEnrouteTransition(const std::string& name);
    void OnDone();

    int m_nMode;
    CPilotSidStarData* m_pData;
    bool m_bMagnetic = true;
    CLegListEditor m_legs;
};

class CPilotDefSidDlg : public CPilotDefSidStarDlg {
public:
    using CPilotDefSidStarDlg::CPilotDefSidStarDlg;

protected:
    bool IsSid() const override { return true; }
    const char* Caption() const override { return "Pilot SID"; }
};

class CPilotDefStarDlg : public CPilotDefSidStarDlg {
public:
    using CPilotDefSidStarDlg::CPilotDefSidStarDlg;

protected:
    bool IsSid() const override { return false; }
    const char* Caption() const override { return "Pilot STAR"; }
};
