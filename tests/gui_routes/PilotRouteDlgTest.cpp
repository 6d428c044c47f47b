/*
 * Drives the pilot route dialog by control id against an empty pilot set layered on the fixture's
 * navigation data. Identifiers typed into the entry become route elements, and an unknown one goes
 * through message boxes and the overridden waypoint prompt, both answered from scripts. The
 * finished route is added to the set, saved, loaded into a second set and saved again, so that the
 * two folders can be compared.
 */
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "RouteGuiFixture.h"
#include "foundation/DbLatLon.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempDir.h"
#include "ui/ListChoiceDialog.h"
#include "ui/routes/PilotRouteDlg.h"
#include "ui/routes/RteListCtrl.h"

// The pilot route editor: lookups in the pilot set, a pilot waypoint made
// from Insert Id, the route saved and reopened unchanged.
namespace {
constexpr double kDeg = 0.017453292519943295;

// The waypoint dialog's answers: a first identifier already used, then a new one.
class CScriptedPilotRouteDlg : public CPilotRouteDlg {
public:
    std::vector<std::string> m_idents;
    int m_nAsked = 0;

protected:
    bool AskWaypoint(std::string& ident, CDbLatLon& lat, CDbLatLon& lon) override
    {
        // Running out of answers returns false, so a repeated prompt cannot read past the vector.
        if (m_nAsked >= static_cast<int>(m_idents.size()))
            return false;
        ident = m_idents[static_cast<std::size_t>(m_nAsked++)];
        // Degrees are turned into radians: 37 becomes about 0.6458, and -100 below about -1.7453.
        lat = CDbLatLon(37.0 * kDeg);
        lon = CDbLatLon(-100.0 * kDeg);
        return true;
    }
};

class PilotRouteEditor : public RouteGuiTest {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below use its m_nav, m_dir and m_state.
        RouteGuiTest::SetUp();
        m_pilot = std::make_unique<CPilotDBSet>();
        m_pilot->SetNavSet(&m_nav);
        m_pilot->SetSystemType(2);
        m_pilot->SetSetKind(2);
        ASSERT_EQ(m_pilot->CreateEmptySet(m_dir.File("unusedp"), 2), 0);
        // m_state gets only the raw pointer; m_pilot keeps ownership.
        m_state.m_pPilot = m_pilot.get();
    }

    void Insert(CRouteDlg& dlg, const char* ident)
    {
        dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText(QString::fromLatin1(ident));
        // Set up before the click that opens the list; OK is pressed without picking a row, so the
        // dialog's own selection is taken.
        WhenModal<CListChoiceDialog>([](CListChoiceDialog& d) { Click(d, IDOK); });
        Click(dlg, CRouteDlg::IDC_INSERT);
    }

    std::unique_ptr<CPilotDBSet> m_pilot;
};
}  // namespace

TEST_F(PilotRouteEditor, InsertIdCreatesAPilotWaypointAndTheRouteSavesUnchanged)
{
    CScriptedMessageBox boxes;
    std::unique_ptr<CBaseDBRec> made = m_pilot->NewRouteRecord();
    // A view into made, which keeps ownership and is declared before dlg so that it outlives it.
    auto* route = dynamic_cast<CCompRouteDBRec*>(made.get());
    ASSERT_NE(route, nullptr);
    CScriptedPilotRouteDlg dlg;
    dlg.SetDatabaseSet(m_pilot.get());
    dlg.SetRoute(route);
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(CRouteDlg::IDC_ROUTE_NAME, "P1");
    Insert(dlg, "KJFK");
    Insert(dlg, "dqo");  // lower case finds DQO
    ASSERT_EQ(route->GetElementCount(), 2);

    // Nothing is called NEWPT: Yes creates it; the dialog's first answer
    // (DQO) is taken already, the second is stored and inserted.
    dlg.m_idents = {"DQO", "NEWPT"};
    boxes.Answer(IDYES);
    // Insert() is not used here, as this path is answered by the message box and AskWaypoint, not
    // by a choice list.
    dlg.GetDlgItemAs<QLineEdit>(CRouteDlg::IDC_IDENT)->setText("NEWPT");
    Click(dlg, CRouteDlg::IDC_INSERT);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The Specified ID was not found would you like to create a waypoint?");
    EXPECT_EQ(boxes.Boxes()[1].text, "The ID you have chosen has already been used");
    ASSERT_EQ(route->GetElementCount(), 3);
    EXPECT_EQ(TrimRightCopy(route->GetElementAt(2)->GetID()), "NEWPT");
    CBaseDatabase* waypoints = nullptr;
    ASSERT_TRUE(m_pilot->FindDatabase(CPilotDBSet::typeWaypoint, waypoints));
    // One record shows that the refused DQO answer left nothing behind.
    EXPECT_EQ(waypoints->GetRecordCount(), 1);

    Insert(dlg, "KLAX");
    // The list ends with an extra row after the last element, hence minus 2.
    EXPECT_EQ(dlg.GetListCtrl()->GetItemText(dlg.GetListCtrl()->GetItemCount() - 2, 0), "KLAX");
    SaveArtefact(dlg.grab().toImage(), "routes_pilot_editor.png");
    Click(dlg, IDOK);
    ASSERT_GE(m_pilot->AddRecord(CPilotDBSet::typeRoute, *route), 0);

    const std::string first = m_dir.File("pfirst");
    ASSERT_TRUE(m_pilot->SaveSetToFolder(first).Saved());
    CPilotDBSet reopened;
    reopened.SetNavSet(&m_nav);
    reopened.SetSystemType(2);
    ASSERT_EQ(reopened.eLoadFromPath(first), 0);
    CBaseDatabase* routes = nullptr;
    ASSERT_TRUE(reopened.FindDatabase(CPilotDBSet::typeRoute, routes));
    ASSERT_EQ(routes->GetRecordCount(), 1);
    const auto* back = dynamic_cast<const CCompRouteDBRec*>(routes->GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRouteString(), route->GetRouteString());
    const std::string second = m_dir.File("psecond");
    ASSERT_TRUE(reopened.SaveSetToFolder(second).Saved());
    // Comparing whole folders also catches changes outside the route string.
    EXPECT_EQ(FolderBytes(second), FolderBytes(first));
}
