#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "DATABASE/UPDATE/RepairedList.h"
#include "platform/qt/Dialog.h"

class CJepUpdateListRec;
class CUserCfg;
class IProcEditDoc;
class QTreeWidget;

// Opens a written report file with the desktop's program for text files.
// Replaceable (tests); returns the opener in force before. The default
// opens a file URL through QDesktopServices.
using ReportFileOpener = std::function<bool(const std::string& path)>;
ReportFileOpener SetReportFileOpener(ReportFileOpener opener);
bool OpenReportFile(const std::string& path);

// Dialog 118 "Database Update Report": the items of a company or pilot set
// that the loaded navigation database affects, after the automatic repair
// of statuses 1, 6 and 7 (the repaired ones shown first in the repaired
// list); Edit, Repair and Delete of the selected rows, and the report file.
// Ends with IDOK at once when nothing is (left) to report, else IDOK on
// "&Done" and IDCANCEL when closed otherwise. The work is the core's
// CJepUpdateReport; sub-dialogs run through RunModal (ui/procedures).
class CJepUpdateDlg : public CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 118,
        IDC_PRINT = 1012,
        IDC_EDIT = 1039,
        IDC_REPAIR = 1041,
        IDC_DELETE = 1027,
        IDC_HINT = 1646,
        IDC_COUNT = 1306,
        IDC_HEADER = 1656,
        IDC_LIST = 1321,
    };

    explicit CJepUpdateDlg(CUserDBSet* set, QWidget* parent = nullptr);
    ~CJepUpdateDlg() override;

    // Called after every change to the set (the document marks itself
    // modified and updates its views).
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }
    // The settings the route editor shows its legs with (not owned).
    void SetUserCfg(CUserCfg* cfg) { m_pUserCfg = cfg; }
    // The procedure editors' document (not owned); an editor document over
    // the pilot set when none is given.
    void SetProcEditDoc(IProcEditDoc* doc) { m_pProcDoc = doc; }
    // Where Print writes (empty: the user's temporary folder).
    void SetReportFolder(const std::string& folder) { m_strReportFolder = folder; }

    bool IsPilotSet() const { return m_bPilot; }
    const CJepUpdateReport& Report() const { return m_report; }
    QTreeWidget* List() const { return m_pList; }
    std::vector<int> GetSelectedRows() const;
    // Selects exactly these rows (tests, selecting again).
    void SelectRows(const std::vector<int>& rows);
    // The texts the automatic repair collected on opening.
    const std::vector<std::string>& GetRepairedTexts() const { return m_repairedCopy; }
    // The path of the last report written; empty when none.
    const std::string& GetLastReportPath() const { return m_strLastReport; }

    // Buttons (tests call them as the buttons do).
    void OnEdit();
    void OnRepair();
    void OnDelete();
    void OnPrint();
    void OnSort(int column);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void Changed();
    void Refresh();
    void FillList();
    void UpdateButtons();
    int SelectionMark() const;
    void SelectAgain(int mark);
    void ShowRepairedList(std::vector<std::string>& texts);
    // Edit: true when the list should be refreshed.
    bool EditPoint(const CJepUpdateListRec& item);
    bool EditProcedure(const CJepUpdateListRec& item);
    bool EditRoute(const CJepUpdateListRec& item);

    CUserDBSet* m_pSet;
    bool m_bPilot = false;
    CJepUpdateReport m_report;
    CUserCfg* m_pUserCfg = nullptr;
    IProcEditDoc* m_pProcDoc = nullptr;
    std::function<void()> m_onChanged;
    std::string m_strReportFolder;
    std::string m_strLastReport;
    std::vector<std::string> m_repairedCopy;
    QTreeWidget* m_pList = nullptr;
};

// The repaired list: the items the automatic repair repaired, read-only,
// on the update report's template (Edit, Repair and Delete hidden); its
// print button writes the repaired report. The core is CRepairedList.
class CRepairedListDlg : public CDialog {
    Q_OBJECT
public:
    // texts: the caller's array (not owned; emptied when the dialog goes).
    explicit CRepairedListDlg(std::vector<std::string>* texts, QWidget* parent = nullptr);
    ~CRepairedListDlg() override;

    const CRepairedList& Model() const { return m_model; }
    QTreeWidget* List() const { return m_pList; }
    void SetReportFolder(const std::string& folder) { m_strReportFolder = folder; }
    const std::string& GetLastReportPath() const { return m_strLastReport; }
    void OnPrint();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    CRepairedList m_model;
    std::string m_strReportFolder;
    std::string m_strLastReport;
    QTreeWidget* m_pList = nullptr;
};
