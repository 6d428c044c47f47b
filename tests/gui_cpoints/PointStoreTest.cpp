/*
 * Checks what StoreEditedPoint and RestorePoint do with a document whose answers are set in
 * advance. The fake document hands out queued AddPoint results and logs the identifiers it was
 * offered and the relinks it was asked for. The tests compare those logs, the return value and the
 * message boxes with the expected ones. The order of the queue matters: the first result goes to
 * the edited copy, the second to the original.
 */
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "DATABASE/POINTS/WaypointRec.h"
#include "support/ScriptedMessageBox.h"
#include "ui/points/PointDocument.h"

// Storing an edited point: the original comes back when the edited copy
// cannot be stored, and nothing is relinked to a negative index.
namespace {

// Holds no points at all; the three public members are the script and the two logs that the tests
// read.
class CFakePointDoc : public IPointDocument {
public:
    const char* PointOwnerName() const override { return "Company"; }
    void GetPointIDList(EPointKind, CStringArray*) const override {}
    int GetPoint(EPointKind, int, CBaseDBRec**) const override { return 0; }
    int AddPoint(EPointKind, const CBaseDBRec& rec) override
    {
        // Logged before the result is known, so the list shows attempts, including those that are
        // answered with a failure.
        stored.push_back(rec.GetID());
        // An exhausted queue answers 0, which is a valid index and so counts as success.
        const int r = results.empty() ? 0 : results.front();
        if (!results.empty())
            results.pop_front();
        return r;
    }
    // Shares the queue and the log with AddPoint, so the tests hold whichever of the two the code
    // under test calls.
    int AddPointQuiet(EPointKind kind, const CBaseDBRec& rec) override { return AddPoint(kind, rec); }
    bool DeletePoint(EPointKind, int) override { return true; }
    void NewPointRecord(EPointKind, std::unique_ptr<CBaseDBRec>& rec) override { rec.reset(); }
    int GetMaxPoints(EPointKind) const override { return 5000; }
    bool IsPointInUse(EPointKind, int, const CBaseDBRec&, CStringArray*) const override { return false; }
    void RelinkPoint(EPointKind, const std::string& ident, int index) override
    {
        relinked.emplace_back(ident, index);
    }
    CUserDBSet* GetPointSet() const override { return nullptr; }
    void PointDataChanged() override {}

    std::deque<int> results;
    std::vector<std::string> stored;
    std::vector<std::pair<std::string, int>> relinked;
};

CWaypointRec Point(const char* ident)
{
    CWaypointRec rec;
    rec.SetIdent(ident);
    return rec;
}

TEST(PointStoreTest, EditedCopyStoredOrOriginalKept)
{
    struct Case {
        std::deque<int> results;  // of the edited copy, then of the original
        EPointKind kind;
        int expected;
        std::vector<std::string> stored;
        std::vector<std::pair<std::string, int>> relinked;
        std::vector<std::string> boxes;
    };
    // A result of zero or more is the index of the stored point; the failures -1, -2 and -3 each
    // have their own message. Take {-1, 2}: NEW01 fails, OLD01 is stored at 2 and relinked there,
    // and two boxes report it. In {-2, -1} the original fails as well, so nothing is relinked.
    const Case cases[] = {
        {{4}, EPointKind::waypoint, 4, {"NEW01"}, {{"NEW01", 4}}, {}},
        {{-1, 2},
         EPointKind::waypoint,
         -1,
         {"NEW01", "OLD01"},
         {{"OLD01", 2}},
         {"MDN was unable to store to the Company Waypoint Database",
          "The changes could not be stored; Waypoint OLD01 is kept as it was."}},
        {{-3, 0},
         EPointKind::airport,
         -3,
         {"NEW01", "OLD01"},
         {{"OLD01", 0}},
         {"The Airport Database is Full",
          "The changes could not be stored; Airport OLD01 is kept as it was."}},
        {{-2, -1},
         EPointKind::waypoint,
         -2,
         {"NEW01", "OLD01"},
         {},
         {"The ID you have chosen has already been used", "Waypoint OLD01 could not be stored again."}},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the logs and boxes of one case cannot leak into the next.
        CScriptedMessageBox boxes;
        CFakePointDoc doc;
        doc.results = c.results;
        const CWaypointRec edited = Point("NEW01");
        const CWaypointRec original = Point("OLD01");
        // The return value is the result of the edited copy, even when the original was put back:
        // {-3, 0} returns -3, not 0.
        EXPECT_EQ(StoreEditedPoint(doc, c.kind, edited, original), c.expected);
        EXPECT_EQ(doc.stored, c.stored);
        EXPECT_EQ(doc.relinked, c.relinked);
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST(PointStoreTest, RestoreAfterCancel)
{
    CScriptedMessageBox boxes;
    CFakePointDoc doc;
    doc.results = {3};
    // Putting a point back after Cancel takes one attempt, relinks to the new index 3 and stays
    // silent.
    EXPECT_EQ(RestorePoint(doc, EPointKind::waypoint, Point("OLD01")), 3);
    EXPECT_EQ(doc.relinked, (std::vector<std::pair<std::string, int>>{{"OLD01", 3}}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
