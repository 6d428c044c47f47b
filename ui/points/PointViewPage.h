#pragma once

#include <memory>
#include <string>

#include "ui/points/PointDocument.h"
#include "ui/views/TabViewPage.h"

class CBaseDBRec;
class CWaypointDlg;
class QListWidget;
class QPainter;

// The control ids and texts of one point page's template.
struct CPointPageInfo {
    EPointKind kind;
    unsigned templateId;
    unsigned captionId;
    int list, count, description, newButton, editButton, deleteButton;
    int importButton;  // 0: none
    // String ids and help ids of the in-use and fetch messages.
    unsigned idsEditInUse, helpEditInUse;
    unsigned idsDeleteInUse, helpDeleteInUse;
    unsigned idsRetrieve, helpRetrieve;
};

// The shared list page of one point kind in a database window: the
// identifiers in database order, the description of the selection, the
// count line, New (again after a failed store), Edit (the point is taken out
// for its dialog and stored back; kept when storing fails), Delete with the
// in-use test and a question, the keyboard delete, and the printed list.
// The company and pilot pages give the dialog, the count line and the
// record fields.
class CPointViewPage : public CTabViewPage {
    Q_OBJECT
public:
    // Page templates and captions of the point kinds.
    enum : unsigned {
        IDD_WAYPOINT_PAGE = 179,
        IDD_AIRPORT_PAGE = 195,
        IDD_ALIGNMENT_PAGE = 196,
        IDS_WAYPOINTS = 61229,
        IDS_AIRPORTS = 61230,
        IDS_ALIGNMENTS = 61231,
    };
    // The page layout of a kind (templates 179, 195, 196).
    static const CPointPageInfo& InfoOf(EPointKind kind);

    explicit CPointViewPage(EPointKind kind);
    ~CPointViewPage() override;

    // The document when the page's view has none of this kind (tests).
    void SetPointDocument(IPointDocument* doc) { m_pDocOverride = doc; }
    IPointDocument* PointDocument() const;
    EPointKind Kind() const { return m_info.kind; }
    const CPointPageInfo& Info() const { return m_info; }

    void OnInitialUpdatePage() override;
    void OnUpdatePage() override;
    void OnPageChar(unsigned ch, unsigned repeat, unsigned flags) override;
    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnEndPrinting(QPainter* dc, CPrintInfo* info) override;
    void OnPrint(QPainter* dc, CPrintInfo* info) override;

    void RefreshList();
    void OnSelchangeList();
    void OnNewPoint();
    void OnEditPoint();
    void OnDeletePoint();
    // "Import...": waypoints from a text file ("NAME, LATDEGREES.NNN,
    // LONDEGREES.NNN" a line) into the document's set.
    void OnImportPoints();
    // The file chooser of the import (tests replace it): false on Cancel.
    static bool (*s_chooseImportFile)(QWidget* parent, std::string& path);
    // The list's selection; -1 for none.
    int GetSelectedIndex() const;
    void SelectIndex(int index);
    // Selects the entry of the identifier (whole entry, any case); false
    // when the list has none.
    bool SelectIdent(const std::string& ident);

    // Lines of the printed list on a page of the height with text of the
    // height (line height text + 10).
    static int PrintLinesPerPage(int pageHeight, int textHeight);
    // Pages of a list of count entries at lines a page.
    static int PrintPageCount(int count, int lines);
    // The printed row of record index ("%3d.\t" ident, lat, lon and the
    // kind's columns); empty when it cannot be fetched.
    std::string PrintRow(int index) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void resizeEvent(QResizeEvent* event) override;

    // The count line under the list.
    virtual std::string CountLine(int count) const = 0;
    // A dialog of the kind filled from the record (null: a new point).
    virtual std::unique_ptr<CWaypointDlg> MakeDialog(const CBaseDBRec* rec) = 0;
    // The dialog's confirmed values into the record.
    virtual void ReadDialog(const CWaypointDlg& dlg, CBaseDBRec& rec) = 0;
    // Runs the dialog modally (IDOK or IDCANCEL).
    virtual int RunDialog(CWaypointDlg& dlg);
    // The identifier the dialog confirmed.
    static std::string DialogIdent(const CWaypointDlg& dlg);
    // The description of a record of the page's kind.
    virtual std::string Description(const CBaseDBRec& rec) const;
    // The extra print columns after the position and their tab stops.
    virtual std::string PrintExtraColumns(const CBaseDBRec& rec) const;
    // The title of the printed list: "Company Waypoint List  (printed: ...".
    std::string PrintTitle() const;

    IPointDocument* m_pDocOverride = nullptr;

private:
    QListWidget* List() const;
    void EnableEditDelete(bool enable);
    void DrawTabbed(QPainter* dc, int x, int y, int left, const std::string& text) const;
    bool IsInUse(int index, const CBaseDBRec& rec) const;

    CPointPageInfo m_info;
};
