#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <set>

#include "Artefacts.h"
#include "BusyWindows.h"
#include "CompanySetBuilder.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "ExpectLaidOut.h"
#include "FocusFrame.h"
#include "ImageButtons.h"
#include "UpdateWalkFixture.h"
#include "support/TestEnv.h"
#include "ui/SmallSplash.h"
#include "ui/points/PointForms.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/procedures/ProcDialog.h"
#include "ui/routes/RouteDlg.h"
#include "ui/update/JepUpdateDlg.h"

// The update report dialog on sets made against one navigation database and
// opened against the next cycle. Sub-dialogs are answered by script steps;
// report files are written to the test's folder and "opened" by recording.
namespace {

using D = CJepUpdateDlg;

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void Shot(QWidget& w, const std::string& name)
{
    ProcessEvents();
    SaveArtefact(w.grab().toImage(), name);
    ExpectLaidOut(w, name);
}

std::string ReadText(const std::string& path)
{
    const auto bytes = ReadAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class UpdateDlgTest : public UpdateWalk {
protected:
    using Step = std::function<int(CDialog&)>;

    UpdateDlgTest()
    {
        m_prevRunner = SetModalRunner([this](CDialog& dlg) { return RunStep(dlg); });
        m_prevOpener = SetReportFileOpener([this](const std::string& path) {
            m_opened.push_back(path);
            return true;
        });
    }
    ~UpdateDlgTest() override
    {
        SetModalRunner(m_prevRunner);
        SetReportFileOpener(m_prevOpener);
    }

    int RunStep(CDialog& dlg)
    {
        if (m_steps.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dlg.GetTemplateId();
            return IDCANCEL;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        EXPECT_TRUE(dlg.Create());
        dlg.show();
        ProcessEvents();
        const int result = step(dlg);
        dlg.hide();
        return result;
    }

    // The row of an ID (of a database type when given); -1 when none.
    static int RowOf(const D& dlg, const std::string& id, int dbType = -1)
    {
        const CJepUpdateReport& report = dlg.Report();
        for (int i = 0; i < report.GetCount(); ++i)
            if (report.GetRow(i).at(2) == id && (dbType < 0 || report.GetList().GetAt(i)->dbType == dbType))
                return i;
        return -1;
    }
    static std::vector<std::string> Column(const D& dlg, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            texts.push_back(dlg.List()->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    static bool Enabled(const D& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
    static void Click(CDialog& dlg, int id)
    {
        auto* button = dlg.GetDlgItemAs<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }

    std::deque<Step> m_steps;
    std::vector<std::string> m_opened;
    ModalRunner m_prevRunner;
    ReportFileOpener m_prevOpener;
};

TEST_F(UpdateDlgTest, PilotSetRepairsEditsDeletesAndSaves)
{
    auto set = MakeAndReopen();
    int changes = 0;
    D dlg(set.get());
    dlg.SetReportFolder(m_dir.Path());
    dlg.SetChangedHandler([&changes] { ++changes; });

    // The repaired list first: the nine items repaired and the one that
    // stays, met by both walks (eleven); its print writes the
    // repaired report.
    m_steps.push_back([](CDialog& d) -> int {
        auto* list = dynamic_cast<CRepairedListDlg*>(&d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return IDCANCEL;
        EXPECT_EQ(list->windowTitle().toStdString(), "Database Update Report - Auto Repaired");
        EXPECT_EQ(list->GetDlgItemText(D::IDC_COUNT), "11 Items repaired");
        EXPECT_EQ(list->GetDlgItemText(D::IDC_HEADER),
                  "During the database update the following changes were detected and repaired.");
        for (const int id : {D::IDC_EDIT, D::IDC_REPAIR, D::IDC_DELETE})
            EXPECT_FALSE(list->GetDlgItem(id)->isVisible()) << id;
        EXPECT_EQ(list->List()->topLevelItemCount(), 11);
        EXPECT_EQ(list->List()->topLevelItem(0)->text(2).toStdString(), "AREA");
        Shot(*list, "repaired_list.png");
        ExpectImageButtons(*list, {{D::IDC_PRINT, "Print"}});
        Click(*list, D::IDC_PRINT);
        EXPECT_NE(
            ReadText(list->GetLastReportPath()).find("The following user data items have been repaired:\n"),
            std::string::npos);
        Click(*list, IDOK);
        return list->result();
    });
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(m_steps.empty());
    EXPECT_EQ(changes, 9);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_NE(m_opened[0].find("MDN_Nav_Data_Update_Report_Repaired"), std::string::npos);
    dlg.show();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Database Update Report");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HEADER),
              "The following changes were detected and require attention.");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "6 Items found");
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"FAR", "GONE", "GONE", "NEWID", "WFAR", "WGONE"}));
    EXPECT_FALSE(Enabled(dlg, D::IDC_EDIT) || Enabled(dlg, D::IDC_REPAIR) || Enabled(dlg, D::IDC_DELETE));

    // Print: five IDs, five entries, the file opened.
    ExpectImageButtons(dlg, {{D::IDC_PRINT, "Print"}});
    Click(dlg, D::IDC_PRINT);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[1], dlg.GetLastReportPath());
    const std::string report = ReadText(dlg.GetLastReportPath());
    EXPECT_NE(report.find("The following user data items have been affected:\n"), std::string::npos);
    EXPECT_NE(report.find("     5. "), std::string::npos);
    EXPECT_EQ(report.find("     6. "), std::string::npos);

    // A click on "Status" sorts by the status text; "ID" by the identifier.
    emit dlg.List()->header()->sectionClicked(3);
    EXPECT_EQ(dlg.Report().GetSortColumn(), 3);
    const std::vector<std::string> statuses = Column(dlg, 3);
    EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end()));
    emit dlg.List()->header()->sectionClicked(2);
    const std::vector<std::string> ids = Column(dlg, 2);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    // Two rows: nothing enabled. One pilot waypoint: Edit, Repair, Delete.
    dlg.SelectRows({0, 1});
    EXPECT_FALSE(Enabled(dlg, D::IDC_EDIT) || Enabled(dlg, D::IDC_REPAIR) || Enabled(dlg, D::IDC_DELETE));
    dlg.SelectRows({RowOf(dlg, "WFAR")});
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_EDIT), "&Edit Waypoint");
    EXPECT_TRUE(Enabled(dlg, D::IDC_EDIT) && Enabled(dlg, D::IDC_REPAIR) && Enabled(dlg, D::IDC_DELETE));
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HINT), "Repair will remove reference data");
    Shot(dlg, "update_report.png");

    // Edit NEWID keeping its identifier, which the navigation database now
    // uses: refused in the dialog; the point stays as it was.
    dlg.SelectRows({RowOf(dlg, "NEWID")});
    m_steps.push_back([this](CDialog& d) -> int {
        EXPECT_NE(dynamic_cast<CPWaypointDlg*>(&d), nullptr);
        EXPECT_EQ(d.GetDlgItemText(CWaypointDlg::IDC_IDENT), "NEWID");
        Shot(d, "edit_waypoint.png");
        Click(d, IDOK);
        EXPECT_EQ(BoxTexts().size(), 1u);
        return d.result() == IDOK ? IDOK : IDCANCEL;
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_TRUE(m_steps.empty());
    ASSERT_NE(Waypoint(*set, "NEWID"), nullptr);
    EXPECT_EQ(dlg.Report().GetCount(), 6);
    EXPECT_EQ(dlg.GetSelectedRows(), (std::vector<int>{RowOf(dlg, "NEWID")}));

    // Renamed: stored in place of the original, which is gone.
    m_steps.push_back([](CDialog& d) -> int {
        d.SetDlgItemText(CWaypointDlg::IDC_IDENT, "NEWJD");
        Click(d, IDOK);
        return d.result();
    });
    const int before = changes;
    Click(dlg, D::IDC_EDIT);
    EXPECT_TRUE(m_steps.empty());
    EXPECT_EQ(Waypoint(*set, "NEWID"), nullptr);
    ASSERT_NE(Waypoint(*set, "NEWJD"), nullptr);
    EXPECT_EQ(changes, before + 1);
    // The dialog found no point at the reference's stored position (it
    // moved) and dropped it: nothing left to report for the point.
    EXPECT_EQ(RowOf(dlg, "NEWJD"), -1);
    EXPECT_EQ(RowOf(dlg, "NEWID"), -1);
    EXPECT_EQ(dlg.Report().GetCount(), 5);

    // Repair of WFAR removes its references.
    dlg.SelectRows({RowOf(dlg, "WFAR")});
    Click(dlg, D::IDC_REPAIR);
    EXPECT_EQ(RowOf(dlg, "WFAR"), -1);
    char id[5];
    CDbLatLon lat, lon;
    double magVar = 0;
    std::uint16_t type = 0;
    EXPECT_FALSE(Waypoint(*set, "WFAR")->GetReference(id, lat, lon, magVar, type));

    // A route element moved too far: Delete takes the route and both its rows.
    dlg.SelectRows({RowOf(dlg, "FAR", 244)});
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HINT), "Delete will delete the Route");
    Click(dlg, D::IDC_DELETE);
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"GONE", "WGONE"}));
    CBaseDatabase* routes = nullptr;
    ASSERT_TRUE(set->FindDatabase(244, routes));
    EXPECT_EQ(routes->GetRecordCount(), 0);

    // Deleting the last row selects the new last row.
    dlg.SelectRows({1});
    Click(dlg, D::IDC_DELETE);
    EXPECT_EQ(Waypoint(*set, "WGONE"), nullptr);
    EXPECT_EQ(dlg.GetSelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_EDIT), "&Edit SID");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HINT), "Delete will delete the SID");
    Click(dlg, D::IDC_DELETE);
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "0 Items found");
    EXPECT_FALSE(Enabled(dlg, D::IDC_DELETE));

    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);

    // The set saves, and opens again with nothing to report.
    const std::string folder = m_dir.File("pilot-saved");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    CPilotDBSet again;
    again.SetNavSet(&m_nav);
    again.SetSystemType(3);
    ASSERT_EQ(again.eLoadFromPath(folder), 0);
    CJepUpdateList left;
    again.GetJepUpdateList(left);
    EXPECT_EQ(left.GetCount(), 0);
    EXPECT_NE(Waypoint(again, "NEWJD"), nullptr);
    EXPECT_EQ(Waypoint(again, "WGONE"), nullptr);
}

