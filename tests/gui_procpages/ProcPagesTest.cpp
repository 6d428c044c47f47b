#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "Artefacts.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/PROCEDURES/PilotApproachDB.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotSidDB.h"
#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/ROUTES/RouteApproachBody.h"
#include "DATABASE/ROUTES/RouteSidStarBody.h"
#include "DATABASE/ROUTES/RouteStorage.h"
#include "DocsFixture.h"
#include "EditorScript.h"
#include "ExpectLaidOut.h"
#include "ui/ListChoiceDialog.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/procedures/PilotDefApprDlg.h"
#include "ui/procedures/PilotDefSidStarDlg.h"
#include "ui/procedures/PilotProcViewPage.h"

// The pilot window's approach, SID and STAR pages on a builder-made
// navigation database: procedures defined through the pages and editors,
// saved, reloaded and expanded into leg lists.
namespace {
using namespace editortest;
using E = CPilotDefSidStarDlg;
using P = CPilotDefApprDlg;
using A = CPilotApproachLegObject;
using Seg = CPilotSidStarSegmentSelectDlg;

// KSEA with two runways, its VOR and NDB, three enroute fixes; a navigation
// SID and STAR with the legs the tests give the pilot procedures.
const char* const kNav =
    "vor SEA 47.4354 -122.3097 freq=116.80 type=0x0C\n"
    "ndb BF 47.55 -122.31 freq=362\n"
    "enroute ALPHA 47.6 -122.3\n"
    "enroute BRAVO 47.7 -122.4\n"
    "enroute CHARL 47.8 -122.5\n"
    "airport KSEA 47.4490 -122.3093 elev=433 var=15.5\n"
    "runway KSEA 16L 47.4638 -122.3081 elev=430 heading=163 length=11901\n"
    "runway KSEA 34R 47.4312 -122.3081 elev=430 heading=343 length=11901\n"
    "sid KSEA\n"
    "proc NAVS1\n"
    "seg 0x10 rwy=16L\n"
    "leg IF fix=ENR:ALPHA\n"
    "leg TF fix=ENR:BRAVO\n"
    "seg 0x20\n"
    "leg TF fix=ENR:CHARL\n"
    "star KSEA\n"
    "proc NAVA1\n"
    "seg 0x60 name=BRAVO\n"
    "leg IF fix=ENR:BRAVO\n"
    "seg 0x20\n"
    "leg TF fix=ENR:ALPHA\n"
    "leg TF fix=ENR:CHARL\n";

// Answers the editors with a step of the test, the list choices with their
// first row and every other dialog through the editor script.
struct CPageScript {
    CPageScript()
    {
        m_prev = SetModalRunner([this](CDialog& dlg) { return Run(dlg); });
    }
    ~CPageScript() { SetModalRunner(m_prev); }
    int Run(CDialog& dlg)
    {
        if (dynamic_cast<P*>(&dlg) || dynamic_cast<E*>(&dlg)) {
            EXPECT_TRUE(dlg.Create());
            ++editors;
            if (editor)
                editor(dlg);
            return dlg.result();
        }
        if (auto* choice = dynamic_cast<CListChoiceDialog*>(&dlg)) {
            EXPECT_TRUE(choice->Create());
            auto* list = choice->GetDlgItemAs<QTreeWidget>(CListChoiceDialog::IDC_LIST);
            if (list && list->topLevelItemCount() > 0)
                list->setCurrentItem(list->topLevelItem(0));
            choice->GetDlgItemAs<QAbstractButton>(IDOK)->click();
            return choice->result();
        }
        return steps.Run(dlg);
    }

    CEditorScript steps;
    std::function<void(CDialog&)> editor;
    int editors = 0;

private:
    ModalRunner m_prev;
};

void ClickPage(CDialog& page, int id)
{
    page.GetDlgItemAs<QAbstractButton>(id)->click();
}

std::vector<std::string> Texts(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; list && i < list->count(); ++i)
        texts.push_back(ToUtf8(list->item(i)->text()));
    return texts;
}

