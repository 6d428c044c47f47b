/*
 * Checks the editor that shows the legs of several segments in one list and works on the selected
 * one. The fixture supplies a bare dialog, a scripted document and hooks that describe the rows as
 * parts. A test fills the segment lists, builds an editor with the options it needs, calls Refresh
 * and reads the columns back. In the other direction, a row leads to a segment and leg index, and
 * these lead to the leg and its neighbours. Rows need a Refresh first, while neighbours come from
 * the segment lists directly.
 */
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "EditorScript.h"
#include "ScriptedDoc.h"
#include "support/ScriptedMessageBox.h"
#include "ui/procedures/LegListEditor.h"

namespace {
using namespace editortest;
using Part = CLegListEditor::SPart;

// A bare dialog around the leg list. The fixture's CProcDialog refers to it by the id 9311, so the
// two numbers have to agree.
const CDialogTemplate kTemplate{
    9311,
    "Legs",
    DlgCaption | DlgSysMenu | DlgModalFrame,
    "MS Sans Serif",
    8,
    300,
    140,
    {
        {ControlKind::ListView, CProcDialog::IDC_LEG_LIST, "", 4, 4, 292, 110},
    },
};
// Has to follow kTemplate: objects at this level are initialized in the order they stand in the
// file, and this one takes the finished template.
const CDialogTemplateRegistration kRegistration(kTemplate);

// Pi / 180. The positions in the document and the variation hook are in radians.
constexpr double kDeg = 0.017453292519943295;

// Airports are the points named in airports; the others answer no search
// of the airport mask but still take the identifier.
class CAirportDoc : public CScriptedDoc {
public:
    // A point not named in airports gives no hit here, but the inherited IsIdentifierFree still
    // reports its name as taken. From these two answers ChooseAirport can tell a point of the
    // wrong kind from an unknown identifier.
    void ListMatchingKeys(const std::string& id, std::uint32_t mask, CStringArray& texts,
                          CKeyList& keys) const override
    {
        if (airports.count(id))
            CScriptedDoc::ListMatchingKeys(id, mask, texts, keys);
    }
    bool CreateAirport(std::string& id, CVkrDatabaseKey& key) override
    {
        // Without this entry the search above would not find the new airport.
        airports.insert(id);
        return CreateWaypoint(id, key);
    }
    std::set<std::string> airports;
};

// Sets just the type and the fix, without the defaults of the type. The default key is for legs
// that have no point.
std::unique_ptr<L> NewLeg(int type, const CVkrDatabaseKey& fix = CVkrDatabaseKey())
{
    auto leg = std::make_unique<L>();
    leg->legType = static_cast<std::uint8_t>(type);
    leg->fixKey = fix;
    return leg;
}

// A dialog with the leg list over three segments (0, 1, 2) and two rows of
// its own around segment 1, as the approach editor shows them.
struct LegListEditor : ::testing::Test {
    void SetUp() override
    {
        // The points take record indexes 0 and 1 and lie one degree of latitude apart.
        a = doc.AddPoint("ALPHA", 0.0, 0.0);
        b = doc.AddPoint("BRAVO", 1.0 * kDeg, 0.0);
        ASSERT_TRUE(dlg.Create());
        dlg.SetUpLegListColumns();
    }
    // Each call replaces the editor, so a reference from an earlier call is no longer valid. The
    // flags are handed on through the hooks, and a magVarDeg of 0 leaves the variation hook unset.
    CLegListEditor& Editor(bool adjacent, bool noPathFromIf, bool overfly, double magVarDeg = 0.0)
    {
        CLegListEditor::SHooks hooks;
        // The hook reads segs and showMissed when it is called, not when the editor is built, and
        // hands out pointers to the lists, not copies.
        hooks.parts = [this] {
            std::vector<Part> parts(5);
            parts[0].segment = 0;
            parts[0].marker = "T";
            parts[0].legs = &segs[0];
            parts[1].texts = {"", "*HDR*"};
            // Rows of the dialog's own carry a negative number, while leg rows carry their index
            // from 0 up, so the sign keeps them apart.
            parts[1].itemData = -1;
            parts[2].segment = 1;
            parts[2].marker = "C";
            parts[2].legs = &segs[1];
            parts[3].texts = {"", "*EOA*"};
            parts[3].itemData = -2;
            parts[4].segment = 2;
            parts[4].marker = "M";
            // A null list leaves the segment without rows.
            parts[4].legs = showMissed ? &segs[2] : nullptr;
            return parts;
        };
        if (magVarDeg != 0.0)
            hooks.magVar = [magVarDeg](double& v) {
                v = magVarDeg * kDeg;
                return true;
            };
        hooks.adjacentSegmentsOnly = adjacent;
        hooks.noPathFromIf = noPathFromIf;
        hooks.overflyMark = overfly;
        editor = std::make_unique<CLegListEditor>(dlg, pDoc, data, std::move(hooks));
        return *editor;
    }
    std::vector<int> ItemData() const
    {
        std::vector<int> values;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            values.push_back(dlg.List()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return values;
    }

    // The order counts for destruction: editor goes before dlg, and both go before the document,
    // data and segment lists that the editor works with.
    CAirportDoc doc;
    IProcEditDoc* pDoc = &doc;
    CPilotSidStarData data;
    CPilotLegList segs[3];
    bool showMissed = true;
    CProcDialog dlg{9311};
    std::unique_ptr<CLegListEditor> editor;
    CVkrDatabaseKey a, b;
    CScriptedMessageBox boxes;
};
}  // namespace

TEST_F(LegListEditor, RowsFollowThePartsAndEndWithTheSelectedEndRow)
{
    segs[0].push_back(NewLeg(L::IF, a));
    segs[0].push_back(NewLeg(L::TF, b));
    segs[1].push_back(NewLeg(L::TF, a));
    segs[1].push_back(NewLeg(L::TF, b));
    segs[1].back()->continuation = 1;  // no row, but counted
    segs[1].push_back(NewLeg(L::TF, a));
    showMissed = false;
    CLegListEditor& e = Editor(true, true, false);
    e.Refresh();
    QTreeWidget* list = dlg.List();
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"T", "T", "", "C", "C", "", " "}));
    EXPECT_EQ(Column(list, 1),
              (std::vector<std::string>{"Initial", "Track", "*HDR*", "Track", "Track", "*EOA*", ""}));
    EXPECT_EQ(Column(list, 3), (std::vector<std::string>{"ALPHA", "BRAVO", "", "ALPHA", "ALPHA", "", ""}));
    // The continuation leg at index 1 has no row, so segment 1 goes from 0 to 2. The end row
    // carries 0 just like a first leg, which is why RowAt marks it with its own end flag.
    EXPECT_EQ(ItemData(), (std::vector<int>{0, 1, -1, 0, 2, -2, 0}));
    EXPECT_EQ(dlg.SelectedRow(), 6);
    EXPECT_TRUE(e.RowAt(6).end);
    EXPECT_EQ(e.RowAt(4).segment, 1);
    EXPECT_EQ(e.RowAt(4).index, 2);
    EXPECT_FALSE(e.RowAt(2).IsLeg());
    EXPECT_EQ(e.RowAt(2).index, -1);
    EXPECT_EQ(e.RowAt(5).index, -2);
    // The list has rows 0 to 6; asking for one past the end is allowed and gives no leg.
    EXPECT_FALSE(e.RowAt(7).IsLeg());

    // The selected row gives its leg and neighbours; no leg for the rows of the dialog's own.
    dlg.SelectRow(4);
    const CLegListEditor::SSelected s = e.Selected();
    EXPECT_EQ(s.leg, segs[1][2].get());
    // Neighbours include legs without a row: before index 2 comes the continuation at index 1, not
    // the leg shown in the row above. Nothing follows, because the third segment has a null list.
    EXPECT_EQ(s.previous, segs[1][1].get());
    EXPECT_EQ(s.next, nullptr);
    dlg.SelectRow(2);
    EXPECT_EQ(e.Selected().leg, nullptr);
}

