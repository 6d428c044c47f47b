/*
 * Runs a table of operations against two kinds of sorted point member and checks each result both
 * in memory and on disk. For every pairing a fresh member is filled with three records and saved
 * as START.001, the operation runs, and the member is saved again as AFTER.001. The second file is
 * checked for its record count and size, compared with the first where nothing should have
 * changed, and loaded into another new member. The byte offsets used here are part of the file
 * format, so a change of layout has to be followed in this test.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/AirportRec.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/CompanyAirportDB.h"
#include "DATABASE/POINTS/CompanyWaypointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"

// Whatever changes a member's records, its count is the records it holds,
// and the file it saves counts and holds them; where nothing changed the
// file is the same bytes.
namespace {
constexpr double kDeg = 0.017453292519943295;
using Bytes = std::vector<unsigned char>;
using Ids = std::vector<std::string>;

Ids IdsOf(const CBaseDatabase& db)
{
    CStringArray ids;
    db.GetIDList(ids);
    return ids;
}

// All records get the same position, 45 north and 75 west, so within a member only the identifier
// tells them apart and decides their order.
template <class Rec>
std::unique_ptr<CUserPointRec> Point(const std::string& id, int length)
{
    auto rec = std::make_unique<Rec>(length, nullptr);
    rec->SetIdent(id);
    rec->SetPosition(CDbLatLon(45 * kDeg), CDbLatLon(-75 * kDeg));
    return rec;
}

// Holds factories instead of objects, so that each case starts from a new member and none sees
// what an earlier one did.
struct Member {
    const char* name;
    std::function<std::unique_ptr<CSortedPointDB>()> make;
    std::function<std::unique_ptr<CUserPointRec>(const std::string&)> rec;
};

// What a case does to a member holding BBB, DDD and FFF, saved in start.
using Op = std::function<void(CSortedPointDB&, const Member&, const std::string& start, CTempDir&)>;
}  // namespace

TEST(RecordCount, EveryChangeKeepsTheCountOfTheRecordsHeld)
{
    CScopedTimeZone tz{"UTC"};
    const Member members[] = {
        {
            "company waypoints",
            [] { return std::make_unique<CCompanyWaypointDB>(); },
            [](const std::string& id) { return Point<CWaypointRec>(id, CWaypointRec::kShortLength); },
        },
        {"company airports", [] { return std::make_unique<CCompanyAirportDB>(); },
         [](const std::string& id) { return Point<CAirportRec>(id, CAirportRec::kShortLength); }},
    };
    const Ids start = {"BBB", "DDD", "FFF"};
    // When same is false, expected is taken literally, so an empty list there means that the
    // member must end up empty, as after clear.
    struct Case {
        const char* name;
        Op op;
        Ids expected;  // empty with same: start
        bool same;     // nothing changed
    };
    const Case cases[] = {
        {"insert",
         [](CSortedPointDB& db, const Member& m, auto&, auto&) { db.AddRecord(*m.rec("CCC")); },
         {"BBB", "CCC", "DDD", "FFF"},
         false},
        {"add a taken identifier",
         [](CSortedPointDB& db, const Member& m, auto&, auto&) { EXPECT_LT(db.AddRecord(*m.rec("DDD")), 0); },
         {},
         true},
        {"replace",
         [](CSortedPointDB& db, const Member& m, auto&, auto&) { db.ReplaceRecord(0, *m.rec("EEE")); },
         {"DDD", "EEE", "FFF"},
         false},
        {"replace outside",
         [](CSortedPointDB& db, const Member& m, auto&, auto&) {
             // The member holds indices 0 to 2, so 3 is the first index outside.
             EXPECT_FALSE(db.ReplaceRecord(3, *m.rec("A")));
         },
         {},
         true},
        {"delete",
         [](CSortedPointDB& db, const Member&, auto&, auto&) { db.DeleteRecord(1); },
         {"BBB", "FFF"},
         false},
        {"delete outside",
         [](CSortedPointDB& db, const Member&, auto&, auto&) { EXPECT_FALSE(db.DeleteRecord(3)); },
         {},
         true},
        {"clear", [](CSortedPointDB& db, const Member&, auto&, auto&) { db.RemoveAll(); }, {}, false},
        {"load",
         [](CSortedPointDB& db, const Member&, const std::string& file, auto&) {
             // The loaded records take the place of those held: the count stays 3 and does not
             // become 6.
             EXPECT_EQ(db.LoadFileSerialize(file), 0);
         },
         {},
         true},
        {"load of a short file",
         [](CSortedPointDB& db, const Member&, const std::string& file, CTempDir& dir) {
             Bytes b = ReadAllBytes(file);
             // With records of L bytes the file has 32 + 3L bytes and the cut leaves 31 + 2L, one
             // byte short of two whole records. The load must fail and leave the member empty,
             // keeping neither its old records nor the one that is still complete.
             b.resize(b.size() - static_cast<std::size_t>(db.GetRecordLength()) - 1);
             WriteAllBytes(dir.File("SHORT.001"), b);
             EXPECT_NE(db.LoadFileSerialize(dir.File("SHORT.001")), 0);
         },
         {},
         false},
    };
    for (const Member& m : members) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            CTempDir dir;
            std::unique_ptr<CSortedPointDB> db = m.make();
            db->SetSystemType(2);
            for (const std::string& id : start)
                ASSERT_GE(db->AddRecord(*m.rec(id)), 0);
            db->SetFileName("START");
            ASSERT_EQ(db->SaveFile(dir.Path(), 1), 0);
            const std::string startFile = dir.File("START.001");
            const Bytes before = ReadAllBytes(startFile);

            c.op(*db, m, startFile, dir);
            const bool same = c.same;
            const Ids expected = same ? start : c.expected;
            const auto n = static_cast<int>(expected.size());
            ASSERT_EQ(db->GetRecordCount(), n);
            EXPECT_EQ(IdsOf(*db), expected);
            EXPECT_EQ(db->GetRecordPtr(n), nullptr);

            db->SetFileName("AFTER");
            ASSERT_EQ(db->SaveFile(dir.Path(), 1), 0);
            const Bytes after = ReadAllBytes(dir.File("AFTER.001"));
            // The count is a big-endian 16-bit number at offset 16 of a 32-byte header, and the
            // records follow directly. After the insert n is 4, so the file has 32 + 4 times the
            // record length.
            EXPECT_EQ(GetBE16(&after[16]), n);
            EXPECT_EQ(after.size(), 32u + static_cast<std::size_t>(n * db->GetRecordLength()));
            if (same) {
                // The files were saved under different names, so this also requires that the name
                // leaves no trace in the bytes.
                EXPECT_EQ(after, before);
            }
            std::unique_ptr<CSortedPointDB> back = m.make();
            back->SetSystemType(2);
            ASSERT_EQ(back->LoadFileSerialize(dir.File("AFTER.001")), 0);
            EXPECT_EQ(IdsOf(*back), expected);
        }
    }
}