std::string Selected(const QListWidget* list)
{
    const QListWidgetItem* item = list ? list->currentItem() : nullptr;
    return item && item->isSelected() ? ToUtf8(item->text()) : std::string("<none>");
}

class ProcPagesTest : public DocsTest {
protected:
    void SetUp() override
    {
        m_extraNav = kNav;
        UseSystemType(3);
        m_frame->show();
        m_commands.OnFileNewPilotDB();
        doc = GetPilotDocument();
        ASSERT_NE(doc, nullptr);
        Pump();
        view = qobject_cast<CPilotDbView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetPageCount(), 8);
    }
    template <class Page>
    Page* Open(int index)
    {
        EXPECT_TRUE(view->GetTabControl().SelectTab(index));
        EXPECT_EQ(view->GetActivePageIndex(), index);
        Pump();
        return dynamic_cast<Page*>(view->GetPage(index));
    }
    CVkrDatabaseKey NavKey(const std::string& id, std::uint32_t mask = 0xFFFFFFFF) const
    {
        CStringArray texts;
        CKeyList keys;
        m_nav.ListMatchingKeys(id, mask, texts, keys);
        return keys.IsEmpty() ? CVkrDatabaseKey() : *keys.GetAt(0);
    }

    // The SID editor's work: KSEA, SUMMA1, a runway transition 16L (IF
    // ALPHA, TF BRAVO), a common TF CHARL, an enroute transition N (DF BRAVO).
    void DefineSid(CDialog& d)
    {
        auto& dlg = dynamic_cast<E&>(d);
        TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
        TypeAndLeave(dlg, E::IDC_IDENT, "SUMMA1");
        const int runway = dlg.Combo(E::IDC_RUNWAY)->findText("16L");
        ASSERT_GE(runway, 0);
        dlg.SetCurSel(E::IDC_RUNWAY, runway);
        script.steps.Leg(L::IF, "ALPHA", Seg::IDC_RUNWAY);
        Click(dlg, E::IDC_INSERT);
        script.steps.Leg(L::TF, "BRAVO", Seg::IDC_RUNWAY);
        Click(dlg, E::IDC_INSERT);
        script.steps.Leg(L::TF, "CHARL", Seg::IDC_COMMON);
        Click(dlg, E::IDC_INSERT);
        dlg.Combo(E::IDC_ENROUTE)->setEditText("N");
        Leave(dlg, E::IDC_ENROUTE);
        script.steps.Leg(L::DF, "BRAVO", Seg::IDC_ENROUTE);
        Click(dlg, E::IDC_INSERT);
        EXPECT_EQ(Column(dlg.List(), 0), (std::vector<std::string>{"R", "R", "C", "E", " "}));
        dlg.show();
        SaveArtefact(dlg.grab().toImage(), "procpages_sid_editor.png");
        ExpectLaidOut(dlg, "procpages_sid_editor.png");
        Click(dlg, E::IDC_DONE);
        EXPECT_EQ(dlg.result(), IDOK) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().text);
    }

    // The STAR editor's work: KSEA, ARRIV1, an enroute transition BRAVO (IF
    // BRAVO), the common TF ALPHA and TF CHARL.
    void DefineStar(CDialog& d)
    {
        auto& dlg = dynamic_cast<E&>(d);
        TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
        TypeAndLeave(dlg, E::IDC_IDENT, "ARRIV1");
        script.steps.enrouteName = "BRAVO";
        script.steps.Leg(L::IF, "BRAVO", Seg::IDC_ENROUTE);
        Click(dlg, E::IDC_INSERT);
        script.steps.enrouteName.clear();
        script.steps.Leg(L::TF, "ALPHA", Seg::IDC_COMMON);
        Click(dlg, E::IDC_INSERT);
        script.steps.Leg(L::TF, "CHARL", Seg::IDC_COMMON);
        Click(dlg, E::IDC_INSERT);
        EXPECT_EQ(Column(dlg.List(), 0), (std::vector<std::string>{"E", "C", "C", " "}));
        dlg.show();
        SaveArtefact(dlg.grab().toImage(), "procpages_star_editor.png");
        ExpectLaidOut(dlg, "procpages_star_editor.png");
        Click(dlg, E::IDC_DONE);
        EXPECT_EQ(dlg.result(), IDOK) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().text);
    }

    // The approach editor's work: an RNAV approach to KSEA 16L on the SEA
    // VOR, FAF ALPHA at 3000 ft, a stepdown TF BRAVO, the EOA at the runway
    // and a missed approach DF CHARL.
    void DefineApproach(CDialog& d)
    {
        auto& dlg = dynamic_cast<P&>(d);
        TypeAndLeave(dlg, P::IDC_AIRPORT, "KSEA");
        TypeAndLeave(dlg, P::IDC_RUNWAY, "16L");
        EXPECT_EQ(dlg.GetDlgItemText(P::IDC_EOA), "RW16L");
        dlg.SetCurSel(P::IDC_TYPE, 2);  // RNAV
        TypeAndLeave(dlg, P::IDC_FACILITY, "SEA");
        TypeAndLeave(dlg, P::IDC_FAF, "ALPHA");
        dlg.SetCurSel(P::IDC_FAF_CONSTRAINT, 0);  // At
        TypeAndLeave(dlg, P::IDC_FAF_ALT, "3000");
        dlg.SelectRow(2);
        script.steps.Leg(L::TF, "BRAVO", 0);
        Click(dlg, P::IDC_INSERT);
        dlg.SelectRow(dlg.List()->topLevelItemCount() - 1);
        script.steps.Leg(L::DF, "CHARL", 0);
        Click(dlg, P::IDC_INSERT);
        dlg.show();
        SaveArtefact(dlg.grab().toImage(), "procpages_approach_editor.png");
        ExpectLaidOut(dlg, "procpages_approach_editor.png");
        Click(dlg, P::IDC_DONE);
        EXPECT_EQ(dlg.result(), IDOK) << (m_boxes.Boxes().empty() ? "" : m_boxes.Boxes().back().text);
    }

    // The leg list rows (level, identifier, position) of a SID or STAR
    // element of the pilot set, without the element's own row.
    std::vector<std::string> Legs(CRouteElementBody& body, std::uint16_t navType)
    {
        CRouteElList list;
        body.AppendToElList(&doc->GetSet(), 0, navType, NavKey("KSEA"), list, 0);
        std::vector<std::string> rows;
        for (int i = 1; i < list.GetSize(); ++i) {
            const CRouteElListRec* row = list.GetAt(i);
            rows.push_back(std::to_string(row->GetLevel()) + " " + row->GetIdent() + " " +
                           (row->HasPosition() ? row->GetLat().GetString() + " " + row->GetLon().GetString()
                                               : std::string("-")));
        }
        return rows;
    }

    CPilotDBDoc* doc = nullptr;
    CPilotDbView* view = nullptr;
    CPageScript script;
};

