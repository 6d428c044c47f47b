/*
 * Drives the company route page through its public commands and checks the list, the button
 * states, the printed output and the stored routes. The page works on CTestRouteDocument, which
 * passes reads and writes on to the fixture's company set, so a test can compare what the page
 * shows with what was stored. CTestRoutePage replaces the two steps that would wait for a user,
 * the route editor and the import path prompt. Message boxes are answered by a script that must be
 * filled before the command that shows them.
 */
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "ExpectLaidOut.h"
#include "ImageButtons.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "RouteGuiFixture.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "ui/ListChoiceDialog.h"
#include "ui/controls/ButtonPlus.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RouteDocument.h"
#include "ui/routes/RouteViewPage.h"
#include "ui/routes/RteListCtrl.h"

// The company route page over a document of its own: sorting, buttons,
// New/Edit/Delete, the text import and the plain print.
namespace {
// A document over a company set.
class CTestRouteDocument : public IRouteDocument {
public:
    explicit CTestRouteDocument(CCompanyDBSet& set) : m_set(set) {}

    CBaseDatabase* Routes() const
    {
        // Stays null if the set has no route database, which GetRouteCount turns into a count of
        // 0.
        CBaseDatabase* db = nullptr;
        m_set.FindDatabase(CCompanyDBSet::typeRoute, db);
        return db;
    }
    const CCompRouteDBRec* At(int i) const
    {
        // Routes() is used unchecked here, so callers first keep i below GetRouteCount(). The cast
        // gives null for a record of another type.
        return dynamic_cast<const CCompRouteDBRec*>(Routes()->GetAt(i));
    }
    void GetRouteSummaries(CStringArray* ids, CStringArray* origins,
                           CStringArray* destinations) const override
    {
        // Appends to three parallel arrays: entry i in each describes document route i, as long as
        // the caller passes them in empty.
        for (int i = 0; i < GetRouteCount(); ++i) {
            ids->push_back(TrimBothCopy(At(i)->GetName(0)));
            origins->push_back(At(i)->GetFirstIdent());
            destinations->push_back(At(i)->GetLastIdent());
        }
    }
    int GetRoute(int index, CBaseDBRec** rec) const override
    {
        // With 3 routes the valid indexes are 0 to 2; index 3 or -1 returns -1 and leaves *rec as
        // it was.
        if (index < 0 || index >= GetRouteCount())
            return -1;
        *rec = new CCompRouteDBRec(*At(index));
        // The caller gets a new copy and must delete it, so edits reach the stored route only
        // through ReplaceRoute.
        return index;
    }
    bool ReplaceRoute(int index, const CBaseDBRec& rec) override
    {
        return m_set.ReplaceRecord(CCompanyDBSet::typeRoute, index, rec);
    }
    bool DeleteRoute(int index) override { return m_set.DeleteRecord(CCompanyDBSet::typeRoute, index); }
    int AddRoute(const CBaseDBRec& rec) override { return m_set.AddRecord(CCompanyDBSet::typeRoute, rec); }
    void NewRouteRecord(std::unique_ptr<CBaseDBRec>& rec) override { m_set.CreateRouteRecord(rec); }
    int GetRouteCount() const override { return Routes() ? Routes()->GetRecordCount() : 0; }
    int GetMaxRoutes() const override { return 2000; }
    CUserDBSet* GetRouteDatabaseSet() const override { return &m_set; }
    void RouteDataChanged() override { ++m_nChanged; }
    void SaveDatabase() override {}
    void ExportDatabase() override {}

