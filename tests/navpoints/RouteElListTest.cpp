/*
 * Checks the leg list of a route: a flat sequence of rows in which a row's level makes it a child
 * of an earlier row of lower level. The tests build small lists, then compare the texts,
 * distances, tree navigation, edits and visible-row mapping with values worked out by hand or by
 * the geodesy functions. Units, magnetic courses, speed, fuel and automatic expansion come from
 * process-wide settings, which the fixture puts back so that the order of the tests does not
 * matter. Most edits are checked through the list of identifiers that remains.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "foundation/Geodesy.h"
#include "platform/core/Exceptions.h"
#include "support/TestEnv.h"

namespace {
// Radians per degree; the helpers take degrees while the rows and the geodesy calls take radians.
constexpr double kDeg = 0.017453292519943295;
constexpr double kNm = 1852.0;

// Restores the process-wide leg-list settings after each test.
class LegList : public ::testing::Test {
protected:
    // The settings go back to the copy taken when the fixture was built, before the test body
    // could change them. The stop flag has no saved copy and is simply cleared.
    ~LegList() override
    {
        LegListSettings() = m_saved;
        LegListStopFlag() = 0;
    }
    // A row per description "level:IDENT" (positions from the caller).
    CRouteElListRec* Add(int level, const std::string& ident)
    {
        // The row belongs to the list and has no position until one is set. The returned pointer
        // is for further setup only.
        CRouteElListRec* row = list.AddRow(level);
        row->SetIdent(ident);
        return row;
    }
    CRouteElListRec* AddAt(int level, const std::string& ident, double latDeg, double lonDeg)
    {
        CRouteElListRec* row = Add(level, ident);
        row->SetLat(CLat(latDeg * kDeg));
        row->SetLon(CLon(lonDeg * kDeg));
        return row;
    }
    std::vector<std::string> Idents() const
    {
        std::vector<std::string> ids;
        for (int i = 0; i < list.GetSize(); ++i)
            ids.push_back(list.GetAt(i)->GetIdent());
        return ids;
    }
    void Build(const std::vector<std::pair<int, std::string>>& rows)
    {
        for (const auto& [level, ident] : rows)
            Add(level, ident);
    }

    CLegListSettings m_saved = LegListSettings();
    CRouteElList list;
};

using Ids = std::vector<std::string>;
}  // namespace

TEST_F(LegList, RemainingTimeAndFuel)
{
    struct Case {
        unsigned speed, rate;
        int reserve, nauticalMiles;
        double leg, total, cumulative;
        const char* text;
        double cumulativeAfter;
    };
    // The time column is the time flown so far, while the fuel is for the distance still to go
    // plus the reserve. In the kilometre case 50 km are about 27 nm, 4 minutes at 400 kt; the
    // remaining 350 km are about 189 nm, or 0.47 hours, which at 100 per hour plus 1 gives 48.
    const Case cases[] = {
        // 200 nm into a 400 nm route at 400 kt, 100 per hour, reserve 1.
        {400, 100, 1, 1, 200 * kNm, 400 * kNm, 0, "\t  200.0 nm\t00:30\t   51", 200 * kNm},
        // Ground speed 0: no time, fuel is the reserve.
        {0, 100, 7, 1, 200 * kNm, 400 * kNm, 0, "\t  200.0 nm\t00:00\t    7", 200 * kNm},
        // No fuel rate: the reserve.
        {400, 0, 3, 1, 100 * kNm, 400 * kNm, 100 * kNm, "\t  200.0 nm\t00:30\t    3", 200 * kNm},
        // A cumulative beyond the total starts again from 0; kilometres.
        {400, 100, 1, 0, 50000, 400000, 500000, "\t  350.0 km\t00:04\t   48", 50000},
        // Three hours and a half elapsed.
        {400, 100, 0, 1, 1400 * kNm, 1400 * kNm, 0, "\t    0.0 nm\t03:30\t    0", 1400 * kNm},
    };
    for (const Case& c : cases) {
        LegListSettings().m_nGroundSpeed = c.speed;
        LegListSettings().m_nFuelRate = c.rate;
        LegListSettings().m_nFuelReserve = c.reserve;
        LegListSettings().m_bNauticalMiles = c.nauticalMiles;
        double cumulative = c.cumulative;
        CRouteElListRec* row = list.AddRow(0);
        EXPECT_EQ(row->GetRemainingText(c.leg, c.total, cumulative), c.text) << c.text;
        // The cumulative distance is passed by reference and comes back with the leg added, ready
        // for the next row. For a start of 100 nm and a leg of 100 nm it returns as 200 nm.
        EXPECT_DOUBLE_EQ(cumulative, c.cumulativeAfter);
    }
}

TEST_F(LegList, CourseDistanceText)
{
    CRouteElListRec* row = list.AddRow(0);
    const CLat polar(80 * kDeg);  // outside the variation model
    const CLon lon(10 * kDeg);
    LegListSettings().m_bMagnetic = 0;
    // A negative course is brought into the range of a full circle: -0.01 rad is -0.57 degrees,
    // shown as 359.43.
    EXPECT_EQ(row->GetCourseDistanceText(polar, lon, -0.01, 12.5 * kNm), "359.43T\t  12.50 nm");
    LegListSettings().m_bMagnetic = 1;
    // Magnetic courses are switched on, but there is no variation to apply here, so the course
    // stays true and keeps its T.
    EXPECT_EQ(row->GetCourseDistanceText(polar, lon, -0.01, 12.5 * kNm), "359.43T\t  12.50 nm");
    // 0.1 rad is 5.73 degrees; the zero fill is to five characters, so it gives two digits before
    // the point and not three.
    EXPECT_EQ(row->GetCourseDistanceText(polar, lon, 0.1, 1000), "05.73T\t   0.54 nm");

    // Where the model has a value the course is magnetic and marked with the degree sign.
    const CLat lat(45 * kDeg);
    double variation = 0;
    ASSERT_TRUE(GetMagneticVariationLatLon(lat, lon, variation));
    const std::string text = row->GetCourseDistanceText(lat, lon, 1.0, 1000);
    char expected[32];
    // Variation is in radians and is subtracted from the true course before the conversion to
    // degrees.
    std::snprintf(expected, sizeof expected, "%05.2f%s", (1.0 - variation) * 57.29577951, kDegreeSign);
    EXPECT_EQ(text.substr(0, text.find('\t')), expected);

    LegListSettings().m_bMagnetic = 0;
    LegListSettings().m_bNauticalMiles = 0;
    row->SetShowCourse(0);
    // Hiding either part leaves the tab in place, so the text still splits into the same two
    // columns.
    EXPECT_EQ(row->GetCourseDistanceText(lat, lon, 1.0, 2500), "\t   2.50 km");
    row->SetShowCourse(1);
    row->SetShowDistance(0);
    EXPECT_EQ(row->GetCourseDistanceText(lat, lon, 1.0, 2500), "57.30T\t");
}

TEST_F(LegList, TextLinesOfARoute)
{
    LegListSettings().m_bMagnetic = 0;
    // Along the equator: 200 nm legs, so B is halfway along a 400 nm route.
    AddAt(0, "A", 0, 0);
    // An arc of 200 nm divided by the equatorial radius gives radians, and dividing by kDeg gives
    // the degrees that AddAt expects, about 3.33.
    const double lon200 = 200 * kNm / 6378137.0 / kDeg;
    AddAt(0, "B", 0, lon200);
    Add(1, "*NO LINK*");
    AddAt(0, "C", 0, 2 * lon200);
    AddAt(0, "C", 0, 2 * lon200 + 1e-12);  // the same fix again

    CStringArray lines;
    list.BuildTextLines(lines);
    ASSERT_EQ(lines.size(), 5u);
    // The first row has no leg leading to it, so its course and distance columns are empty. The
    // whole 400 nm lie ahead: one hour at 400 kt, 100 of fuel plus a reserve of 1. These figures
    // rest on the settings the test leaves untouched.
    EXPECT_EQ(lines[0], "A                   \t\t\t  400.0 nm\t00:00\t  101");
    EXPECT_EQ(lines[1], "B                   \t90.00T\t 200.00 nm\t  200.0 nm\t00:30\t   51");
    EXPECT_EQ(lines[2], "*NO LINK*           \t\t");
    // Only the 20 characters of the padded identifier and the first tab are compared.
    EXPECT_EQ(lines[3].substr(0, 21), "C                   \t");
    // A leg shorter than 0.1 m adds nothing.
    EXPECT_EQ(lines[4], "C                   ");

    // An expanded row shows only its identifier; its position texts are empty.
    list.GetAt(1)->Expand();
    // The same array is passed again, and reading index 1 afterwards shows that the lines are
    // replaced, not appended.
    list.BuildTextLines(lines);
    EXPECT_EQ(lines[1], "B                   ");
    EXPECT_EQ(list.GetLatText(1), "");
    EXPECT_EQ(list.GetLonText(1), "");
    // This row is not expanded; its text is empty because it has no position.
    EXPECT_EQ(list.GetLatText(2), "");
    EXPECT_EQ(list.GetLatText(0), CLat(0).GetString());
}

TEST_F(LegList, TotalDistanceStopsAtTheEndMarker)
{
    EXPECT_EQ(list.GetTotalDistance(), 0);
    AddAt(0, "KAAA", 40, -100);
    EXPECT_EQ(list.GetTotalDistance(), 0);
    Add(0, "APPR");
    AddAt(1, "FAF", 40, -99);
    AddAt(1, "RW09", 40, -98)->SetEndMarker(1);
    Add(1, "Missed Approach");
    AddAt(1, "MAHP", 40, -97);

    // The expected legs come from the geodesy function itself, so the test checks which legs are
    // summed, not how long each one is. The course is overwritten by each call and not used.
    double course = 0, leg1 = 0, leg2 = 0, leg3 = 0;
    GetCourseDistance(40 * kDeg, -100 * kDeg, 40 * kDeg, -99 * kDeg, course, leg1);
    GetCourseDistance(40 * kDeg, -99 * kDeg, 40 * kDeg, -98 * kDeg, course, leg2);
    GetCourseDistance(40 * kDeg, -98 * kDeg, 40 * kDeg, -97 * kDeg, course, leg3);
    // The APPR row has no position and is passed over, so the first leg runs from KAAA to FAF. The
    // row with the end marker still counts its own leg; the one to MAHP after it does not.
    EXPECT_DOUBLE_EQ(list.GetTotalDistance(), leg1 + leg2);
    EXPECT_EQ(LegListStopFlag(), 1);

    // Index 3 is RW09. Without its marker the sum runs on to MAHP, and the stop flag is written
    // back to 0 by the same call.
    list.GetAt(3)->SetEndMarker(0);
    EXPECT_DOUBLE_EQ(list.GetTotalDistance(), leg1 + leg2 + leg3);
    EXPECT_EQ(LegListStopFlag(), 0);
}

TEST_F(LegList, NewRowsAndChildRows)
{
    // The setting is read when a row is added: A starts expanded, and switching it off affects B
    // but not A.
    LegListSettings().m_bAutoExpand = 1;
    CRouteElListRec* a = Add(0, "A");
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(a->IsExpanded(), 1);
    EXPECT_TRUE(a->GetKey().IsNull(0));
    EXPECT_EQ(a->GetChildLimit(), -1);
    EXPECT_EQ(a->GetShowCourse(), 1);
    EXPECT_EQ(a->GetShowDistance(), 1);
    EXPECT_EQ(a->HasPosition(), 0);
    LegListSettings().m_bAutoExpand = 0;
    CRouteElListRec* b = Add(0, "B");
    EXPECT_EQ(b->IsExpanded(), 0);

    // Children go after the existing subtree, also in the middle of the list.
    a->AddChildRow()->SetIdent("A1");
    a->AddChildRow()->SetIdent("A2");
    list.GetAt(1)->AddChildRow()->SetIdent("A1x");
    // A3 has to go in after A2 and before B, past the grandchild A1x. The pointers a and b are
    // used again after these inserts, so growing the list must not move the row objects.
    a->AddChildRow()->SetIdent("A3");
    b->AddChildRow()->SetIdent("B1");
    CRouteElListRec* noLink = b->AddNoLinkRow();
    EXPECT_EQ(Idents(), (Ids{"A", "A1", "A1x", "A2", "A3", "B", "B1", "*NO LINK*"}));
    // Only direct children count, so A1x is left out.
    EXPECT_EQ(a->GetChildCount(), 3);
    EXPECT_EQ(a->HasChildren(), 1);
    EXPECT_EQ(b->GetChildCount(), 2);
    EXPECT_EQ(list.GetAt(2)->GetLevel(), 2);
    EXPECT_EQ(noLink->GetInfoText(),
              "The previous leg does not link to the next.\n"
              "This can be corrected in the flight plan prior to departure.");
    EXPECT_EQ(noLink->HasPosition(), 0);

    // Navigation.
    EXPECT_EQ(a->GetFirstChild()->GetIdent(), "A1");
    // Sibling steps look just at the neighbouring row. A1 is followed by its child A1x, so it has
    // no next sibling although A2 shares its parent, and for the same reason A2 has no previous
    // one.
    EXPECT_EQ(list.GetAt(1)->GetNextSibling(), nullptr);
    EXPECT_EQ(list.GetAt(3)->GetNextSibling()->GetIdent(), "A3");
    EXPECT_EQ(list.GetAt(3)->GetPrevSibling(), nullptr);
    EXPECT_EQ(list.GetAt(4)->GetPrevSibling()->GetIdent(), "A2");
    EXPECT_EQ(a->GetLastChild()->GetIdent(), "A3");
    EXPECT_EQ(a->GetLastDescendant()->GetIdent(), "A3");
    EXPECT_EQ(b->GetLastDescendant()->GetIdent(), "*NO LINK*");
    EXPECT_EQ(list.GetAt(1)->GetLastDescendant()->GetIdent(), "A1x");
    // A row without children has no last descendant; the row itself is not returned.
    EXPECT_EQ(list.GetAt(4)->GetLastDescendant(), nullptr);
    EXPECT_EQ(list.GetAt(4)->GetFirstChild(), nullptr);
    EXPECT_EQ(noLink->GetNextSibling(), nullptr);

    EXPECT_EQ(list.FindRowByIdent("A3", 0), 4);
    // The second argument is the row where the search starts, so A1 at row 1 is missed from row 2.
    EXPECT_EQ(list.FindRowByIdent("A1", 2), -1);
    // Index 0 gives the first row. A higher index n gives the row that follows the n-th level-0
    // row: A1 after A, B1 after B, and null for 3 because there is no third one.
    EXPECT_EQ(list.GetElementRow(0)->GetIdent(), "A");
    EXPECT_EQ(list.GetElementRow(1)->GetIdent(), "A1");
    EXPECT_EQ(list.GetElementRow(2)->GetIdent(), "B1");
    EXPECT_EQ(list.GetElementRow(3), nullptr);
    EXPECT_EQ(a->GetPaddedIdent(), std::string("A") + std::string(19, ' '));

    // A single descendant at the end of the list is the last descendant.
    CRouteElList small;
    CRouteElListRec* parent = small.AddRow(0);
    CRouteElListRec* child = parent->AddChildRow();
    EXPECT_EQ(parent->GetLastDescendant(), child);
}

TEST_F(LegList, AccessOutsideTheListThrows)
{
    Add(0, "A");
    EXPECT_THROW(list.GetAt(1), CInvalidArgException);
    EXPECT_THROW(list.GetAt(-1), CInvalidArgException);
    EXPECT_EQ(list.GetAtOrNull(1), nullptr);
    CCapturedErrLog log(1);
    // This access throws as well, and also records an assertion. The log is set up just before it,
    // so the one counted comes from this call.
    EXPECT_THROW(list.GetAtChecked(3), CInvalidArgException);
    EXPECT_EQ(log.Assertions(), 1);
}

TEST_F(LegList, ReplaceAndRemoveElements)
{
    Build({{0, "A"}, {0, "SID"}, {1, "L1"}, {1, "L2"}, {0, "AWY"}, {1, "F1"}, {1, "F2"}, {0, "B"}});
    // Replacing an element row takes its children along: F1 and F2 go with AWY, and the new row
    // stands at the old index without children.
    CRouteElListRec* fresh = list.ReplaceRow(list.GetAt(4));
    fresh->SetIdent("AWY2");
    EXPECT_EQ(fresh->GetIndex(), 4);
    EXPECT_EQ(Idents(), (Ids{"A", "SID", "L1", "L2", "AWY2", "B"}));

    list.RemoveElementRows(1);
    EXPECT_EQ(Idents(), (Ids{"A", "AWY2", "B"}));
    list.InsertRow(1)->SetIdent("W");
    EXPECT_EQ(Idents(), (Ids{"A", "W", "AWY2", "B"}));
    list.Truncate(2);
    EXPECT_EQ(Idents(), (Ids{"A", "W"}));
    list.Truncate(0);
    EXPECT_EQ(list.GetSize(), 0);

    Build({{0, "A"}, {0, "B"}, {0, "C"}});
    // Both ends are included in the reversal.
    list.ReverseRows(0, 2);
    EXPECT_EQ(Idents(), (Ids{"C", "B", "A"}));
    // The removed row is handed to the caller and stays alive, so it can be put back by SetAt.
    // SetAt does not delete the row it displaces, which is why the test fetches that row first and
    // deletes it afterwards.
    CRouteElListRec* taken = list.RemoveRowAt(1);
    EXPECT_EQ(Idents(), (Ids{"C", "A"}));
    CRouteElListRec* old = list.GetAt(0);
    list.SetAt(0, taken);
    delete old;
    EXPECT_EQ(Idents(), (Ids{"B", "A"}));
}

TEST_F(LegList, KeepRowsBetweenEntryAndExit)
{
    struct Case {
        int entry, exit;
        Ids expected;
    };
    // The airway's fixes A to E are rows 2 to 6. Entry 3 and exit 5 keep B to D; with the two
    // swapped the same fixes remain in reverse order, as flown. An entry or exit outside the list,
    // here -1 or 8, changes nothing.
    const Case cases[] = {
        {3, 5, {"W", "AWY", "B", "C", "D", "X"}},
        {5, 3, {"W", "AWY", "D", "C", "B", "X"}},
        {2, 2, {"W", "AWY", "A", "X"}},
        {-1, 2, {"W", "AWY", "A", "B", "C", "D", "E", "X"}},
        {2, 8, {"W", "AWY", "A", "B", "C", "D", "E", "X"}},
        // An exit row of another level before the entry (the airway's own row).
        {4, 1, {"W", "AWY", "A", "B", "C", "D", "E", "X"}},
        {6, 0, {"W", "AWY", "A", "B", "C", "D", "E", "X"}},
    };
    for (const Case& c : cases) {
        list.DeleteAllRows();
        Build({{0, "W"}, {0, "AWY"}, {1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}, {0, "X"}});
        list.KeepRowsBetween(c.entry, c.exit);
        EXPECT_EQ(Idents(), c.expected) << c.entry << " " << c.exit;
        // The cases that leave the list unchanged are skipped. For the others, each row must know
        // its new place after the removal and the reversal.
        if (c.entry < 0 || c.exit >= 8 || c.exit < 2)
            continue;
        for (int i = 2; i < list.GetSize(); ++i)
            EXPECT_EQ(list.GetAt(i)->GetIndex(), i);
    }

    // Level-0 fixes of a temporary list: row 0 stays.
    list.DeleteAllRows();
    Build({{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}});
    list.KeepRowsBetween(2, 2);
    EXPECT_EQ(Idents(), (Ids{"A", "C"}));
}

TEST_F(LegList, VisibleRows)
{
    // Element rows, a procedure with legs (one repeating the previous fix) and
    // a repeated element row.
    Build({{0, "A"}, {0, "SID"}, {1, "L1"}, {1, "L2"}, {1, "L2"}, {2, "X"}, {1, "L3"}, {0, "B"}, {0, "B"}});
    // Rows 3 and 4 get equal keys as well as equal identifiers, which makes row 4 a repeat of the
    // row before it.
    for (int i : {3, 4})
        list.GetAt(i)->SetKey(CVkrDatabaseKey(0, 7, -1, -1, -1, 3));

    // Collapsed: the element rows only, the repeated element counted.
    EXPECT_EQ(list.MapVisibleRow(0), 0);
    EXPECT_EQ(list.MapVisibleRow(1), 1);
    EXPECT_EQ(list.MapVisibleRow(2), 7);
    EXPECT_EQ(list.MapVisibleRow(3), 8);
    // The position just after the last visible row maps to the list size, 9, which serves as an
    // insertion point at the end; anything further gives -1.
    EXPECT_EQ(list.MapVisibleRow(4), 9);
    EXPECT_EQ(list.MapVisibleRow(9), -1);
    EXPECT_EQ(list.MapVisibleRow(-1), -1);

    list.ExpandVisibleRow(1);
    // Row 4 is missing as a repeat, and row 5 because it is a child of a row that is not expanded.
    // The two B rows both stay, since repeats are hidden among the legs but not among element
    // rows.
    const int expected[] = {0, 1, 2, 3, 6, 7, 8};
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ(list.MapVisibleRow(v), expected[v]) << v;
    EXPECT_EQ(list.MapVisibleRow(7), 9);

    // A repeat with another key is shown.
    list.GetAt(4)->SetKey(CVkrDatabaseKey(0, 8, -1, -1, -1, 3));
    EXPECT_EQ(list.MapVisibleRow(4), 4);
    list.GetAt(4)->Expand();
    EXPECT_EQ(list.MapVisibleRow(5), 5);

    // The result is the number of level-0 rows up to and including the given row, less one, and
    // not below 0. The elements are A, SID, B and B, so row 8 gives 3.
    EXPECT_EQ(list.ElementIndexOfRow(-1), 0);
    EXPECT_EQ(list.ElementIndexOfRow(0), 0);
    EXPECT_EQ(list.ElementIndexOfRow(3), 1);  // a leg of the SID
    EXPECT_EQ(list.ElementIndexOfRow(8), 3);  // the last element row
    EXPECT_EQ(list.ElementIndexOfRow(9), 4);  // beyond: after the last element

    list.CollapseVisibleRow(1);
    EXPECT_EQ(list.MapVisibleRow(2), 7);
    // Toggling a collapsed row opens it again, so visible row 2 is back to the first leg instead
    // of B.
    list.ToggleVisibleRow(1);
    EXPECT_EQ(list.MapVisibleRow(2), 2);

    CRouteElList empty;
    EXPECT_EQ(empty.ElementIndexOfRow(0), 0);
}

TEST(LegListText, SplitTabText)
{
    struct Case {
        const char* text;
        const char* first;
        const char* second;
    };
    // The split is at the first tab, later tabs stay in the second part, and blanks around both
    // parts are removed. Text without a tab goes wholly to the second part.
    const Case cases[] = {
        {"090.00T\t 200.00 nm", "090.00T", "200.00 nm"},
        {"\t 200.00 nm", "", "200.00 nm"},
        {"  a  \t  b \t c ", "a", "b \t c"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with a value, so one that the call failed to clear would show in the
        // cases that expect an empty string.
        std::string first = "x", second = "y";
        CRouteElList::SplitTabText(c.text, first, second);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}
