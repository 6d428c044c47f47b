#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteAirwayBody.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteRowTable.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "ExpectLaidOut.h"
#include "FocusFrame.h"
#include "ImageButtons.h"
#include "NavDbBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "RouteGuiFixture.h"
#include "platform/core/File.h"
#include "settings/UserCfg.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "ui/ListChoiceDialog.h"
#include "ui/controls/SelectOnTypeCombo.h"
#include "ui/print/FlightOptionsDlg.h"
#include "ui/routes/JepListDlg.h"
#include "ui/routes/RouteApproachSelect.h"
#include "ui/routes/RouteArriveDlg.h"
#include "ui/routes/RouteDepartDlg.h"
#include "ui/routes/RouteDlg.h"
#include "ui/routes/RteAwyPropDlg.h"
#include "ui/routes/RteListCtrl.h"

// The company route editor driven by control id: a route built through its
// dialogs, shown as the leg-list classes give it, edited, deleted, saved.
namespace {
std::vector<int> Types(const CCompRouteDBRec& route)
{
    std::vector<int> types;
    for (int i = 0; i < route.GetElementCount(); ++i)
        types.push_back(route.GetElementAt(i)->GetElementType());
    return types;
}

// The list row whose identifier starts with the text, -1 for none.
int RowOf(const CRteListCtrl& list, const std::string& ident)
{
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0).rfind(ident, 0) == 0)
            return r;
    return -1;
}

class RouteEditor : public RouteGuiTest {
protected:
    std::unique_ptr<CCompRouteDBRec> NewRoute()
    {
        std::unique_ptr<CBaseDBRec> made;
        m_company->CreateRouteRecord(made);
        auto* route = dynamic_cast<CCompRouteDBRec*>(made.get());
        EXPECT_NE(route, nullptr);
        made.release();
        return std::unique_ptr<CCompRouteDBRec>(route);
    }

    // The editor of route made, shown and the active window.
    void ShowActiveEditor(CCompanyRouteDlg& dlg, CCompRouteDBRec* route, CUserCfg& cfg)
    {
        dlg.SetDatabaseSet(m_company.get());
        dlg.SetRoute(route);
        dlg.SetUserCfg(&cfg);
        ASSERT_TRUE(dlg.Create());
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    void InsertIdent(CCompanyRouteDlg& dlg, const char* ident, int choice = 0)
    {
        dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText(QString::fromLatin1(ident));
        WhenModal<CListChoiceDialog>(
            [choice](CListChoiceDialog& d) {
                PickRow(d, CListChoiceDialog::IDC_LIST, choice);
                Click(d, IDOK);
            },
            ident == std::string("DQO") ? "routes_list_choice.png" : nullptr);
        Click(dlg, CRouteDlg::IDC_INSERT);
    }

    // KJFK DEEZZ DQO J80.ABC SADDE approach KLAX through the dialogs.
    void BuildThroughDialogs(CCompanyRouteDlg& dlg, CCompRouteDBRec& route)
    {
        InsertIdent(dlg, "KJFK");
        InsertIdent(dlg, "DQO");
        InsertIdent(dlg, "KLAX");
        ASSERT_EQ(route.GetElementCount(), 3);

        // The airway from the list, entered at DQO and left at ABC, before KLAX.
        dlg.SelectRow(RowOf(*dlg.GetListCtrl(), "KLAX"));
        WhenModal<CJepListDlg>(
            [](CJepListDlg& list) {
                Click(list, CJepListDlg::IDC_AIRWAYS);
                ASSERT_EQ(list.GetRowCount(), 1);
                PickRow(list, CJepListDlg::IDC_LIST, 0);
                WhenModal<CRteAwyPropDlg>(
                    [](CRteAwyPropDlg& awy) {
                        EXPECT_EQ(awy.GetDlgItemAs<QComboBox>(CRteAwyPropDlg::IDC_ENTRY)->currentText(),
                                  QStringLiteral("DQO"));
                        ChooseText(awy, CRteAwyPropDlg::IDC_EXIT, "ABC");
                        Click(awy, IDOK);
                    },
                    "routes_airway_properties.png");
                Click(list, IDOK);
            },
            "routes_pick_list.png");
        Click(dlg, CRouteDlg::IDC_LIST_BTN);
        ASSERT_EQ(route.GetElementCount(), 4);

        WhenModal<CRouteDepartDlg>(
            [](CRouteDepartDlg& dep) {
                EXPECT_EQ(dep.GetDlgItemAs<QComboBox>(CRouteDepartDlg::IDC_DEPART)->currentText(),
                          QStringLiteral("KJFK"));
                Choose(dep, CRouteDepartDlg::IDC_SID, 0);
                ChooseText(dep, CRouteDepartDlg::IDC_RUNWAY, "04L");
                Choose(dep, CRouteDepartDlg::IDC_TRANS, 0);
                ExpectLaidOut(dep, "departure with its runway chosen");
                Click(dep, IDOK);
            },
            "routes_depart.png");
        Click(dlg, CRouteDlg::IDC_DEPART);

        WhenModal<CRouteArriveDlg>([](CRouteArriveDlg& arr) {
            EXPECT_EQ(arr.GetDlgItemAs<QComboBox>(CRouteArriveDlg::IDC_ARRIVE)->currentText(),
                      QStringLiteral("KLAX"));
            Choose(arr, CRouteArriveDlg::IDC_STAR, 0);
            Choose(arr, CRouteArriveDlg::IDC_ENROUTE_TRANS, 0);
            // The approach through "List".
            WhenModal<CRouteApproachSelect>(
                [](CRouteApproachSelect& sel) {
                    PickRow(sel, CRouteApproachSelect::IDC_LIST, 0);
                    Click(sel, IDOK);
                },
                "routes_approach_select.png");
            Click(arr, CRouteArriveDlg::IDC_LIST);
            EXPECT_EQ(arr.GetDlgItemAs<QComboBox>(CRouteArriveDlg::IDC_APPROACH)->currentIndex(), 0);
            SaveArtefact(arr.grab().toImage(), "routes_arrive.png");
            ExpectLaidOut(arr, "arrival");
            Click(arr, IDOK);
        });
        Click(dlg, CRouteDlg::IDC_ARRIVE);
    }
};
}  // namespace