TEST_F(UpdateDlgTest, ProcedureEditorOpensOnTheRowsProcedureAndStoresIt)
{
    auto set = MakeAndReopen();
    int changes = 0;
    D dlg(set.get());
    dlg.SetReportFolder(m_dir.Path());
    dlg.SetChangedHandler([&changes] { ++changes; });
    m_steps.push_back([](CDialog&) -> int { return IDOK; });  // the repaired list
    ASSERT_TRUE(dlg.Create());
    const int repaired = changes;
    dlg.SelectRows({RowOf(dlg, "GONE", 246)});
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_EDIT), "&Edit SID");

    // Cancel: nothing stored, the list as it was.
    m_steps.push_back([](CDialog& d) -> int {
        EXPECT_NE(dynamic_cast<CPilotDefSidDlg*>(&d), nullptr);
        EXPECT_EQ(d.GetDlgItemText(CPilotDefSidStarDlg::IDC_IDENT).substr(0, 4), "DEP1");
        Shot(d, "edit_sid.png");
        return IDCANCEL;
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_EQ(changes, repaired);
    EXPECT_EQ(dlg.Report().GetCount(), 6);

    // Done: the procedure is stored again in its record.
    m_steps.push_back([](CDialog& d) -> int {
        Click(d, CPilotDefSidStarDlg::IDC_DONE);
        return d.result();
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_TRUE(m_steps.empty());
    EXPECT_EQ(changes, repaired + 1);
    CBaseDatabase* sids = nullptr;
    ASSERT_TRUE(set->FindDatabase(234, sids));
    EXPECT_EQ(sids->GetRecordCount(), 1);
    EXPECT_TRUE(BoxTexts().empty());
}

// The report and its repaired list open on "&Done", framed: Enter closes
// them and writes no report file; Tab goes on to the list, where Enter
// leaves the report open (nothing is selected for Edit).
TEST_F(UpdateDlgTest, OpensOnDoneWhereEnterClosesTheReport)
{
    auto set = MakeAndReopen();
    const auto enter = [](QWidget* target) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &key);
    };
    const auto opened = [](CDialog& d) {
        d.activateWindow();
        ProcessEvents();
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        EXPECT_TRUE(ShowsFocusFrame(d.GetDlgItem(IDOK)));
    };
    // Each report's walk meets NEWID, which stays of status 1: the
    // repaired list opens every time.
    for (const bool tab : {false, true}) {
        SCOPED_TRACE(tab ? "Tab, then Enter" : "Enter");
        m_steps.push_back([&](CDialog& d) -> int {
            opened(d);
            enter(d.focusWidget());
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        D dlg(set.get());
        dlg.SetReportFolder(m_dir.Path());
        ASSERT_TRUE(dlg.Create());
        EXPECT_TRUE(m_steps.empty());
        dlg.show();
        opened(dlg);
        if (!tab)
            SaveArtefact(dlg.grab().toImage(), "update_report_opened.png");
        if (tab) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(dlg.focusWidget(), &key);
            EXPECT_EQ(dlg.focusWidget(), dlg.List());
        }
        enter(dlg.focusWidget());
        EXPECT_EQ(dlg.isVisible(), tab);
        EXPECT_EQ(dlg.result(), tab ? 0 : IDOK);
    }
    EXPECT_TRUE(m_opened.empty());
}

// Made under the busy window over the main window, the repaired list and
// then the report still open on "&Done", framed: Enter right after each
// opens closes it and writes no report file.
TEST_F(UpdateDlgTest, EnterClosesBothListsMadeUnderTheBusyWindow)
{
    auto set = MakeAndReopen();
    QWidget main;
    main.resize(640, 480);
    main.show();
    std::set<std::string> busy;
    const auto enterAtOnce = [](CDialog& d, const std::string& shot) {
        d.activateWindow();
        ProcessEvents();
        SaveArtefact(d.grab().toImage(), shot);
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDOK));
        EXPECT_TRUE(ShowsFocusFrame(d.GetDlgItem(IDOK)));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.focusWidget() ? d.focusWidget() : &d, &key);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    };
    m_steps.push_back([&](CDialog& d) {
        SCOPED_TRACE("the repaired list");
        EXPECT_EQ(d.windowTitle().toStdString(), CRepairedList::kCaption);
        return enterAtOnce(d, "repaired_list_after_busy.png");
    });
    D dlg(set.get(), &main);
    dlg.SetChangedHandler([&] { NoteBusyWindows(busy); });
    dlg.SetReportFolder(m_dir.Path());
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(m_steps.empty());
    EXPECT_EQ(busy, std::set<std::string>{"One Moment Please..\nChecking Data"});
    dlg.show();
    {
        SCOPED_TRACE("the report");
        EXPECT_EQ(enterAtOnce(dlg, "update_report_after_busy.png"), IDOK);
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(dlg.GetLastReportPath().empty());
}