enum { kApproachPage = 5, kSidPage = 6, kStarPage = 7 };
}  // namespace

TEST_F(ProcPagesTest, NewEditAndDeleteKeepTheListsCurrent)
{
    auto* page = Open<CPilotSidViewPage>(kSidPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_strCaption, "SIDs");
    EXPECT_TRUE(Texts(page->AirportList()).empty());
    EXPECT_FALSE(page->GetDlgItem(CPilotSidViewPage::IDC_EDIT)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(CPilotSidViewPage::IDC_DELETE)->isEnabled());

    // New: the airport and the new procedure selected.
    script.editor = [this](CDialog& d) { DefineSid(d); };
    ClickPage(*page, CPilotSidViewPage::IDC_NEW);
    EXPECT_EQ(script.editors, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Texts(page->AirportList()), (std::vector<std::string>{"KSEA"}));
    EXPECT_EQ(Selected(page->AirportList()), "KSEA");
    EXPECT_EQ(Texts(page->ProcedureList()), (std::vector<std::string>{"SUMMA1"}));
    EXPECT_EQ(Selected(page->ProcedureList()), "SUMMA1");
    EXPECT_TRUE(page->GetDlgItem(CPilotSidViewPage::IDC_EDIT)->isEnabled());
    SaveArtefact(view->grab().toImage(), "procpages_sid_page.png");

    // A new SID closed with OK but without any leg is not stored.
    script.editor = [](CDialog& d) {
        auto& dlg = dynamic_cast<E&>(d);
        TypeAndLeave(dlg, E::IDC_AIRPORT, "KSEA");
        TypeAndLeave(dlg, E::IDC_IDENT, "EMPTY1");
        dlg.done(IDOK);
    };
    ClickPage(*page, CPilotSidViewPage::IDC_NEW);
    EXPECT_EQ(Texts(page->ProcedureList()), (std::vector<std::string>{"SUMMA1"}));

    // Edit (by double click) opens the stored procedure; Done stores it back.
    std::string edited;
    script.editor = [&](CDialog& d) {
        auto& dlg = dynamic_cast<E&>(d);
        edited = dlg.GetDlgItemText(E::IDC_IDENT);
        EXPECT_EQ(Column(dlg.List(), 0), (std::vector<std::string>{"C", " "}));
        // The transitions' legs show once their runway and name are chosen.
        dlg.SetCurSel(E::IDC_RUNWAY, dlg.Combo(E::IDC_RUNWAY)->findText("16L"));
        dlg.SetCurSel(E::IDC_ENROUTE, dlg.Combo(E::IDC_ENROUTE)->findText("N"));
        EXPECT_EQ(Column(dlg.List(), 0), (std::vector<std::string>{"R", "R", "C", "E", " "}));
        Click(dlg, E::IDC_DONE);
    };
    QListWidget* procedures = page->ProcedureList();
    emit procedures->itemDoubleClicked(procedures->item(0));
    EXPECT_EQ(edited, "SUMMA1");
    EXPECT_EQ(Texts(page->ProcedureList()), (std::vector<std::string>{"SUMMA1"}));
    EXPECT_EQ(Selected(page->ProcedureList()), "SUMMA1");

    // Delete asks; Cancel keeps, OK deletes the only SID and its airport.
    m_boxes.Answer(IDCANCEL);
    ClickPage(*page, CPilotSidViewPage::IDC_DELETE);
    EXPECT_EQ(m_boxes.Boxes().back().text, "Delete SID SUMMA1?");
    EXPECT_EQ(Texts(page->ProcedureList()), (std::vector<std::string>{"SUMMA1"}));
    m_boxes.Answer(IDOK);
    page->OnPageChar(8, 1, 0);  // Backspace
    EXPECT_TRUE(Texts(page->AirportList()).empty());
    EXPECT_TRUE(Texts(page->ProcedureList()).empty());
    EXPECT_FALSE(page->GetDlgItem(CPilotSidViewPage::IDC_DELETE)->isEnabled());
}