TEST_F(RouteEditor, CompanyRouteBuiltThroughTheDialogsShowsTheLegRowsAndSavesByteIdentical)
{
    CScriptedMessageBox boxes;
    auto route = NewRoute();
    CCompanyRouteDlg dlg;
    dlg.SetDatabaseSet(m_company.get());
    dlg.SetRoute(route.get());
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "JFKLAX");
    BuildThroughDialogs(dlg, *route);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    ASSERT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemSid, kElemWaypoint, kElemAirway, kElemStar,
                                               kElemApproach, kElemDest}));
    EXPECT_EQ(route->GetElementAt(3)->GetBody()->GetExitFix(), "ABC");
    EXPECT_TRUE(dlg.IsModified());

    // J80 runs DQO, ABC, XYZ: an entry and an exit count only when both are on it.
    const CVkrDatabaseKey j80 = dlg.GetAirwayKey(3);
    ASSERT_FALSE(j80.IsNull(0));
    const struct {
        const char* entry;
        const char* exit;
        bool on;
    } fixes[] = {{"DQO", "ABC", true}, {"XYZ", "DQO", true}, {"DQO", "SADDE", false}, {"KJFK", "XYZ", false}};
    for (const auto& f : fixes)
        EXPECT_EQ(CRouteDlg::AirwayContainsFixes(&m_nav, j80, f.entry, f.exit), f.on)
            << f.entry << "-" << f.exit;

    // The list shows what the leg-list classes give for the route.
    CRouteElList legs;
    route->BuildElList(m_company.get(), legs, 0);
    CRouteRowTable table;
    table.Build(legs);
    table.FillRows();
    const CRteListCtrl& list = *dlg.GetListCtrl();
    ASSERT_EQ(list.GetItemCount(), table.GetRowCount());
    for (int r = 0; r < table.GetRowCount(); ++r)
        for (int c = 0; c < CRouteRowEntry::kColumns; ++c)
            EXPECT_EQ(list.GetItemText(r, c), table.GetRowText(r, c)) << r << " " << c;

    // Opening the airway shows DQO, ABC; the expanded editor as a picture.
    const int airwayRow = RowOf(list, "J80");
    ASSERT_GE(airwayRow, 0);
    dlg.SelectRow(airwayRow);
    dlg.OnListClick(airwayRow);
    EXPECT_EQ(list.GetItemText(airwayRow + 1, 0), "DQO");
    EXPECT_EQ(list.GetItemText(airwayRow + 2, 0), "ABC");
    EXPECT_EQ(dlg.GetDlgItemText(CRouteDlg::IDC_OVERFLY), "&Edit");
    SaveArtefact(dlg.grab().toImage(), "routes_editor.png");
    ExpectLaidOut(dlg, "route editor");
    // Every row's identifier whole: before it the tree lines (16 pixels a
    // level) with 20 pixels round the node box, 3 after it.
    const QFontMetrics fm(list.font());
    for (int r = 0; r < list.GetItemCount(); ++r) {
        const std::string ident = list.GetItemText(r, 0);
        const int need = 20 + 16 * ItemDataLevel(list.GetItemData(r)) +
                         fm.horizontalAdvance(QString::fromLatin1(ident.c_str())) + 3;
        EXPECT_GE(list.columnWidth(0), need) << ident;
    }
    ExpectImageButtons(dlg, {{CRouteDlg::IDC_FLIGHT_OPTIONS, "Change Flight Option"},
                             {CRouteDlg::IDC_EXPAND_ALL, "Expand all Route elements"},
                             {CRouteDlg::IDC_COLLAPSE_ALL, "Collapse all Route elements"}});

    // The airway's exit fix changed through Edit.
    // Typing a fix's first letter selects it; Enter in the list is OK.
    WhenModal<CRteAwyPropDlg>([](CRteAwyPropDlg& awy) {
        auto* exit = awy.GetDlgItemAs<CSelectOnTypeCombo>(CRteAwyPropDlg::IDC_EXIT);
        ASSERT_NE(exit, nullptr);
        exit->setFocus(Qt::TabFocusReason);
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(exit, &x);
        EXPECT_EQ(exit->currentText(), "XYZ");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(exit, &enter);
        EXPECT_EQ(awy.result(), IDOK);
        if (awy.isVisible())
            Click(awy, IDCANCEL);  // a failure ends the modal run all the same
    });
    Click(dlg, CRouteDlg::IDC_OVERFLY);
    EXPECT_EQ(route->GetElementAt(3)->GetBody()->GetExitFix(), "XYZ");

    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(route->GetStoredName(), "JFKLAX");

    // Saved, reopened and saved again: the same bytes.
    ASSERT_GE(m_company->AddRecord(CCompanyDBSet::typeRoute, *route), 0);
    const std::string first = m_dir.File("first");
    ASSERT_TRUE(m_company->SaveSetToFolder(first).Saved());
    CCompanyDBSet reopened;
    reopened.SetSystemType(CCompanyDBSet::GetUserDBFileType(first + "/HDRUSRDB.000"));
    ASSERT_EQ(reopened.eLoadFromPath(first), 0);
    const std::string second = m_dir.File("second");
    ASSERT_TRUE(reopened.SaveSetToFolder(second).Saved());
    for (const char* name : {"CROUTE.001", "CRTEREF1.002", "CRTEREF2.003", "CRTEREF3.004", "CRTEREF4.005"})
        EXPECT_EQ(ReadAllBytes(second + "/" + name), ReadAllBytes(first + "/" + name)) << name;
    CBaseDatabase* routes = nullptr;
    ASSERT_TRUE(reopened.FindDatabase(CCompanyDBSet::typeRoute, routes));
    ASSERT_EQ(routes->GetRecordCount(), 1);
    const auto* back = dynamic_cast<const CCompRouteDBRec*>(routes->GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRouteString(), route->GetRouteString());
}