// The check and the automatic repairs run before the report shows: the
// busy window says so over the main window meanwhile, and is gone after.
TEST_F(UpdateDlgTest, OpenShowsTheBusyWindowWhileItChecksAndRepairs)
{
    auto set = MakeAndReopen();
    QWidget main;
    main.show();
    const auto splash = []() -> CSmallSplash* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = dynamic_cast<CSmallSplash*>(w); s && s->isVisible())
                return s;
        return nullptr;
    };
    int changes = 0;
    D dlg(set.get(), &main);
    dlg.SetChangedHandler([&] {
        ++changes;
        const CSmallSplash* shown = splash();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetText(), "One Moment Please..\nChecking Data");
        EXPECT_FALSE(main.isEnabled());
    });
    m_steps.push_back([](CDialog&) { return IDOK; });  // the repaired list
    dlg.SetReportFolder(m_dir.Path());
    ASSERT_TRUE(dlg.Create());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(splash(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(m_steps.empty());
}

TEST_F(UpdateDlgTest, NothingToReportEndsAtOnceWithoutShowing)
{
    auto set = NewPilotSet();
    D dlg(set.get());
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(m_opened.empty());
}

}  // namespace

namespace {

// A company set made against the old database (a waypoint whose identifier
// the new one uses, routes through moved and vanished points and through
// that waypoint), saved and opened against the new one.
class CompanyUpdateDlgTest : public UpdateDlgTest {
protected:
    std::unique_ptr<CCompanyDBSet> MakeCompanyAndReopen()
    {
        m_state.m_pNav = &m_old;
        auto made = std::make_unique<CCompanyDBSet>();
        made->SetNavSet(&m_old);
        made->SetSystemType(3);
        EXPECT_EQ(made->eCreateNew(m_dir.File("company-unused")), 0);
        std::string error;
        EXPECT_TRUE(
            BuildCompanySet("waypoint NEWID 36.0 -74.0\n"
                            "waypoint CWP01 37.0 -74.0\n"
                            "route R1: KAAA MOVED GONE KBBB\n",
                            *made, error))
            << error;
        // The route through the company's own waypoints, as a text import makes it.
        std::istringstream routes(std::string(80, '-') + "\nN R2 P Q KAAA NEWID CWP01 KBBB\n");
        EXPECT_EQ(ImportRoutes(routes, *made).added, 1);
        const std::string folder = m_dir.File("company");
        EXPECT_TRUE(made->SaveSetToFolder(folder).Saved());
        m_state.m_pNav = &m_nav;
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(folder), 0);
        m_boxes.Clear();
        return set;
    }