TEST_F(ProcPagesTest, ProceduresSurviveSaveAndReloadAndExpandAsNavigationProcedures)
{
    auto* approaches = Open<CPilotApproachViewPage>(kApproachPage);
    ASSERT_NE(approaches, nullptr);
    script.editor = [this](CDialog& d) { DefineApproach(d); };
    ClickPage(*approaches, CPilotApproachViewPage::IDC_NEW);
    ASSERT_EQ(Texts(approaches->ProcedureList()).size(), 1u);
    EXPECT_EQ(Selected(approaches->AirportList()), "KSEA");
    SaveArtefact(view->grab().toImage(), "procpages_approach_page.png");
    ExpectLaidOut(*approaches, "approaches page");

    auto* sids = Open<CPilotSidViewPage>(kSidPage);
    script.editor = [this](CDialog& d) { DefineSid(d); };
    ClickPage(*sids, CPilotSidViewPage::IDC_NEW);
    EXPECT_EQ(Texts(sids->ProcedureList()), (std::vector<std::string>{"SUMMA1"}));

    auto* stars = Open<CPilotStarViewPage>(kStarPage);
    script.editor = [this](CDialog& d) { DefineStar(d); };
    ClickPage(*stars, CPilotStarViewPage::IDC_NEW);
    EXPECT_EQ(Texts(stars->ProcedureList()), (std::vector<std::string>{"ARRIV1"}));
    SaveArtefact(view->grab().toImage(), "procpages_star_page.png");

    // Saved, read back (the save reloads the set) and saved again: the same bytes.
    const std::string first = m_dir.File("saved/first"), second = m_dir.File("saved/second");
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    ASSERT_TRUE(doc->SaveToFolder(first).Saved());
    ASSERT_TRUE(doc->SaveToFolder(second).Saved());
    const auto one = FolderFiles(first), two = FolderFiles(second);
    ASSERT_EQ(one.size(), two.size());
    int procedureFiles = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].first, two[i].first);
        if (one[i].first == "HDRUSRDB.000")
            continue;  // carries the save time
        EXPECT_EQ(one[i].second, two[i].second) << one[i].first;
        for (const char* name : {"APPR", "SID", "STAR"})
            procedureFiles += one[i].first.rfind(name, 0) == 0 && one[i].second.size() > 16;
    }
    EXPECT_GE(procedureFiles, 3);

    // The pages show the reloaded procedures.
    EXPECT_EQ(Texts(stars->ProcedureList()), (std::vector<std::string>{"ARRIV1"}));
    CPilotApproachData appr;
    auto* approachDb = dynamic_cast<CPilotApproachDB*>(doc->GetApproachDB());
    ASSERT_NE(approachDb, nullptr);
    approachDb->GetApproachData(appr, 0, 0);
    EXPECT_EQ(appr.runwayIdent, "16L");
    EXPECT_EQ(appr.approachType, 4);
    ASSERT_EQ(appr.legs.size(), 3u);
    EXPECT_EQ(dynamic_cast<const A&>(*appr.legs[0]).fixRole, A::roleFAF);
    EXPECT_EQ(dynamic_cast<const A&>(*appr.legs[0]).altitude1, 3000);
    EXPECT_EQ(dynamic_cast<const A&>(*appr.legs[1]).fixRole, A::roleStepdown);
    EXPECT_EQ(dynamic_cast<const A&>(*appr.legs[2]).fixRole, A::roleEOA);
    ASSERT_EQ(appr.missedApproaches.size(), 1u);

    // A route's SID and STAR of the pilot set expand into the same leg rows
    // as the navigation procedures with the same legs.
    const std::uint16_t navArea = doc->GetSet().GetKeyType(NavKey("KSEA")) & kNavAreaMask;
    CRouteSidStarBody pilotSid("SUMMA1"), navSid("NAVS1");
    pilotSid.SetRunway("16L");
    navSid.SetRunway("16L");
    const auto pilotSidRows = Legs(pilotSid, kPilotArea | kKindSid);
    EXPECT_EQ(pilotSidRows, Legs(navSid, static_cast<std::uint16_t>(navArea | kKindSid)));
    EXPECT_EQ(pilotSidRows.size(), 4u);  // the runway transition's row, its two legs, the common leg
    CRouteSidStarBody pilotStar("ARRIV1"), navStar("NAVA1");
    pilotStar.SetTransition("BRAVO");
    navStar.SetTransition("BRAVO");
    const auto pilotStarRows = Legs(pilotStar, kPilotArea | kKindStar);
    EXPECT_EQ(pilotStarRows, Legs(navStar, static_cast<std::uint16_t>(navArea | kKindStar)));
    ASSERT_EQ(pilotStarRows.size(), 4u);  // the transition's row, its leg, the two common legs
    EXPECT_EQ(pilotStarRows[1].substr(0, 8), "2 BRAVO ");
}