TEST_F(RouteEditor, DeletingElementsTakesTheirCascades)
{
    CScriptedMessageBox boxes;
    auto route = NewRoute();
    CCompanyRouteDlg dlg;
    dlg.SetDatabaseSet(m_company.get());
    dlg.SetRoute(route.get());
    ASSERT_TRUE(dlg.Create());
    BuildThroughDialogs(dlg, *route);
    ASSERT_EQ(route->GetElementCount(), 7);

    // The destination with its STAR and approach, after the question (OK).
    boxes.Answer(IDOK);
    dlg.SelectRow(RowOf(*dlg.GetListCtrl(), "KLAX"));
    Click(dlg, CRouteDlg::IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].helpId, 4141u);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemSid, kElemWaypoint, kElemAirway}));

    // The entry of the airway: Cancel keeps it, OK takes the airway too.
    boxes.Answer(IDCANCEL);
    const int dqo = RowOf(*dlg.GetListCtrl(), "DQO");
    dlg.SelectRow(dqo);
    Click(dlg, CRouteDlg::IDC_DELETE);
    EXPECT_EQ(route->GetElementCount(), 4);
    EXPECT_EQ(dlg.GetListCtrl()->GetSelectedItem(), dqo - 1);
    boxes.Answer(IDOK);
    dlg.SelectRow(dqo);
    Click(dlg, CRouteDlg::IDC_DELETE);
    EXPECT_EQ(Types(*route), (std::vector<int>{kElemOrigin, kElemSid}));

    // The origin with its SID.
    boxes.Answer(IDOK);
    dlg.SelectRow(0);
    Click(dlg, CRouteDlg::IDC_DELETE);
    EXPECT_EQ(route->GetElementCount(), 0);
    EXPECT_EQ(dlg.GetListCtrl()->GetItemCount(), 1);
    // Nothing to delete on the empty row.
    dlg.SelectRow(0);
    Click(dlg, CRouteDlg::IDC_DELETE);
    EXPECT_EQ(boxes.Boxes().size(), 4u);
    Click(dlg, IDCANCEL);
}