    // A company set of these lines (BuildCompanySet) made against the old
    // database, saved and opened against the new one.
    std::unique_ptr<CCompanyDBSet> BuildAndReopen(const std::string& lines)
    {
        m_state.m_pNav = &m_old;
        CCompanyDBSet made;
        made.SetNavSet(&m_old);
        made.SetSystemType(3);
        EXPECT_EQ(made.eCreateNew(m_dir.File("built-unused")), 0);
        std::string error;
        EXPECT_TRUE(BuildCompanySet(lines, made, error)) << error;
        const std::string folder = m_dir.File("built");
        EXPECT_TRUE(made.SaveSetToFolder(folder).Saved());
        m_state.m_pNav = &m_nav;
        auto set = std::make_unique<CCompanyDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(folder), 0);
        return set;
    }
};

TEST_F(CompanyUpdateDlgTest, CompanyWaypointEditedAndRouteDeleted)
{
    auto set = MakeCompanyAndReopen();
    const auto waypointIds = [&set] {
        CStringArray ids;
        set->GetIDList(215, ids);
        return ids;
    };
    D dlg(set.get());
    dlg.SetReportFolder(m_dir.Path());
    EXPECT_FALSE(dlg.IsPilotSet());
    // The moved route waypoint was repaired.
    m_steps.push_back([](CDialog& d) -> int {
        EXPECT_EQ(d.GetDlgItemText(D::IDC_COUNT), "1 Items repaired");
        return IDOK;
    });
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"GONE", "NEWID"}));

    // A company waypoint whose identifier the navigation database now uses.
    dlg.SelectRows({RowOf(dlg, "NEWID")});
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_EDIT), "&Edit Wpt");
    EXPECT_TRUE(Enabled(dlg, D::IDC_EDIT) && Enabled(dlg, D::IDC_DELETE));
    EXPECT_FALSE(Enabled(dlg, D::IDC_REPAIR));
    // Nothing changed yet: OK is off; Cancel leaves the original where it was.
    m_steps.push_back([](CDialog& d) -> int {
        EXPECT_NE(dynamic_cast<CCWaypointDlg*>(&d), nullptr);
        EXPECT_EQ(d.GetDlgItemText(CWaypointDlg::IDC_IDENT), "NEWID");
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        return IDCANCEL;
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_EQ(waypointIds(), (CStringArray{"CWP01", "NEWID"}));
    // Renamed: stored, and the route through it follows.
    m_steps.push_back([](CDialog& d) -> int {
        d.SetDlgItemText(CWaypointDlg::IDC_IDENT, "CWP02");
        Click(d, IDOK);
        return d.result();
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_TRUE(m_steps.empty());
    EXPECT_EQ(waypointIds(), (CStringArray{"CWP01", "CWP02"}));
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"GONE"}));

    // The vanished route waypoint: the route editor opens; Cancel changes nothing.
    dlg.SelectRows({0});
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HINT), "Delete will delete the Route");
    m_steps.push_back([](CDialog& d) -> int {
        EXPECT_NE(dynamic_cast<CCompanyRouteDlg*>(&d), nullptr);
        return IDCANCEL;
    });
    Click(dlg, D::IDC_EDIT);
    EXPECT_TRUE(m_steps.empty());
    CBaseDatabase* routes = nullptr;
    ASSERT_TRUE(set->FindDatabase(496, routes));
    EXPECT_EQ(routes->GetRecordCount(), 2);
    // OK stores the route again in its place; its vanished waypoint is still reported.
    m_steps.push_back([](CDialog&) -> int { return IDOK; });
    Click(dlg, D::IDC_EDIT);
    EXPECT_EQ(routes->GetRecordCount(), 2);
    EXPECT_EQ(Column(dlg, 2), (std::vector<std::string>{"GONE"}));
    EXPECT_EQ(dlg.GetSelectedRows(), (std::vector<int>{0}));
    Click(dlg, D::IDC_DELETE);
    EXPECT_EQ(routes->GetRecordCount(), 1);
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "0 Items found");
    std::unique_ptr<CBaseDBRec> copy;
    ASSERT_TRUE(set->GetRecordCopy(496, 0, copy));
    const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetElementAt(1)->GetID(), "CWP02");
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);

    const std::string folder = m_dir.File("company-saved");
    ASSERT_TRUE(set->SaveSetToFolder(folder).Saved());
    CCompanyDBSet again;
    again.SetNavSet(&m_nav);
    again.SetSystemType(3);
    ASSERT_EQ(again.eLoadFromPath(folder), 0);
    CJepUpdateList left;
    again.GetJepUpdateList(left);
    EXPECT_EQ(left.GetCount(), 0);
}

