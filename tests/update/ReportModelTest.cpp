/*
 * Tests how the update report orders its rows and which buttons it offers, without a database
 * behind it. CCannedSet hands the report a fixed list of items through GetJepUpdateList, the same
 * call by which a real set reports its findings. The first test opens the report and sorts it by
 * each column; the second selects rows and compares captions, enabled buttons and hints with a
 * table. Both depend on the chosen type numbers and statuses, since these decide what can be
 * repaired.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/SETS/UserDBSet.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"

// The update report's order and buttons over a set that reports canned items.
namespace {

struct Item {
    const char* text;
    int dbType, status, elementType;
};

// Replaces only the filling of the list; everything else is inherited from CUserDBSet. The items
// stay in the set and new records are built on each call, so the report can fill its list again
// and get the same content.
class CCannedSet : public CUserDBSet {
public:
    explicit CCannedSet(std::vector<Item> list) : items(std::move(list)) {}
    std::vector<Item> items;
    void GetJepUpdateList(CJepUpdateList& list) override
    {
        for (const Item& i : items) {
            auto rec = std::make_unique<CJepUpdateListRec>(i.text, static_cast<std::int16_t>(i.dbType), 0, 0,
                                                           i.status);
            // The constructor call does not cover the element type, so it is set before the list
            // takes over the record.
            rec->elementType = i.elementType;
            list.AddRec(std::move(rec));
        }
    }
};

std::vector<std::string> Texts(const CJepUpdateReport& report)
{
    std::vector<std::string> texts;
    for (int i = 0; i < report.GetCount(); ++i)
        texts.push_back(report.GetList().GetText(i));
    return texts;
}

// The default order comes from three passes, the last one deciding: by whole line R0, R1, R2; by
// status R2 moves to the front, as s1 sorts before s2; by ID the two A rows precede R1 with B. The
// result is R2, R0, R1, so rows with equal IDs still show the status order.
TEST(UpdateReportModel, ColumnSortsTakeTheirPassesInTurn)
{
    CCannedSet set({{"R1\tWaypoint\tB\ts2", 496, 2, 3},
                    {"R2\tWaypoint\tA\ts1", 496, 2, 3},
                    {"R0\tAirway\tA\ts2", 496, 2, 4}});
    CJepUpdateReport report(set);
    std::vector<std::string> repaired;
    // Opening also walks the list for repairs, but all three items have status 2, which the walk
    // leaves alone. So all three stay and no repaired text is returned.
    EXPECT_EQ(report.Open(repaired), 3);
    EXPECT_TRUE(repaired.empty());
    // Column 2: whole line, then status, then ID (worked by hand).
    EXPECT_EQ(Texts(report),
              (std::vector<std::string>{"R2\tWaypoint\tA\ts1", "R0\tAirway\tA\ts2", "R1\tWaypoint\tB\ts2"}));
    report.SetSortColumn(0);
    EXPECT_EQ(Texts(report),
              (std::vector<std::string>{"R0\tAirway\tA\ts2", "R1\tWaypoint\tB\ts2", "R2\tWaypoint\tA\ts1"}));
    report.SetSortColumn(1);
    EXPECT_EQ(report.GetRow(0), (ReportRow{"R0", "Airway", "A", "s2"}));
    // Only R2 has s1, so the first row is certain whatever the order of the two s2 rows.
    report.SetSortColumn(3);
    EXPECT_EQ(report.GetRow(0)[3], "s1");
    EXPECT_EQ(report.GetCountText(), "3 Items found");
}

// Type number, status and element type act together. Rows 7 and 9 are both route points of type
// 496, yet status 1 offers only repair while status 3 offers edit and delete. Rows 0 and 5 share
// type 241 but differ in type text and status, and so get different captions.
TEST(UpdateReportModel, ButtonsFollowTheFirstRowThatFits)
{
    CCannedSet set({
        {"a\tUser Waypoint\tW\tx", 241, 4, 0},  // 0
        {"b\tx\tC\tx", 178, 4, 0},              // 1
        {"c\tx\tS\tx", 246, 1, 0},              // 2
        {"d\tx\tS\tx", 247, 3, 0},              // 3
        {"e\tx\tS\tx", 245, 6, 0},              // 4
        {"f\tx\tP\tx", 241, 1, 0},              // 5
        {"g\tx\tP\tx", 242, 5, 0},              // 6
        {"h\tx\tR\tx", 496, 1, 3},              // 7 route waypoint moved
        {"i\tx\tR\tx", 244, 6, 4},              // 8 airway in another area
        {"j\tx\tR\tx", 496, 3, 3},              // 9 route point gone
        {"k\tx\tR\tx", 239, 7, 0},              // 10 runway airport
        {"l\tx\tR\tx", 215, 1, 0},              // 11 company point, not status 4
    });
    CJepUpdateReport report(set);
    // Sorting fills the list by itself. Open is not called, as its walk would try to repair the
    // rows of status 1, 6 and 7 before their buttons are checked. The first letters run from a to
    // l, so row numbers equal the positions in the list above.
    report.SetSortColumn(0);  // rows in the order above
    const struct {
        int row;
        const char* caption;
        bool edit, repair, remove;
        const char* hint;
    } cases[] = {
        {0, "&Edit Wpt", true, false, true, ""},
        {1, "&Edit Apt", true, false, true, ""},
        {2, "&Edit SID", true, true, true, "Delete will delete the SID"},
        {3, "&Edit STAR", true, false, true, "Delete will delete the STAR"},
        {4, "&Edit Appr", true, true, true, "Delete will delete the Approach"},
        {5, "&Edit Waypoint", true, true, true, "Repair will remove reference data"},
        {6, "&Edit Align", true, true, true, "Repair will remove reference data"},
        {7, "&Edit Route", false, true, false, ""},
        {8, "&Edit Route", true, true, true, ""},
        {9, "&Edit Route", true, false, true, "Delete will delete the Route"},
        {10, "&Edit Route", false, true, true, ""},
        {11, "&Edit Route", false, false, false, ""},
    };
    for (const auto& c : cases) {
        const auto state = report.GetButtonState({c.row});
        EXPECT_EQ(state.editCaption, c.caption) << c.row;
        EXPECT_EQ(state.edit, c.edit) << c.row;
        EXPECT_EQ(state.repair, c.repair) << c.row;
        EXPECT_EQ(state.remove, c.remove) << c.row;
        EXPECT_EQ(state.hint, c.hint) << c.row;
    }
    const std::vector<int> noRows;
    const auto none = report.GetButtonState(noRows);
    EXPECT_FALSE(none.edit || none.repair || none.remove);
    // Rows 0 and 5 can each be edited and deleted alone; selected together they enable nothing.
    const auto two = report.GetButtonState({0, 5});
    EXPECT_FALSE(two.edit || two.repair || two.remove);

    // Company points have no repair: nothing changes.
    int changes = 0;
    report.SetChangedHandler([&changes] { ++changes; });
    // Row 11 has status 1, which is repairable for other types, so the status alone does not make
    // an item repairable. With no repair done the handler is not called and all twelve rows
    // remain.
    EXPECT_EQ(report.RepairItems({1, 11}), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(report.GetCount(), 12);
}

}  // namespace