TEST_F(RouteEditor, InsertIdRefusalsAndTheKilogramFlightInfo)
{
    CScriptedMessageBox boxes;
    auto route = NewRoute();
    CCompanyRouteDlg dlg;
    dlg.SetDatabaseSet(m_company.get());
    dlg.SetRoute(route.get());
    CUserCfg cfg;
    cfg.m_bFuelInLbs = 0;
    cfg.m_nFlightSpeed = 300;
    cfg.m_nFuelRate = 2000;
    cfg.m_nFuelReserves = 500;
    dlg.SetUserCfg(&cfg);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(CRouteDlg::IDC_FLIGHT_INFO),
              "Fuel Flow:\n2000 kgph Groundspeed:\n300 knots\nFuel Reserve:\n500 kgs");

    // An empty identifier does nothing; an unknown one is not found (no
    // company waypoint database in a set without one... here one exists, so
    // creation is offered; No ends it).
    Click(dlg, CRouteDlg::IDC_INSERT);
    EXPECT_TRUE(boxes.Boxes().empty());
    boxes.Answer(IDNO);
    dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText("NOWHR");
    Click(dlg, CRouteDlg::IDC_INSERT);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The Specified ID was not found would you like to create a waypoint?");
    EXPECT_EQ(dlg.GetDlgItemText(CRouteDlg::IDC_IDENT), "");
    // List... on an empty route needs a reference point.
    Click(dlg, CRouteDlg::IDC_LIST_BTN);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "You must insert a reference point");

    // Command 1029 from the context menu: the Preferences dialog with the editor's settings.
    const auto prev = CRouteDlg::s_runPreferences;
    std::vector<std::pair<QWidget*, CUserCfg*>> runs;
    CRouteDlg::s_runPreferences = [&runs](QWidget* parent, CUserCfg* c) {
        runs.emplace_back(parent, c);
        return true;
    };
    EXPECT_EQ(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);
    for (QAction* a : dlg.actions())
        if (a->text() == "&Preferences...")
            a->trigger();
    CRouteDlg::s_runPreferences = prev;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, &dlg);
    EXPECT_EQ(runs[0].second, &cfg);
    Click(dlg, IDCANCEL);
}

// An enlarged editor: the list takes the new room, the buttons and panels
// under it follow the bottom edge (Done and Cancel the right edge too), and
// nothing overlaps.
TEST_F(RouteEditor, EnlargedEditorMovesItsButtonsAndPanelsWithTheEdges)
{
    auto route = NewRoute();
    CCompanyRouteDlg dlg;
    dlg.SetDatabaseSet(m_company.get());
    dlg.SetRoute(route.get());
    ASSERT_TRUE(dlg.Create());
    dlg.show();
    const auto at = [&dlg](int id) { return dlg.GetDlgItem(id)->geometry(); };
    const int ids[] = {
        CRouteDlg::IDC_LIST,         CRouteDlg::IDC_OVERFLY,   CRouteDlg::IDC_ARRIVE, IDOK, IDCANCEL,
        CRouteDlg::IDC_FLIGHT_GROUP, CRouteDlg::IDC_INFO_GROUP};
    std::map<int, QRect> before;
    for (int id : ids)
        before[id] = at(id);
    dlg.resize(dlg.width() + 200, dlg.height() + 150);
    EXPECT_EQ(at(CRouteDlg::IDC_LIST), before[CRouteDlg::IDC_LIST].adjusted(0, 0, 200, 150));
    for (int id : {int(CRouteDlg::IDC_OVERFLY), int(CRouteDlg::IDC_ARRIVE), int(CRouteDlg::IDC_FLIGHT_GROUP)})
        EXPECT_EQ(at(id), before[id].translated(0, 150)) << id;
    for (int id : {IDOK, IDCANCEL})
        EXPECT_EQ(at(id), before[id].translated(200, 150)) << id;
    EXPECT_EQ(at(CRouteDlg::IDC_INFO_GROUP),
              before[CRouteDlg::IDC_INFO_GROUP].translated(0, 150).adjusted(0, 0, 200, 0));
    // The buttons and the panels stay clear of each other.
    const std::initializer_list<int> buttons = {CRouteDlg::IDC_LIST, CRouteDlg::IDC_OVERFLY,
                                                CRouteDlg::IDC_ARRIVE, IDOK, IDCANCEL};
    const std::initializer_list<int> others = {CRouteDlg::IDC_FLIGHT_GROUP, CRouteDlg::IDC_INFO_GROUP, IDOK,
                                               IDCANCEL};
    for (int a : buttons)
        for (int b : others) {
            EXPECT_TRUE(a == b || !at(a).intersects(at(b))) << a << " " << b;
        }
    Click(dlg, IDCANCEL);
}

