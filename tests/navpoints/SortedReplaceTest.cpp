#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/COMMON/AirportDB.h"
#include "DATABASE/NAVDB/JeppAirportDB.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/POINTS/AlignmentDB.h"
#include "DATABASE/POINTS/AlignmentRec.h"
#include "DATABASE/POINTS/CompanyAirportDB.h"
#include "DATABASE/POINTS/CompanyWaypointDB.h"
#include "DATABASE/POINTS/PilotAirportDB.h"
#include "DATABASE/POINTS/PilotAlignmentDB.h"
#include "DATABASE/POINTS/PilotWaypointDB.h"
#include "DATABASE/POINTS/WaypointDB.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "NavDbBuilder.h"
#include "NavDbDescription.h"
#include "support/TempDir.h"

// Replacing a record of any sorted point member puts the new record where
// its identifier sorts, whether the member's add sorts or appends, so that
// the identifier searches still find every record.
namespace {
constexpr double kDeg = 0.017453292519943295;

std::vector<std::string> Ids(const CBaseDatabase& db)
{
    CStringArray ids;
    db.GetIDList(ids);
    return ids;
}

// A record of the member's family at a place.
using MakeRec = std::function<std::unique_ptr<CUserPointRec>(const std::string&, double, double)>;

template <class Rec>
MakeRec Maker(int length)
{
    return [length](const std::string& id, double lat, double lon) {
        auto rec = std::make_unique<Rec>(length, nullptr);
        rec->SetIdent(id);
        rec->SetPosition(CDbLatLon(lat * kDeg), CDbLatLon(lon * kDeg));
        return std::unique_ptr<CUserPointRec>(std::move(rec));
    };
}

// Each record is found by its identifier, at its index.
void ExpectFound(const CSortedPointDB& db)
{
    const std::vector<std::string> ids = Ids(db);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int last = db.GetRecordCount() - 1;
        EXPECT_EQ(db.BinarySearchByIdent(ids[i], 0, last), static_cast<int>(i)) << ids[i];
        const CUserPointRec* rec = db.GetPointPtr(static_cast<int>(i));
        CDbLatLon lat, lon;
        rec->GetDbLat(lat);
        rec->GetDbLon(lon);
        const CVkrDatabaseKey key = db.FindKey(ids[i], lat, lon, CVkrDatabaseKey(0, -1, -1, -1, -1, 3));
        EXPECT_EQ(key.m_nPart[1], static_cast<int>(i)) << ids[i];
    }
}

// Replaces CYOW by a copy of itself, then by identifiers that sort last
// and first, on a member holding [CYOW, CYYZ].
void CheckReplaces(CSortedPointDB& db, const MakeRec& make)
{
    const std::vector<std::string> start = {"CYOW", "CYYZ"};
    ASSERT_EQ(Ids(db), start);
    std::unique_ptr<CBaseDBRec> same;
    ASSERT_TRUE(db.GetRecordCopy(0, same));
    ASSERT_TRUE(db.ReplaceRecord(0, *same));
    EXPECT_EQ(Ids(db), start);
    ExpectFound(db);

    ASSERT_TRUE(db.ReplaceRecord(0, *make("CZZZ", 46, -74)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"CYYZ", "CZZZ"}));
    ExpectFound(db);
    ASSERT_TRUE(db.ReplaceRecord(1, *make("AAAA", 1, 2)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"AAAA", "CYYZ"}));
    ExpectFound(db);
    ASSERT_TRUE(db.ReplaceRecord(0, *make("CYZZ", 3, 4)));
    EXPECT_EQ(Ids(db), (std::vector<std::string>{"CYYZ", "CYZZ"}));
    ExpectFound(db);
}
}  // namespace

TEST(SortedMemberReplace, EveryMemberKeepsIdentifierOrder)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSortedPointDB>()> make;
        MakeRec rec;
    };
    const Case cases[] = {
        {"CAirportDB", [] { return std::make_unique<CAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CJeppAirportDB", [] { return std::make_unique<CJeppAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CPilotAirportDB", [] { return std::make_unique<CPilotAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kLongLength)},
        {"CCompanyAirportDB", [] { return std::make_unique<CCompanyAirportDB>(); },
         Maker<CAirportRec>(CAirportRec::kShortLength)},
        {"CWaypointDB", [] { return std::make_unique<CWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kLongLength)},
        {"CPilotWaypointDB", [] { return std::make_unique<CPilotWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kLongLength)},
        {"CCompanyWaypointDB", [] { return std::make_unique<CCompanyWaypointDB>(); },
         Maker<CWaypointRec>(CWaypointRec::kShortLength)},
        {"CAlignmentDB", [] { return std::make_unique<CAlignmentDB>(); },
         Maker<CAlignmentRec>(CAlignmentRec::kLongLength)},
        {"CPilotAlignmentDB", [] { return std::make_unique<CPilotAlignmentDB>(); },
         Maker<CAlignmentRec>(CAlignmentRec::kLongLength)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSortedPointDB> db = c.make();
        db->SetSystemType(2);
        ASSERT_EQ(db->AddRecord(*c.rec("CYOW", 45.3225, -75.6692)), 0);
        ASSERT_EQ(db->AddRecord(*c.rec("CYYZ", 43.6772, -79.6306)), 1);
        CheckReplaces(*db, c.rec);
    }
}

TEST(SortedMemberReplace, LoadedNavigationAirports)
{
    CTempDir dir;
    CNavDbDescription desc;
    std::string error;
    ASSERT_TRUE(
        ParseNavDbDescription("header group=2\nregion USA\nairport KSEA 47.45 -122.31\n"
                              "enroute ALPHA 47 -122\nvor SEA 47.43 -122.30\nregion CAN\n"
                              "enroute BRAVO 45 -75\n"
                              "airport CYOW 45.3225 -75.6692\n"
                              "airport CYYZ 43.6772 -79.6306\n",
                              desc, error))
        << error;
    ASSERT_TRUE(WriteNavDbFolder(desc, dir.Path(), error)) << error;
    CJeppesenDBSet set;
    int cancel = 0;
    const int status = set.LoadDirectory(dir.Path(), nullptr, nullptr, nullptr, &cancel, false);
    ASSERT_EQ(status, 0) << set.GetLoadStatusText(status);
    CJeppAirportDB* airports = nullptr;
    for (int m = 0; m < set.GetDatabaseCount(); ++m)
        if (auto* db = dynamic_cast<CJeppAirportDB*>(set.GetDatabaseAt(m));
            db && (db->GetDBType() & 0xF0) == 0x20)
            airports = db;
    ASSERT_NE(airports, nullptr);
    CheckReplaces(*airports, Maker<CAirportRec>(CAirportRec::kShortLength));

    // The set's own search finds the replaced airports by identifier.
    CStringArray texts;
    CKeyList keys;
    set.ListMatchingKeys("CYZZ", 0xFFFFFFFFu, texts, keys);
    EXPECT_EQ(keys.GetSize(), 1);
}