    CCompanyDBSet& m_set;
    // Counts notifications since the document was built; nothing here resets it.
    int m_nChanged = 0;
};

// The editor inserts KLAX before Done.
class CTestRoutePage : public CCompRouteViewPage {
public:
    std::string m_strImport;
    bool m_bEmptyTheRoute = false;

protected:
    int RunEditor(CRouteDlg& dlg) override
    {
        // The dialog is created but never run modally, so the steps below act on it directly and
        // the result is read once OK has been clicked.
        if (!dlg.Create())
            return IDCANCEL;
        if (m_bEmptyTheRoute) {
            // Deletes the top row until a single row is left: a list of 4 rows takes three
            // deletions.
            while (dlg.GetListCtrl()->GetItemCount() > 1) {
                dlg.SelectRow(0);
                dlg.OnDelete();
            }
        } else {
            // The identifier must be in the field before Insert is clicked.
            dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText("KLAX");
            RouteGuiTest_Click(dlg);
        }
        dlg.GetDlgItemAs<QAbstractButton>(IDOK)->click();
        return dlg.result();
    }
    bool AskImportPath(std::string& path) override
    {
        // With m_strImport empty, its default, this returns false as if no file had been picked.
        path = m_strImport;
        return !path.empty();
    }
    static void RouteGuiTest_Click(CRouteDlg& dlg)
    {
        // Queued before the click because a modal choice dialog would keep click() from returning.
        // If a choice dialog is up when the timer fires, its preselected entry is accepted;
        // otherwise the timer does nothing. It captures nothing, so it may also fire after dlg is
        // gone.
        QTimer::singleShot(0, [] {
            if (auto* choice = qobject_cast<CListChoiceDialog*>(QApplication::activeModalWidget()))
                choice->GetDlgItemAs<QAbstractButton>(IDOK)->click();
        });
        dlg.GetDlgItemAs<QAbstractButton>(CRouteDlg::IDC_INSERT)->click();
    }
};

class RoutePage : public RouteGuiTest {
protected:
    void AddRoute(const std::string& name, const std::string& tokens)
    {
        CRouteFileSet resolver(&m_nav, false, 2);
        std::string error;
        auto route = BuildRoute(name, tokens, resolver, error);
        ASSERT_NE(route, nullptr) << error;
        // Routes are added through the set itself, not the page, so tests call this before the
        // page loads its list. The order of the calls gives the document indexes the tests rely
        // on.
        ASSERT_GE(m_company->AddRecord(CCompanyDBSet::typeRoute, *route), 0);
    }
    std::vector<std::string> Column(CRouteViewPage& page, int c)
    {
        auto* list = page.GetDlgItemAs<QTreeWidget>(CRouteViewPage::IDC_LIST);
        std::vector<std::string> out;
        // Reads the rows from top to bottom as shown, so the result reflects the current sort and
        // not the document order.
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            out.push_back(list->topLevelItem(r)->text(c).toStdString());
        return out;
    }
    void Select(CRouteViewPage& page, std::vector<int> rows)
    {
        auto* list = page.GetDlgItemAs<QTreeWidget>(CRouteViewPage::IDC_LIST);
        // Clearing first makes the selection exactly the given rows, which are list positions and
        // not document indexes.
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
};
}  // namespace

TEST_F(RoutePage, ListsSortsAndEnablesItsCommands)
{
    // Document indexes: B from KLAX is 0, B from DQO is 1 and A from KJFK is 2. The two routes
    // named B differ in origin, which tells them apart after sorting.
    AddRoute("B", "KLAX DQO KJFK");
    AddRoute("B", "DQO KLAX");
    AddRoute("A", "KJFK DQO KLAX");
    // Declared before the page, so it is destroyed after the page that was given its address.
    CTestRouteDocument doc(*m_company);
    CTestRoutePage page;
    page.SetRouteDocument(&doc);
    ASSERT_TRUE(page.Create());
    page.setEnabled(true);  // the view enables the page it shows
    page.resize(page.Units().ToPixelsX(271), page.Units().ToPixelsY(190));
    page.OnInitialUpdatePage();
    // Origin order by default; equal IDs keep the selection sort's order.
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"DQO", "KJFK", "KLAX"}));
    page.SortBy(CRouteViewPage::kSortId);
    EXPECT_EQ(Column(page, 0), (std::vector<std::string>{"A", "B", "B"}));
    // In document order the origins are KLAX, DQO, KJFK. A selection sort that swaps A into first
    // place moves B from KLAX to the end, giving KJFK, DQO, KLAX; a stable sort from that order
    // would put KLAX ahead of DQO.
    EXPECT_EQ(Column(page, 1), (std::vector<std::string>{"KJFK", "DQO", "KLAX"}));
    // The first 42 characters end at "Used"; the memory figure after them is not checked. The 2000
    // comes from GetMaxRoutes.
    EXPECT_EQ(page.GetDlgItemText(CRouteViewPage::IDC_STATUS).substr(0, 42),
              "3 Routes (2000 Max)        FMS Memory Used");

    Select(page, {1});
    EXPECT_TRUE(page.GetDlgItem(CRouteViewPage::IDC_EDIT)->isEnabled());
    EXPECT_TRUE(page.GetDlgItem(CRouteViewPage::IDC_COPY)->isEnabled());
    // Predict GPS waits for the application's prediction window.
    EXPECT_FALSE(page.GetDlgItem(CRouteViewPage::IDC_PREDICT)->isEnabled());
    EXPECT_TRUE(page.GetDlgItem(CRouteViewPage::IDC_EXPORT_PLAN)->isEnabled());
    // With two routes selected, the commands that need a single route go grey while Delete stays
    // available.
    Select(page, {0, 2});
    EXPECT_FALSE(page.GetDlgItem(CRouteViewPage::IDC_EXPORT_PLAN)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(CRouteViewPage::IDC_EDIT)->isEnabled());
    EXPECT_TRUE(page.GetDlgItem(CRouteViewPage::IDC_DELETE)->isEnabled());
    SaveArtefact(page.grab().toImage(), "routes_page.png");
    ExpectLaidOut(page, "routes page");

    // The page icons are image buttons (normal, pressed, hover) with their tips.
    ExpectImageButtons(page, {{CRouteViewPage::IDC_SAVE, "Save"},
                              {CRouteViewPage::IDC_PRINT, "Print selected route(s)"},
                              {CRouteViewPage::IDC_EXPORT, "Export Company Database"}});

    // The plain print of the two selected routes (a picture and a PDF).
    QImage sheet(850, 1100, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the sheet is filled before painting.
    sheet.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter dc(&sheet);
        dc.setFont(QFont(QStringLiteral("Arial"), 10));
        EXPECT_TRUE(page.PrintRouteList(dc, sheet.width(), sheet.height(), [] { return true; }));
    }
    SaveArtefact(sheet, "routes_page_print.png");
    CTempDir out;
    ASSERT_TRUE(page.PrintRouteListToPdf(out.File("routes.pdf")));
    const std::vector<unsigned char> pdf = ReadAllBytes(out.File("routes.pdf"));
    // Guards the begin() + 4 below, which would run past the end of a shorter file.
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");

    // Deleting routes 0 and 2 of the document (rows 1 and 2 by ID: B first, then B).
    CScriptedMessageBox boxes;
    // The answer has to be waiting before OnDeleteRoutes asks its question.
    boxes.Answer(IDOK);
    Select(page, {0, 2});  // A (index 2) and the first-listed B (index 0)
    page.OnDeleteRoutes();
    // Index 1, the route from DQO, must survive and become index 0. Deleting index 0 first would
    // shift A from 2 to 1, so the page has to allow for that shift.
    ASSERT_EQ(doc.GetRouteCount(), 1);
    EXPECT_EQ(doc.At(0)->GetFirstIdent(), "DQO");
    // One question covers the whole selection, not one for each route.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Delete route(s)?");
}