// Enter on a focused button of the route editor presses that button, also
// once the identifier entry has taken the default from Done, and on a
// picture button.
TEST_F(RouteEditor, EnterPressesTheFocusedButton)
{
    const struct {
        const char* name;
        int button;
        bool ends;  // with the button's id as its result
    } cases[] = {
        {"Done", IDOK, true},
        {"Cancel", IDCANCEL, true},
        {"flight options picture", CRouteDlg::IDC_FLIGHT_OPTIONS, false},
    };
    for (const auto& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(::testing::Message() << c.name << (key == Qt::Key_Enter ? ", keypad Enter" : ""));
            auto route = NewRoute();
            CUserCfg cfg;
            CCompanyRouteDlg dlg;
            ASSERT_NO_FATAL_FAILURE(ShowActiveEditor(dlg, route.get(), cfg));
            dlg.GetDlgItem(CRouteDlg::IDC_IDENT)->setFocus(Qt::TabFocusReason);
            ASSERT_FALSE(dlg.GetDlgItemAs<QPushButton>(IDOK)->isDefault());
            int options = 0;
            if (!c.ends)
                WhenModal<CFlightOptionsDlg>([&options](CFlightOptionsDlg& d) {
                    ++options;
                    Click(d, IDCANCEL);
                });
            QWidget* button = dlg.GetDlgItem(c.button);
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QApplication::processEvents();
            EXPECT_EQ(dlg.isVisible(), !c.ends);
            if (c.ends) {
                EXPECT_EQ(dlg.result(), c.button);
            }
            EXPECT_EQ(options, c.ends ? 0 : 1);
            if (dlg.isVisible())
                Click(dlg, IDCANCEL);
        }
    }
}

TEST_F(RouteEditor, PickListSaysARefusedPointAndChangesNothing)
{
    CScriptedMessageBox boxes;
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string tokens = "KJFK";
    for (int i = 0; i < 97; ++i)
        tokens += " DQO";
    std::string error;
    auto route = BuildRoute("FULL", tokens, resolver, error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_EQ(route->GetTotalWaypointCount(), 98);
    CJepListDlg list;
    list.SetRoute(route.get(), route->GetElementCount());
    list.SetDatabaseSet(&m_nav);
    WhenModal<CJepListDlg>([](CJepListDlg& d) {
        EXPECT_EQ(d.GetKind(), 0x1u);
        ASSERT_GE(d.GetRowCount(), 1);
        PickRow(d, CJepListDlg::IDC_LIST, 0);
        Click(d, IDOK);
    });
    EXPECT_EQ(list.DoModal(), IDCANCEL);
    EXPECT_EQ(route->GetElementCount(), 98);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "This route has reached the maximum number of legs");
}

// A listing opens with its first row chosen and the list framed: Enter
// right after choosing a kind inserts that row (an airway through its
// properties, which open framed on Exit At). With the choice taken away,
// OK says so and the list stays.
TEST_F(RouteEditor, PickListChoosesItsFirstRowAndEnterInsertsIt)
{
    CScriptedMessageBox boxes;
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string error;
    auto route = BuildRoute("AWY", "KJFK DQO", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    ASSERT_EQ(route->GetElementCount(), 2);
    CJepListDlg list;
    list.SetRoute(route.get(), 2);
    list.SetDatabaseSet(&m_nav);
    std::string framedExit = "not opened";
    WhenModal<CJepListDlg>([&](CJepListDlg& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        auto* tree = d.GetDlgItemAs<QTreeWidget>(CJepListDlg::IDC_LIST);
        // The VORs listed at once: the nearest chosen.
        ASSERT_GE(d.GetRowCount(), 1);
        EXPECT_TRUE(tree->topLevelItem(0)->isSelected());
        EXPECT_TRUE(ShowsFocusFrame(tree));
        EXPECT_FALSE(d.GetDlgItemText(CJepListDlg::IDC_INFO).empty());
        // Nothing chosen: the element chosen before is no longer described.
        tree->clearSelection();
        EXPECT_EQ(d.GetDlgItemText(CJepListDlg::IDC_INFO), "");
        Click(d, IDOK);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  "No element is selected in the list.\nSelect one, or choose Cancel.");
        EXPECT_TRUE(d.isVisible());

        Click(d, CJepListDlg::IDC_AIRWAYS);
        ASSERT_EQ(d.GetRowCount(), 1);
        EXPECT_TRUE(tree->topLevelItem(0)->isSelected());
        EXPECT_EQ(d.GetDlgItemText(CJepListDlg::IDC_INFO).empty(), false);
        EXPECT_TRUE(ShowsFocusFrame(tree));
        SaveArtefact(d.grab().toImage(), "routes_pick_list_first_row.png");
        WhenModal<CRteAwyPropDlg>([&framedExit](CRteAwyPropDlg& awy) {
            EXPECT_TRUE(QTest::qWaitFor([&awy] { return QApplication::activeWindow() == &awy; }));
            QWidget* exit = awy.GetDlgItem(CRteAwyPropDlg::IDC_EXIT);
            const ::testing::AssertionResult framed = ShowsFocusFrame(exit);
            framedExit = framed ? "framed" : framed.message();
            SaveArtefact(awy.grab().toImage(), "routes_airway_properties_focus.png");
            QTest::keyClick(exit, Qt::Key_X);
            QTest::keyClick(exit, Qt::Key_Return);
            if (awy.isVisible())
                Click(awy, IDCANCEL);  // a failure ends the modal run all the same
        });
        QTest::keyClick(tree, Qt::Key_Return);
        if (d.isVisible())
            Click(d, IDCANCEL);
    });
    EXPECT_EQ(list.DoModal(), IDOK);
    EXPECT_EQ(framedExit, "framed");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    ASSERT_EQ(route->GetElementCount(), 3);
    ASSERT_NE(route->GetElementAt(2)->GetBody(), nullptr);
    EXPECT_EQ(route->GetElementAt(2)->GetBody()->GetExitFix().substr(0, 3), "XYZ");
}