// A first leg's neighbours: in the segment next to it only, or in the
// nearest segment that has legs.
TEST_F(LegListEditor, NeighboursAcrossAnEmptySegment)
{
    segs[0].push_back(NewLeg(L::IF, a));
    segs[0].push_back(NewLeg(L::TF, b));
    segs[2].push_back(NewLeg(L::TF, a));
    for (const bool adjacent : {false, true}) {
        CLegListEditor& e = Editor(adjacent, false, false);
        L *previous = nullptr, *next = nullptr;
        // The row is given as segment, index and end flag. No Refresh has run, so the answer comes
        // from the segments and not from the list. With segment 1 empty, the search either passes
        // over it to segment 0 or stops there.
        e.Neighbours({2, 0, false}, previous, next);
        EXPECT_EQ(previous, adjacent ? nullptr : segs[0][1].get()) << adjacent;
        EXPECT_EQ(next, nullptr);
        e.Neighbours({0, 1, false}, previous, next);
        EXPECT_EQ(previous, segs[0][0].get());
        EXPECT_EQ(next, adjacent ? nullptr : segs[2][0].get()) << adjacent;
        EXPECT_EQ(e.LastLegBefore(2), adjacent ? nullptr : segs[0][1].get()) << adjacent;
        // A segment of -1 asks for the last leg of all. Nothing comes before segment 0, so that
        // gives null.
        EXPECT_EQ(e.LastLegBefore(-1), segs[2][0].get());
        EXPECT_EQ(e.LastLegBefore(0), nullptr);
    }
}

