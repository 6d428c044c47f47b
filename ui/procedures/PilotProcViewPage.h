#pragma once

#include <string>

#include "ui/views/TabViewPage.h"

class CPilotSSADB;
class IProcPageDocument;
class QListWidget;

// Base of the pilot window's approach, SID and STAR pages: the airports
// that have procedures of the page's kind, the procedures of the selected
// airport, and New, Edit and Delete, which open the editors and hand their
// result to the pilot document. List positions are the database's record
// and procedure indexes. The pages keep no procedure data between commands.
class CPilotProcViewPage : public CTabViewPage {
    Q_OBJECT
public:
    enum : int { IDC_AIRPORTS = 1594 };
    // Controls and texts of one kind of page.
    struct SPageIds {
        unsigned templateId;
        unsigned captionId;
        int procedureList;
        int newButton;
        int editButton;
        int deleteButton;
        const char* deletePrefix;  // "Delete SID " + name + "?"
    };
    explicit CPilotProcViewPage(const SPageIds& ids);
    ~CPilotProcViewPage() override;

    // The document the page works on; without one set here, the view's
    // document when it is one.
    void SetProcDocument(IProcPageDocument* doc) { m_pDocOverride = doc; }
    IProcPageDocument* ProcDocument() const;

    void UpdateButtons();
    void RefreshAirports();
    void OnSelchangeAirportList();
    void OnNew();
    void OnEdit();
    void OnDelete();

    QListWidget* AirportList() const;
    QListWidget* ProcedureList() const;
    const SPageIds& Ids() const { return m_ids; }

    void OnInitialUpdatePage() override {}
    void OnUpdatePage() override;
    void OnPageChar(unsigned ch, unsigned repeat, unsigned flags) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void resizeEvent(QResizeEvent* event) override;

    // The page's database; null while the set has none.
    virtual CPilotSSADB* Database(IProcPageDocument& doc) const = 0;
    // The editor in new mode on empty data; true when the pilot pressed OK,
    // with the data stored (when it holds anything) and its airport's
    // identifier in airportIdent.
    virtual bool RunNew(IProcPageDocument& doc, std::string& airportIdent) = 0;
    // The editor in edit mode on procedure b of record a; true when the
    // edited procedure was stored back (false: Cancel, or emptied and deleted).
    virtual bool RunEdit(IProcPageDocument& doc, int a, int b) = 0;
    virtual void Delete(IProcPageDocument& doc, int a, int b) = 0;

private:
    void SelectAirport(int index);
    void SelectLastProcedure();

    SPageIds m_ids;
    IProcPageDocument* m_pDocOverride = nullptr;
};

// "Approaches" (template 264): editor CPilotDefApprDlg.
class CPilotApproachViewPage : public CPilotProcViewPage {
public:
    enum : int {
        IDD = 264,
        IDC_PROCEDURES = 1374,
        IDC_NEW = 1371,
        IDC_EDIT = 1373,
        IDC_DELETE = 1372,
    };
    CPilotApproachViewPage();

protected:
    CPilotSSADB* Database(IProcPageDocument& doc) const override;
    bool RunNew(IProcPageDocument& doc, std::string& airportIdent) override;
    bool RunEdit(IProcPageDocument& doc, int a, int b) override;
    void Delete(IProcPageDocument& doc, int a, int b) override;
};

// "SIDs" (template 265) and "STARs" (template 266): editors
// CPilotDefSidDlg and CPilotDefStarDlg. A procedure without any leg or
// transition is not stored; one emptied in the editor is deleted.
class CPilotSidStarViewPage : public CPilotProcViewPage {
public:
    enum : int {
        IDC_PROCEDURES = 1376,
        IDC_NEW = 1379,
        IDC_EDIT = 1046,
        IDC_DELETE = 1380,
    };

protected:
    CPilotSidStarViewPage(bool sid);
    CPilotSSADB* Database(IProcPageDocument& doc) const override;
    bool RunNew(IProcPageDocument& doc, std::string& airportIdent) override;
    bool RunEdit(IProcPageDocument& doc, int a, int b) override;
    void Delete(IProcPageDocument& doc, int a, int b) override;

private:
    bool m_bSid;
};

class CPilotSidViewPage : public CPilotSidStarViewPage {
public:
    enum : int { IDD = 265 };
    CPilotSidViewPage() : CPilotSidStarViewPage(true) {}
};

class CPilotStarViewPage : public CPilotSidStarViewPage {
public:
    enum : int { IDD = 266 };
    CPilotStarViewPage() : CPilotSidStarViewPage(false) {}
};