// An airway inserted from the list (List..., Airways, Enter, the exit fix,
// Enter): the editor is the active window again, the identifier entry
// taking what is typed next, also where the window manager left another
// window active as the dialogs closed.
TEST_F(RouteEditor, EditorHasTheKeyboardAfterAnAirwayFromTheList)
{
    auto route = NewRoute();
    CUserCfg cfg;
    CCompanyRouteDlg dlg;
    ASSERT_NO_FATAL_FAILURE(ShowActiveEditor(dlg, route.get(), cfg));
    for (const char* ident : {"KJFK", "DQO", "KLAX"})
        InsertIdent(dlg, ident);
    ASSERT_EQ(route->GetElementCount(), 3);
    dlg.SelectRow(RowOf(*dlg.GetListCtrl(), "KLAX"));
    // Stands for the window the window manager activates as the dialogs go.
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    bool airway = false;
    WhenModal<CJepListDlg>([&](CJepListDlg& list) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        QObject::connect(&list, &QDialog::finished, &elsewhere, [&elsewhere] { elsewhere.activateWindow(); });
        Click(list, CJepListDlg::IDC_AIRWAYS);
        EXPECT_EQ(list.GetRowCount(), 1);
        WhenModal<CRteAwyPropDlg>([&](CRteAwyPropDlg& awy) {
            airway = true;
            QWidget* exit = awy.GetDlgItem(CRteAwyPropDlg::IDC_EXIT);
            QTest::keyClick(exit, Qt::Key_X);
            QTest::keyClick(exit, Qt::Key_Return);
            if (awy.isVisible())
                Click(awy, IDCANCEL);
        });
        QTest::keyClick(list.GetDlgItem(CJepListDlg::IDC_LIST), Qt::Key_Return);
        if (list.isVisible())
            Click(list, IDCANCEL);
    });
    Click(dlg, CRouteDlg::IDC_LIST_BTN);
    EXPECT_TRUE(airway);
    EXPECT_EQ(route->GetElementCount(), 4);
    QWidget* ident = dlg.GetDlgItem(CRouteDlg::IDC_IDENT);
    EXPECT_TRUE(QTest::qWaitFor([&dlg] { return QApplication::activeWindow() == &dlg; }))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(QApplication::focusWidget(), ident);
    QTest::keyClicks(QApplication::focusWidget(), "KPDX");
    EXPECT_EQ(dlg.GetDlgItemText(CRouteDlg::IDC_IDENT), "KPDX");
    Click(dlg, IDCANCEL);
}

TEST_F(RouteEditor, AirwayPickListFollowsTheListSortMode)
{
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string error;
    auto route = BuildRoute("AWY", "KJFK XYZ", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    // Two airways through XYZ: J80 (high altitude) and A5 (low altitude).
    for (const int mode : {1, 2}) {
        CUserCfg cfg;
        cfg.m_nListSortMode = mode;
        CJepListDlg list;
        list.SetRoute(route.get(), route->GetElementCount());
        list.SetDatabaseSet(&m_nav);
        list.SetUserCfg(&cfg);
        QStringList ids;
        WhenModal<CJepListDlg>([&ids](CJepListDlg& d) {
            Click(d, CJepListDlg::IDC_AIRWAYS);
            auto* tree = d.GetDlgItemAs<QTreeWidget>(CJepListDlg::IDC_LIST);
            for (int r = 0; r < tree->topLevelItemCount(); ++r)
                ids << tree->topLevelItem(r)->text(1);
            Click(d, IDCANCEL);
        });
        list.DoModal();
        if (mode == 2)
            EXPECT_EQ(ids, QStringList({"A5", "J80"}));
        else
            EXPECT_EQ(ids.size(), 2);
    }
}

TEST_F(RouteEditor, ApproachSelectSortsAndReturnsTheCallersIndex)
{
    CRouteApproachSelect sel;
    CKeyList keys;
    sel.ColumnList(CRouteApproachSelect::kType) = {"VOR", "GPS", "ILS"};
    sel.ColumnList(CRouteApproachSelect::kRunway) = {"12", "07", "25L"};
    sel.ColumnList(CRouteApproachSelect::kMarks) = {"REQ", "APR", " G"};
    sel.SetKeys(&keys);
    WhenModal<CRouteApproachSelect>([](CRouteApproachSelect& d) {
        // By type: GPS, ILS, VOR; short form: REQ shows G, GPS and ILS none.
        auto* list = d.GetDlgItemAs<QTreeWidget>(CRouteApproachSelect::IDC_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("GPS"));
        EXPECT_EQ(list->topLevelItem(0)->text(2), QString());
        EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("G"));
        d.SortByListColumn(1);
        EXPECT_EQ(d.GetOrder(), (std::vector<int>{1, 0, 2}));
        d.SortByListColumn(1);
        EXPECT_EQ(d.GetOrder(), (std::vector<int>{1, 0, 2}));
        PickRow(d, CRouteApproachSelect::IDC_LIST, 2);
        Click(d, IDOK);
    });
    EXPECT_EQ(sel.DoModal(), IDOK);
    EXPECT_EQ(sel.GetResult(), 2);
}