// The path of a leg without a course of its own: course and distance from
// its predecessor's point. ALPHA (0, 0) to BRAVO (1 N, 0): 110,574.4 m on
// the ellipsoid's meridian, 59.71 nm, course 0 (back: 180).
TEST_F(LegListEditor, PathFromThePredecessor)
{
    // noPathFromIf changes which side of the boundary loses its path. When false, an IF that opens
    // the second segment shows none. When true, that IF shows one, but a leg whose predecessor
    // across the boundary is an IF does not.
    const struct {
        int lastOfFirst, firstOfSecond;  // leg types at the segment boundary
        bool noPathFromIf;
        double magVar;
        const char* boundaryPath;  // the first leg of the second segment
    } cases[] = {
        {L::TF, L::TF, false, 0.0, "180.00\xC2\xB0   59.71 nm"},
        {L::TF, L::TF, true, 0.0, "180.00\xC2\xB0   59.71 nm"},
        {L::TF, L::IF, false, 0.0, ""},
        {L::TF, L::IF, true, 0.0, "180.00\xC2\xB0   59.71 nm"},
        {L::IF, L::TF, false, 0.0, "180.00\xC2\xB0   59.71 nm"},
        {L::IF, L::TF, true, 0.0, ""},
        {L::TF, L::TF, false, 10.0, "170.00\xC2\xB0   59.71 nm"},
    };
    // The distance is 110574.4 / 1852 = 59.71 nm in each case. In the last one 10 degrees of
    // variation are subtracted: 180 becomes 170, and the 0 inside the first segment wraps round to
    // 350 instead of going negative.
    for (const auto& c : cases) {
        for (CPilotLegList& s : segs)
            s.clear();
        segs[0].push_back(NewLeg(L::IF, a));
        segs[0].push_back(NewLeg(c.lastOfFirst, b));
        segs[1].push_back(NewLeg(c.firstOfSecond, a));
        Editor(false, c.noPathFromIf, false, c.magVar).Refresh();
        const std::vector<std::string> path = Column(dlg.List(), 2);
        EXPECT_EQ(path[0], "");  // the first leg has none
        // Within a segment the leg above, whatever the types.
        EXPECT_EQ(path[1], c.magVar != 0.0 ? "350.00\xC2\xB0   59.71 nm" : "0.00\xC2\xB0   59.71 nm");
        // Rows 0 and 1 are the first segment and row 2 is the header, so the second segment starts
        // at row 3.
        EXPECT_EQ(path[3], c.boundaryPath)
            << c.lastOfFirst << " " << c.firstOfSecond << " " << c.noPathFromIf;
    }
}