// The item counts read whole with four digits (a set at the route budget
// repairs 9,328 items and leaves as many): 21 routes of 98 elements, each
// naming MOVED (repaired) and FAR (left) 48 times.
TEST_F(CompanyUpdateDlgTest, FourDigitCountsReadWhole)
{
    std::string lines;
    for (int r = 0; r < 21; ++r) {
        lines += "route R" + std::to_string(r) + ": KAAA";
        for (int e = 0; e < 48; ++e)
            lines += " MOVED FAR";
        lines += " KBBB\n";
    }
    auto set = BuildAndReopen(lines);
    D dlg(set.get());
    dlg.SetReportFolder(m_dir.Path());
    m_steps.push_back([](CDialog& d) -> int {
        EXPECT_EQ(d.GetDlgItemText(D::IDC_COUNT), "1008 Items repaired");
        Shot(d, "repaired_list_1008.png");
        return IDOK;
    });
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(m_steps.empty());
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "1008 Items found");
    Shot(dlg, "update_report_1008.png");
}

// Five digits, more than a list holds within the route budget: the
// repaired list of 10,000 texts.
TEST_F(UpdateDlgTest, FiveDigitRepairedCountReadsWhole)
{
    std::vector<std::string> texts(10000,
                                   "KAAA-KBBB (R1)\tWaypoint     \tMOVED      \thas been moved 0.500 nm");
    CRepairedListDlg list(&texts);
    ASSERT_TRUE(list.Create());
    list.show();
    EXPECT_EQ(list.GetDlgItemText(D::IDC_COUNT), "10000 Items repaired");
    Shot(list, "repaired_list_10000.png");
}

}  // namespace