// "Distance Units" non-zero is nautical miles; the pick list's distances are
// always nautical miles and its column says so.
TEST_F(RouteEditor, DistanceUnitsSettingPicksTheLegUnitAndThePickListSaysNauticalMiles)
{
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string error;
    auto route = BuildRoute("JFKDQO", "KJFK DQO", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    // KJFK to DQO: 188,856.04 m on the WGS84 ellipsoid (GeographicLib).
    const struct {
        int units;
        const char* leg;
    } cases[] = {{1, "101.97 nm"}, {2, "101.97 nm"}, {0, "188.86 km"}};
    for (const auto& c : cases) {
        CUserCfg cfg;
        cfg.m_nDistanceUnits = c.units;
        CCompanyRouteDlg dlg;
        dlg.SetDatabaseSet(m_company.get());
        dlg.SetRoute(route.get());
        dlg.SetUserCfg(&cfg);
        ASSERT_TRUE(dlg.Create());
        const int row = RowOf(*dlg.GetListCtrl(), "DQO");
        ASSERT_GE(row, 0);
        EXPECT_NE(dlg.GetListCtrl()->GetItemText(row, CRouteRowEntry::kDistance).find(c.leg),
                  std::string::npos)
            << c.units << ": " << dlg.GetListCtrl()->GetItemText(row, CRouteRowEntry::kDistance);
        Click(dlg, IDCANCEL);

        CJepListDlg list;
        list.SetRoute(route.get(), route->GetElementCount());
        list.SetDatabaseSet(&m_nav);
        list.SetUserCfg(&cfg);
        WhenModal<CJepListDlg>([](CJepListDlg& d) {
            auto* tree = d.GetDlgItemAs<QTreeWidget>(CJepListDlg::IDC_LIST);
            EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral(" Distance (nm)"));
            // DQO to DQX: 1,412,518.32 m = 762.70 nm (GeographicLib).
            bool found = false;
            for (int r = 0; r < tree->topLevelItemCount(); ++r)
                if (tree->topLevelItem(r)->text(0) == QStringLiteral("DQX")) {
                    EXPECT_EQ(tree->topLevelItem(r)->text(1).trimmed(), QStringLiteral("762.7"));
                    found = true;
                }
            EXPECT_TRUE(found);
            Click(d, IDCANCEL);
        });
        list.DoModal();
    }
}

// After a SID the pick list starts from the fix the SID ends at: its title
// names it and the nearby points and airways are those around it.
TEST_F(RouteEditor, PickListAfterASidStartsFromItsLastFix)
{
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string error;
    for (const char* tokens : {"KJFK SID:DEEZZ/04L/DQO", "KJFK SID:DEEZZ//DQO"}) {
        auto route = BuildRoute("SID", tokens, resolver, error);
        ASSERT_NE(route, nullptr) << error;
        CJepListDlg list;
        list.SetRoute(route.get(), 2);
        list.SetDatabaseSet(&m_nav);
        QString title;
        int vors = 0, airways = 0;
        WhenModal<CJepListDlg>([&](CJepListDlg& d) {
            title = d.windowTitle();
            vors = d.GetRowCount();
            Click(d, CJepListDlg::IDC_AIRWAYS);
            airways = d.GetRowCount();
            Click(d, IDCANCEL);
        });
        list.DoModal();
        EXPECT_EQ(title, QStringLiteral("List: DQO To ")) << tokens;
        EXPECT_GE(vors, 1) << tokens;
        EXPECT_EQ(airways, 1) << tokens;  // J80 through DQO
    }
}