TEST_F(LegListEditor, OverflyMarkAndLegsWithoutPoints)
{
    segs[1].push_back(NewLeg(L::IF, a));
    segs[1].back()->overfly = 1;
    segs[1].push_back(NewLeg(L::CA));
    for (const bool mark : {false, true}) {
        Editor(false, false, mark).Refresh();
        const std::vector<std::string> ident = Column(dlg.List(), 3);
        // Segment 0 is empty, so the header is row 0 and the legs follow at 1 and 2. The star is
        // added only when the hook asks for it, although the leg has overfly set both times.
        EXPECT_EQ(ident[1], mark ? "ALPHA*" : "ALPHA");
        EXPECT_EQ(ident[2], "");
    }
}

TEST_F(LegListEditor, DeleteAsksFirst)
{
    segs[1].push_back(NewLeg(L::IF, a));
    segs[1].push_back(NewLeg(L::TF, b));
    CLegListEditor& e = Editor(false, false, false);
    e.Refresh();
    dlg.SelectRow(0);  // the header row: no leg, no question
    EXPECT_FALSE(e.ConfirmAndRemove(e.Selected()));
    EXPECT_TRUE(boxes.Boxes().empty());
    dlg.SelectRow(1);
    boxes.Answer(IDNO);
    EXPECT_FALSE(e.ConfirmAndRemove(e.Selected()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Are you sure you want to delete this leg?");
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(segs[1].size(), 2u);
    boxes.Answer(IDYES);
    EXPECT_TRUE(e.ConfirmAndRemove(e.Selected()));
    // The leg is taken out of the segment list itself, so the TF leg that stood second is now at
    // index 0.
    ASSERT_EQ(segs[1].size(), 1u);
    EXPECT_EQ(segs[1][0]->legType, L::TF);
}

// The airport entry of both editors: a choice among the hits, or a pilot
// airport made when the identifier is free.
TEST_F(LegListEditor, ChoosesOrCreatesTheAirport)
{
    const CVkrDatabaseKey ksea = doc.AddPoint("KSEA", 0.8, -2.1);
    doc.airports.insert("KSEA");
    CLegListEditor& e = Editor(false, false, false);
    CVkrDatabaseKey key;
    std::string created;

    // A single hit is still put to the user. The one queued choice serves the first call; the
    // second finds the queue empty, which counts as a cancel and raises no box.
    doc.choices = {0};
    EXPECT_TRUE(e.ChooseAirport("KSEA", key, created));
    EXPECT_EQ(key, ksea);
    EXPECT_EQ(created, "");
    EXPECT_EQ(doc.captions.back(), "Results   1 found");
    EXPECT_FALSE(e.ChooseAirport("KSEA", key, created));  // the choice cancelled
    EXPECT_TRUE(boxes.Boxes().empty());

    EXPECT_FALSE(e.ChooseAirport("ALPHA", key, created));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Waypoint is not an airport");

    boxes.Answer(IDNO);
    EXPECT_FALSE(e.ChooseAirport("KNEW", key, created));
    EXPECT_EQ(boxes.Boxes().back().text, "The airport was not found. Would you like to create an airport?");
    EXPECT_EQ(doc.createCalls, 0);

    // A pilot point stored before the new one keeps its key; one after it moves up.
    const CVkrDatabaseKey stored = doc.AddPoint("PWPT", 0.0, 0.0, CVkrDatabaseKey::kindPilot, 7);
    // ALPHA, BRAVO and KSEA use indexes 0 to 2, so PWPT has 3 and the new airport will get 4. This
    // leg's key already says 4 and has to move to 5, or it would point at the airport. The next
    // leg refers to 3 and stays.
    data.legs.push_back(
        NewLeg(L::TF, CVkrDatabaseKey(7, stored.m_nPart[1] + 1, -1, -1, -1, CVkrDatabaseKey::kindPilot)));
    data.legs.push_back(NewLeg(L::TF, stored));
    boxes.Answer(IDYES);
    EXPECT_TRUE(e.ChooseAirport("KNEW", key, created));
    EXPECT_EQ(created, "KNEW");
    EXPECT_EQ(doc.createCalls, 1);
    EXPECT_EQ(doc.Points().GetIdent(key), "KNEW");
    EXPECT_EQ(key.m_nPart[1], stored.m_nPart[1] + 1);
    EXPECT_EQ(data.legs[0]->fixKey.m_nPart[1], stored.m_nPart[1] + 2);
    EXPECT_EQ(data.legs[1]->fixKey, stored);
}