TEST_F(RoutePage, NewEditImport)
{
    AddRoute("R1", "KJFK DQO");
    CTestRouteDocument doc(*m_company);
    CTestRoutePage page;
    page.SetRouteDocument(&doc);
    ASSERT_TRUE(page.Create());
    page.OnInitialUpdatePage();
    CScriptedMessageBox boxes;

    // New: the editor inserts KLAX; the route is stored.
    page.OnNewRoute();
    // The new route goes in after R1, so it has index 1 and R1 keeps index 0.
    ASSERT_EQ(doc.GetRouteCount(), 2);
    EXPECT_EQ(doc.At(1)->GetFirstIdent(), "KLAX");
    // Edit: KLAX appended to R1.
    page.SortBy(CRouteViewPage::kSortId);
    const std::vector<std::string> ids = Column(page, 0);
    // The test does not fix the new route's ID, so R1's row is looked up: with two routes it is
    // row 0 or else row 1.
    const int r1 = ids[0] == "R1" ? 0 : 1;
    Select(page, {r1});
    page.OnEditRoute();
    // R1 was KJFK DQO; the editor's Insert put KLAX at its end, and the change was written back to
    // index 0.
    EXPECT_EQ(doc.At(0)->GetLastIdent(), "KLAX");
    // Edit that empties the route deletes it.
    page.m_bEmptyTheRoute = true;
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    page.SortBy(CRouteViewPage::kSortId);
    // The row is looked up again, after the sort, because the edit may have rebuilt the list.
    Select(page, {Column(page, 0)[0] == "R1" ? 0 : 1});
    page.OnEditRoute();
    EXPECT_EQ(doc.GetRouteCount(), 1);

    // Import: a separator line, then one route line.
    CTempDir dir;
    const std::string file = dir.File("routes.txt");
    {
        std::ofstream outFile(file);
        outFile << "header\n" << std::string(80, '-') << "\nN RT9 A B KJFK DQO KLAX\n";
    }
    page.m_strImport = file;
    boxes.Clear();
    page.OnImportRoutes();
    EXPECT_EQ(doc.GetRouteCount(), 2);
    // The counter has run since doc was built, so New, both edits and the import together may
    // notify only once.
    EXPECT_EQ(doc.m_nChanged, 1);
    // back() on an empty vector is undefined, so the test stops here if no box was shown.
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, "1 route added. Verify each route is complete; check for GAPs.");
    // The count went from 2 to 1 with the emptied route and back to 2 with the import. Nothing
    // refreshes the page in between, so the import itself must update the status text.
    EXPECT_NE(page.GetDlgItemText(CRouteViewPage::IDC_STATUS).find("2 Routes"), std::string::npos);
}