// The route's runway and transition stay the ones offered first after the
// departure or the SID is changed and changed back.
TEST_F(RouteEditor, DepartureDialogKeepsTheRoutesRunwayAndTransitionAcrossChanges)
{
    CRouteFileSet resolver(&m_nav, false, 2);
    std::string error;
    auto route = BuildRoute("JFKLAX", "KJFK SID:DEEZZ/04L/DQO DQO KLAX", resolver, error);
    ASSERT_NE(route, nullptr) << error;
    CRouteDepartDlg dep;
    dep.SetRoute(route.get());
    dep.SetUserSet(m_company.get());
    WhenModal<CRouteDepartDlg>([](CRouteDepartDlg& d) {
        auto text = [&d](int id) { return d.GetDlgItemAs<QComboBox>(id)->currentText(); };
        EXPECT_EQ(text(CRouteDepartDlg::IDC_RUNWAY), QStringLiteral("04L"));
        EXPECT_EQ(text(CRouteDepartDlg::IDC_TRANS), QStringLiteral("DQO"));
        ChooseText(d, CRouteDepartDlg::IDC_DEPART, "DQO");
        ChooseText(d, CRouteDepartDlg::IDC_DEPART, "KJFK");
        EXPECT_EQ(text(CRouteDepartDlg::IDC_RUNWAY), QStringLiteral("04L"));
        EXPECT_EQ(text(CRouteDepartDlg::IDC_SID), QStringLiteral("DEEZZ"));
        EXPECT_EQ(text(CRouteDepartDlg::IDC_TRANS), QStringLiteral("DQO"));
        ChooseText(d, CRouteDepartDlg::IDC_SID, "None");
        EXPECT_EQ(text(CRouteDepartDlg::IDC_TRANS), QString());
        ChooseText(d, CRouteDepartDlg::IDC_SID, "DEEZZ");
        EXPECT_EQ(text(CRouteDepartDlg::IDC_TRANS), QStringLiteral("DQO"));
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(dep.DoModal(), IDCANCEL);
}

// A route point, SID or approach of a kind the type mask left out at load is
// shown as not loaded (no purge promised, not red); one the cycle lacks is
// shown unavailable in red as before.
TEST_F(RouteEditor, KindLeftOutByTheTypeMaskIsNotShownAsUnavailable)
{
    std::vector<char> text(8192);
    std::snprintf(text.data(), text.size(), kRouteNav, 2);
    const std::string withIls =
        std::string(text.data()) + "ils IJFK 40.63 -73.77 freq=110.90 course=040 gs=3 decl=13\n";
    std::string error;
    CJeppesenDBSet full;
    ASSERT_TRUE(LoadDescribedNavDb(withIls, m_dir.File("nav-ils"), full, error)) << error;
    CRouteFileSet resolver(&full, false, 2);
    auto route = BuildRoute("JFKLAX", "KJFK SID:DEEZZ/04L/DQO DQO IJFK KLAX", resolver, error);
    ASSERT_NE(route, nullptr) << error;

    const char* const leftOut = "not loaded: left out by the Type Mask setting";
    const char* const purged = "Unavailable - Will be purged prior to export";
    const struct {
        std::uint32_t typeMask;
        const char* nav;  // the cycle: with the ILS, or the fixture's without it (and with the SID)
        int colour;       // 255: red
        const char* ilsLine;
        const char* sidLine;
    } cases[] = {
        {5, "ils", 0, leftOut, leftOut},
        {0, "plain", 255, purged, nullptr},
        {1, "plain", 255, purged, leftOut},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("type mask " + std::to_string(c.typeMask) + " " + c.nav);
        CJeppesenDBSet nav;
        nav.SetTypeMask(c.typeMask);
        ASSERT_TRUE(LoadDescribedNavDb(std::string(c.nav) == "ils" ? withIls : std::string(text.data()),
                                       m_dir.File("nav-" + std::to_string(++n)), nav, error))
            << error;
        // Loaded as the program loads a cycle: the company set against it,
        // the route's keys not yet resolved.
        m_state.m_pNav = &nav;
        auto* before = dynamic_cast<CJeppesenDBSet*>(m_company->GetNavSet());
        m_company->SetNavSet(&nav);
        CCompRouteDBRec copy(*route);
        {
            CCompanyRouteDlg dlg;
            dlg.SetDatabaseSet(m_company.get());
            dlg.SetRoute(&copy);
            ASSERT_TRUE(dlg.Create());
            const CRteListCtrl& list = *dlg.GetListCtrl();
            const int ils = RowOf(list, "IJFK");
            ASSERT_GE(ils, 0);
            dlg.SelectRow(ils);
            const std::string ilsInfo = dlg.GetDlgItemText(CRouteDlg::IDC_INFO);
            EXPECT_NE(ilsInfo.find(std::string("\n") + c.ilsLine + "\n"), std::string::npos) << ilsInfo;
            EXPECT_EQ(ItemDataColour(list.GetItemData(ils)), c.colour);
            const int sid = RowOf(list, "04L.DEEZZ");
            ASSERT_GE(sid, 0);
            dlg.SelectRow(sid);
            const std::string sidInfo = dlg.GetDlgItemText(CRouteDlg::IDC_INFO);
            if (c.sidLine) {
                EXPECT_EQ(sidInfo.rfind(c.sidLine, 0), 0u) << sidInfo;
                EXPECT_EQ(ItemDataColour(list.GetItemData(sid)), 0);
            }
            const bool promises = ilsInfo.find("purged") != std::string::npos;
            EXPECT_EQ(promises, c.colour == 255);
            if (n == 1) {
                dlg.show();
                SaveArtefact(dlg.grab().toImage(), "routes_left_out_by_type_mask.png");
            }
            Click(dlg, IDCANCEL);
        }
        m_company->SetNavSet(before);
        m_state.m_pNav = &m_nav;
    }
}
