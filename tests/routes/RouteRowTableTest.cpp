/*
 * Builds small leg lists and checks what CRouteRowTable shows for them. Each test fills a
 * CRouteElList, hands it to Build, calls FillRows, then reads texts, flags and indices by shown
 * row. Shown rows and list positions differ as soon as a subtree is closed or a repeated fix is
 * skipped, and many checks are about that mapping. The leg list settings are shared state, so a
 * LegSettings object pins them for the length of a test. The last row shown is an empty one for
 * inserting at the end.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/ROUTES/RouteRowTable.h"

// The leg list's shown rows: texts, flags, repeated fixes, opening and
// closing subtrees, the insertion row.
namespace {
// Degrees to radians, the unit Fix passes to CLat and CLon.
constexpr double kDeg = 0.017453292519943295;

// Holds the shared settings at known values for one test. The copy is taken before the constructor
// body changes anything, and the destructor puts it back even when an ASSERT ends the test early.
// It has to be declared before the table is built.
class LegSettings {
public:
    LegSettings() : m_saved(LegListSettings())
    {
        CLegListSettings& s = LegListSettings();
        s.m_bMagnetic = 0;
        s.m_nGroundSpeed = 400;
        s.m_nFuelRate = 100;
        s.m_nFuelReserve = 1;
        s.m_bNauticalMiles = 1;
        // Keeps subtrees closed unless a test expands them.
        s.m_bAutoExpand = 0;
    }
    ~LegSettings() { LegListSettings() = m_saved; }

private:
    CLegListSettings m_saved;
};

// Returns the row it was given so that calls can be chained. No position is set, which suits
// parent rows such as a SID.
CRouteElListRec* Row(CRouteElListRec* row, const std::string& ident, const std::string& info = "")
{
    row->SetIdent(ident);
    row->SetInfoText(info);
    return row;
}

CRouteElListRec* Fix(CRouteElListRec* row, const std::string& ident, double latDeg, double lonDeg,
                     const std::string& info = "Fix")
{
    Row(row, ident, info);
    row->SetLat(CLat(latDeg * kDeg));
    row->SetLon(CLon(lonDeg * kDeg));
    return row;
}

// KAAA, SID1 (legs A, B), KBBB.
void AirportsAndSid(CRouteElList& list)
{
    Fix(list.AddRow(0), "KAAA", 0, 0, "Airport");
    CRouteElListRec* sid = Row(list.AddRow(0), "SID1", "SID");
    Fix(sid->AddChildRow(), "A", 0, 0.5);
    Fix(sid->AddChildRow(), "B", 0, 1);
    Fix(list.AddRow(0), "KBBB", 0, 1, "Airport");
}

// Reads the shown rows only, so closed children are missing and the empty last row appears as "".
std::vector<std::string> Idents(const CRouteRowTable& t)
{
    std::vector<std::string> out;
    for (int r = 0; r < t.GetRowCount(); ++r)
        out.push_back(t.GetRowText(r, CRouteRowEntry::kIdent));
    return out;
}
}  // namespace

TEST(RouteRowTable, OpeningAndClosingASidShowsExactlyItsLegs)
{
    LegSettings settings;
    CRouteElList list;
    AirportsAndSid(list);
    CRouteRowTable t;
    // Build counts all five list rows, though only three of them and the empty row are shown while
    // the SID is closed.
    EXPECT_EQ(t.Build(list), 5);
    t.FillRows();
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "SID1", "KBBB", ""}));
    EXPECT_EQ(t.GetItemData(1), kRowHasChildren);

    EXPECT_EQ(t.ToggleRow(1), 1);
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "SID1", "A", "B", "KBBB", ""}));
    EXPECT_EQ(t.GetItemData(1), kRowHasChildren | kRowExpanded);
    EXPECT_EQ(ItemDataLevel(t.GetItemData(2)), 1);
    // With the SID open, shown row and list position agree: row 3 is B, the fourth row in the
    // list.
    EXPECT_EQ(t.GetLegRow(3), 3);

    EXPECT_EQ(t.ToggleRow(1), 1);
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "SID1", "KBBB", ""}));
    // Rows without children do not toggle.
    EXPECT_EQ(t.ToggleRow(0), 0);
    // Row 3 is now the empty last row, and row 1 is already closed, so neither call changes
    // anything and both return 0.
    EXPECT_EQ(t.ToggleRow(3), 0);
    EXPECT_EQ(t.CollapseRow(1), 0);
}

TEST(RouteRowTable, LegColumnsCarryCourseDistanceRemainingTimeAndFuel)
{
    LegSettings settings;
    CRouteElList list;
    Fix(list.AddRow(0), "KAAA", 0, 0);
    Fix(list.AddRow(0), "KBBB", 0, 1);
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    // One degree of longitude on the WGS84 equator: 111319.49 m = 60.11 nm;
    // 400 knots take 9.02 minutes; fuel 100/h over 9.02 min = 15.03, plus 1.
    const std::vector<std::string> first{"KAAA", "", "", "60.1 nm", "00:00", "16"};
    // Fuel is what remains on reaching the row: 15.03 + 1 = 16.03, shown as 16 at the start, and
    // only the reserve of 1 at the end. The first row has no leg leading to it, hence its blank
    // course and distance.
    const std::vector<std::string> second{"KBBB", "90.00T", "60.11 nm", "0.0 nm", "00:09", "1"};
    for (int c = 0; c < CRouteRowEntry::kColumns; ++c) {
        EXPECT_EQ(t.GetRowText(0, c), first[static_cast<std::size_t>(c)]) << c;
        EXPECT_EQ(t.GetRowText(1, c), second[static_cast<std::size_t>(c)]) << c;
    }
}

TEST(RouteRowTable, RepeatedFixIsShownOnceAndLeavesItsParentOneChildLess)
{
    LegSettings settings;
    CRouteElList list;
    Fix(list.AddRow(0), "KAAA", 0, 0);
    CRouteElListRec* sid = Row(list.AddRow(0), "SID1", "SID");
    sid->Expand();
    Fix(sid->AddChildRow(), "A", 0, 0.5, "Fix A");
    Fix(sid->AddChildRow(), "B", 0, 1, "Fix B");
    Fix(sid->AddChildRow(), "B", 0, 1, "Fix B again");
    Fix(sid->AddChildRow(), "B", 0, 1, "Other");  // another prefix: kept
    CRouteRowTable t;
    EXPECT_EQ(t.Build(list), 5);
    // The list has six rows and the table five entries. The skip affects only the table: the SID
    // keeps its four children in the list, while its entry counts three.
    EXPECT_EQ(t.GetSkipped(), 1);
    EXPECT_EQ(sid->GetChildCount(), 4);
    EXPECT_EQ(t.GetEntry(1)->m_nChildren, 3);
    t.FillRows();
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "SID1", "A", "B", "B", ""}));
    // Shown row 4 is the B with "Other". It sits at list position 5 because the skipped B still
    // takes up position 4.
    EXPECT_EQ(t.GetLegRow(4), 5);
}

TEST(RouteRowTable, UnavailableRowsAreRedAndOverflyIsFlagged)
{
    LegSettings settings;
    CRouteElList list;
    CRouteElListRec* a = Fix(list.AddRow(0), "AAA", 0, 0);
    a->SetUnavailable(1);
    a->SetOverfly(1);
    Fix(list.AddRow(0), "BBB", 0, 1);
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    // 255 is pure red, as the red part is in the lowest byte of a Windows colour value.
    EXPECT_EQ(ItemDataColour(t.GetItemData(0)), 255);
    EXPECT_TRUE(t.GetItemData(0) & kRowOverfly);
    EXPECT_EQ(ItemDataColour(t.GetItemData(1)), 0);
    EXPECT_EQ(t.GetItemData(2), 0u);  // the empty last row
}

TEST(RouteRowTable, LegsBelowAMissedApproachChildRowCarryNoLegTexts)
{
    LegSettings settings;
    CRouteElList list;
    Fix(list.AddRow(0), "KAAA", 0, 0);
    CRouteElListRec* appr = Row(list.AddRow(0), "I27", "Approach");
    appr->Expand();
    Fix(appr->AddChildRow(), "FAF", 0, 0.5);
    CRouteElListRec* missed = Row(appr->AddChildRow(), "Missed Approach", "Missed");
    missed->Expand();
    Fix(missed->AddChildRow(), "HOLD", 0, 0.8);
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    ASSERT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "I27", "FAF", "Missed Approach", "HOLD", ""}));
    EXPECT_FALSE(t.GetRowText(2, CRouteRowEntry::kDistance).empty());
    // HOLD has a position, yet it gets no leg texts because its parent is the missed approach row;
    // the ident is all that both rows show.
    for (int row : {3, 4})
        for (int c = 1; c < CRouteRowEntry::kColumns; ++c)
            EXPECT_EQ(t.GetRowText(row, c), "") << row << " " << c;
    // Collapsing the approach closes the open missed approach below it too.
    EXPECT_EQ(t.ToggleRow(1), 1);
    EXPECT_EQ(t.GetRowCount(), 3);
    // GetEntry counts table entries, not shown rows: only three rows are shown here, but entry 3
    // is still the missed approach. Its closed state is why HOLD stays hidden when the approach is
    // opened again.
    EXPECT_FALSE(t.GetEntry(3)->m_bExpanded);
    EXPECT_EQ(t.ToggleRow(1), 1);
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"KAAA", "I27", "FAF", "Missed Approach", ""}));
}

TEST(RouteRowTable, InsertionRowOfTheEmptyLastRowIsAfterEveryLegRow)
{
    LegSettings settings;
    CRouteElList list;
    AirportsAndSid(list);
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    // Both no selection (-1) and the empty row 3 give 5, one past the last list position. Row 2
    // gives 4, as KBBB comes after the two hidden SID legs. A row outside the table gives -1.
    EXPECT_EQ(t.GetSelectedElementIndex(-1), 5);
    EXPECT_EQ(t.GetSelectedElementIndex(3), 5);
    EXPECT_EQ(t.GetSelectedElementIndex(2), 4);
    EXPECT_EQ(t.GetSelectedElementIndex(9), -1);
    EXPECT_EQ(t.GetRowInfoText(0), "Airport");
    EXPECT_EQ(t.GetRowInfoText(3), "");

    CRouteRowTable empty;
    // The temporary list is gone once this statement ends, so FillRows and the later calls have to
    // work from what Build took from it.
    empty.Build(CRouteElList());
    empty.FillRows();
    EXPECT_EQ(empty.GetRowCount(), 1);
    EXPECT_EQ(empty.GetSelectedElementIndex(-1), 0);
}

TEST(RouteRowTable, RemoveRowsClosesTheMap)
{
    LegSettings settings;
    CRouteElList list;
    AirportsAndSid(list);
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    EXPECT_EQ(t.RemoveRows(9, -1), 0);
    // With -1 as second argument only the first row goes, and the rest move up, making SID1 row 0.
    // The later call with 0 and 1 takes both remaining legs and still returns 1, so the result is
    // no row count. A start outside the table returns 0.
    EXPECT_EQ(t.RemoveRows(0, -1), 1);
    EXPECT_EQ(Idents(t), (std::vector<std::string>{"SID1", "KBBB", ""}));
    EXPECT_EQ(t.RemoveRows(0, 1), 1);
    EXPECT_EQ(Idents(t), (std::vector<std::string>{""}));
}

TEST(RouteRowTable, EllipsizeCutsToTheWidth)
{
    // Every character is 6 wide, so the three dots take 18.
    const auto extent = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    // Text stays whole while extent + 2 < width + 1. For ABCDE at 30, 32 is not below 31, so it is
    // cut: AB gives 12 + 18 + 2 = 32, still too wide, and A gives 26, which fits. At width 5 even
    // A is too wide, but the cutting stops there.
    const Case cases[] = {
        {"ABC", 30, "ABC"},            // 18 + 2 < 31
        {"ABCDE", 32, "ABCDE"},        // 30 + 2 < 33
        {"ABCDE", 30, "A..."},         // cut while extent + 18 + 2 >= 30
        {"ABCDEFGHIJ", 40, "ABC..."},  // 18 + 18 + 2 < 40
        {"ABCDEFGHIJ", 5, "A..."},     // one character stays
    };
    for (const Case& c : cases) {
        const std::string out = EllipsizeText(extent, c.text, c.width);
        EXPECT_EQ(out, c.expected) << c.text << " " << c.width;
    }
}

// The measured route ends at the runway its approach ends at: the runway row
// shows nothing left, and the destination airport's reference point after it
// shows how far it lies beyond that end (the remaining distance is the
// distance between the end and the row, either way).
TEST(RouteRowTable, RemainingDistanceAfterTheApproachEndIsTheDistanceBeyondIt)
{
    LegSettings settings;
    CRouteElList list;
    Fix(list.AddRow(0), "BTG", 45.7478, -122.5917, "VOR");
    CRouteElListRec* appr = Row(list.AddRow(0), "ILS 10R", "Approach");
    appr->Expand();
    Fix(appr->AddChildRow(), "BTG", 45.7478, -122.5917);
    // The end marker makes the runway the end of the measured route, so BTG shows 9.2 nm remaining
    // and KPDX adds nothing to it.
    Fix(appr->AddChildRow(), "RW10R", 45.5949, -122.6135)->SetEndMarker(1);
    CRouteElListRec* missed = Row(appr->AddChildRow(), "Missed Approach", "Missed");
    Fix(missed->AddChildRow(), "BTG", 45.7478, -122.5917);
    Fix(list.AddRow(0), "KPDX", 45.5887, -122.5975, "Airport");
    CRouteRowTable t;
    t.Build(list);
    t.FillRows();
    ASSERT_EQ(Idents(t),
              (std::vector<std::string>{"BTG", "ILS 10R", "BTG", "RW10R", "Missed Approach", "KPDX", ""}));
    // WGS-84 inverse (GeographicLib): BTG to RW10R 9.221782 nm, course
    // 185.716 deg true; RW10R to KPDX 0.769999 nm, 118.890 deg.
    EXPECT_EQ(t.GetRowText(0, CRouteRowEntry::kRemaining), "9.2 nm");
    EXPECT_EQ(t.GetRowText(3, CRouteRowEntry::kCourse), "185.72T");
    EXPECT_EQ(t.GetRowText(3, CRouteRowEntry::kDistance), "9.22 nm");
    EXPECT_EQ(t.GetRowText(3, CRouteRowEntry::kRemaining), "0.0 nm");
    // The leg to KPDX starts at the runway, not at the BTG inside the closed missed approach. KPDX
    // is row 5 because the missed approach row itself is shown as row 4.
    EXPECT_EQ(t.GetRowText(5, CRouteRowEntry::kCourse), "118.89T");
    EXPECT_EQ(t.GetRowText(5, CRouteRowEntry::kDistance), "0.77 nm");
    EXPECT_EQ(t.GetRowText(5, CRouteRowEntry::kRemaining), "0.8 nm");
}
