#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/SETS/CompanyDBSet.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "DATABASE/UPDATE/AutoRepair.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "DATABASE/UPDATE/RepairedList.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "UpdateFixture.h"
#include "foundation/DbLatLon.h"
#include "foundation/GenStr.h"
#include "support/TempDir.h"

namespace {

// Routes through points that moved a little (MOVED, DDD: 0.5 nm), far
// (FAR), changed area (AREA) or type (TYPE) or vanished (GONE), along
// airways whose fixes moved, and along one (J9) that changed area with its
// fixes.
constexpr const char* kOld = R"(
region USA
vor MOVED 40.0 -73.0 freq=113.3
vor DDD 41.0 -72.0 freq=114.0
enroute FFF 41.5 -71.0
enroute GGG 42.5 -70.5
vor FAR 41.0 -73.0 freq=113.0
vor GONE 42.0 -73.0 freq=112.0
vor AREA 43.0 -73.0 freq=114.5
vor TYPE 44.0 -73.0 freq=115.0
vor KEEP 45.0 -73.0 freq=116.0
airport KAAA 39.0 -74.0
airport KBBB 46.0 -70.0
airway CC class=high fixes=MOVED,DDD,FFF
airway J2 class=high fixes=DDD,GGG
vor AR2 43.5 -73.0 freq=114.6
airway J9 class=high fixes=AREA,AR2
)";

constexpr const char* kNew = R"(
region USA
vor MOVED 40.0083333 -73.0 freq=113.3
vor DDD 41.0083333 -72.0 freq=114.0
enroute FFF 41.5 -71.0
enroute GGG 42.5 -70.5
vor FAR 41.5 -73.0 freq=113.0
ndb TYPE 44.0 -73.0 freq=315
vor KEEP 45.0 -73.0 freq=116.0
airport KAAA 39.0 -74.0
airport KBBB 46.0 -70.0
airway CC class=high fixes=MOVED,DDD,FFF
airway J2 class=high fixes=DDD,GGG
region CAN
vor AREA 43.0 -73.0 freq=114.5
vor AR2 43.5 -73.0 freq=114.6
airway J9 class=high fixes=AREA,AR2
)";

class RepairWalk : public UpdateTest {
protected:
    CSizedNavSet m_old;

    void SetUp() override
    {
        LoadNav(m_old, kOld, "navold");
        LoadNav(m_nav, kNew, "navnew");
    }

    // A pilot set (company with m_company) of these routes (route import
    // lines) made against the old cycle and saved; Reopen opens it against
    // the new one.
    void MakeSet(const std::string& lines, int routes)
    {
        m_state.m_pNav = &m_old;
        std::unique_ptr<CUserDBSet> made;
        if (m_company) {
            auto company = std::make_unique<CCompanyDBSet>();
            company->SetNavSet(&m_old);
            company->SetSystemType(3);
            ASSERT_EQ(company->eCreateNew(m_dir.File("unused")), 0);
            made = std::move(company);
        } else {
            auto pilot = std::make_unique<CPilotDBSet>();
            pilot->SetNavSet(&m_old);
            pilot->SetSystemType(3);
            pilot->SetSetKind(3);
            ASSERT_EQ(pilot->CreateEmptySet(m_dir.File("unused"), 3), 0);
            made = std::move(pilot);
        }
        std::istringstream in(std::string(80, '-') + "\n" + lines);
        ASSERT_EQ(ImportRoutes(in, *made).added, routes);
        m_folder = m_dir.File(m_company ? "company" : "pilot");
        ASSERT_TRUE(made->SaveSetToFolder(m_folder).Saved());
        m_state.m_pNav = &m_nav;
    }

    std::unique_ptr<CUserDBSet> Reopen()
    {
        std::unique_ptr<CUserDBSet> set;
        if (m_company)
            set = std::make_unique<CCompanyDBSet>();
        else
            set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(m_folder), 0);
        return set;
    }

    // Every element of every route: identifier, type, navigation type,
    // status, moved distance and position.
    std::vector<std::string> RouteState(const CUserDBSet& set) const
    {
        const std::uint16_t type = m_company ? 496 : 244;
        std::vector<std::string> out;
        CBaseDatabase* db = nullptr;
        if (!set.FindDatabase(type, db) || !db)
            return out;
        for (int r = 0; r < db->GetRecordCount(); ++r) {
            std::unique_ptr<CBaseDBRec> copy;
            EXPECT_TRUE(set.GetRecordCopy(type, r, copy));
            const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
            if (!route)
                continue;
            for (const auto& e : route->Elements())
                out.push_back(FormatString("%d %s t%d n%d s%d d%.3f %.7f %.7f", r, e->GetID().c_str(),
                                           e->GetElementType(), e->GetNavType(), e->GetUpdateStatus(),
                                           e->GetMovedDistance(), e->GetLat().GetRadians(),
                                           e->GetLon().GetRadians()));
        }
        return out;
    }

    static std::vector<std::string> Texts(const CJepUpdateList& list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts.push_back(list.GetText(i));
        return texts;
    }

    // The walk's check: as the repairs one by one leave the routes.
    void WalkEqualsRepairsOneByOne();

    bool m_company = false;
    std::string m_folder;
};

// The report's walk as the repairs one by one give it: each item of status
// 1, 6 or 7 listed, then repaired on a fresh copy of its record checked
// whole and stored, first over the list as the set filled it; after its
// end a new (sorted) list walked once more. A first walk over the list
// sorted by ID (as the report took it before) leaves the same routes,
// counts and files; only the order of the texts listed differs.
void RepairWalk::WalkEqualsRepairsOneByOne()
{
    // Several repairs a route, a point named three times, airways entered
    // at and leaving by moved fixes, a route with nothing to do.
    MakeSet(
        "N R1 P Q KAAA MOVED CC FFF KEEP MOVED AREA TYPE MOVED KBBB\n"
        "N R2 P Q KAAA AREA TYPE FAR GONE MOVED KBBB\n"
        "N R3 P Q KAAA KEEP KBBB\n"
        "N R4 P Q KAAA MOVED CC DDD J2 GGG DDD MOVED KBBB\n"
        "N R5 P Q KAAA DDD TYPE AREA DDD MOVED KBBB\n",
        5);
    auto set = Reopen();
    // A company set opened is as its checks left it: each route's first
    // repair in the first walk checks only what it changed.
    EXPECT_EQ(set->AreChecksCurrent(), m_company);
    const std::vector<std::string> before = RouteState(*set);
    CJepUpdateReport report(*set);
    std::vector<std::string> listed;
    int changes = 0;
    report.SetChangedHandler([&changes] { ++changes; });
    const int left = report.Open(listed);
    const std::vector<std::string> after = RouteState(*set);
    // The walk did repair routes, several elements of one among them.
    EXPECT_NE(after, before);
    EXPECT_GE(changes, 8);
    const std::string saved = m_dir.File("walked/saved");
    std::filesystem::create_directories(m_dir.File("walked"));
    ASSERT_TRUE(set->SaveSetToFolder(saved).Saved());

    for (const bool sortedFirst : {false, true}) {
        SCOPED_TRACE(sortedFirst ? "first walk over the sorted list" : "first walk over the list as filled");
        auto expectedSet = Reopen();
        CJepUpdateReport reference(*expectedSet);
        if (sortedFirst)
            reference.Refresh();
        else
            reference.Fill();
        ASSERT_GT(reference.GetCount(), 0);
        std::vector<std::string> expectedListed;
        int expectedRepairs = 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                reference.Refresh();
            for (int i = 0; i < reference.GetCount(); ++i) {
                const CJepUpdateListRec item = *reference.GetList().GetAt(i);
                if (item.status != 1 && item.status != 6 && item.status != 7)
                    continue;
                expectedListed.push_back(item.text);
                if (RepairUpdateItem(*expectedSet, item)) {
                    ++expectedRepairs;
                    expectedSet->TouchModificationTime();
                }
            }
        }
        reference.Refresh();

        EXPECT_EQ(left, reference.GetCount());
        if (sortedFirst)
            EXPECT_NE(listed, expectedListed);
        else
            EXPECT_EQ(listed, expectedListed);
        EXPECT_EQ(changes, expectedRepairs);
        EXPECT_EQ(Texts(report.GetList()), Texts(reference.GetList()));
        EXPECT_EQ(after, RouteState(*expectedSet));

        // Saved (under one name: the header holds it), both sets are the
        // same files.
        const std::string folder = m_dir.File(sortedFirst ? "sorted" : "filled");
        const std::string savedExpected = folder + "/saved";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(expectedSet->SaveSetToFolder(savedExpected).Saved());
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(savedExpected)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(ReadAllBytes(saved + "/" + name), ReadAllBytes(entry.path().string())) << name;
            ++files;
        }
        EXPECT_GT(files, 0);
    }
}

TEST_F(RepairWalk, RoutesEndAsTheRepairsOneByOneLeaveThem)
{
    WalkEqualsRepairsOneByOne();
}

TEST_F(RepairWalk, CompanyRoutesEndAsTheRepairsOneByOneLeaveThem)
{
    m_company = true;
    WalkEqualsRepairsOneByOne();
}

// Route names with characters of 0x80-0x9F sort by their code page 1252
// bytes: Z (5A) before Š (8A) before Ä (C4); in UTF-8 Ä (C3 84) would come
// before Š (C5 A0). Each route names MOVED (repaired) and FAR (left).
// The report's rows after the walks, worked by hand: the whole-line pass
// gives Z-FAR, Š-FAR, Ä-FAR; the status and ID passes keep them. The first
// walk meets the MOVED lines as the set filled the list, route by route:
// Z, Š, Ä; the repaired list's sort keeps equal IDs as they came (a walk
// over the sorted list would have met them Ä, Š, Z).
TEST_F(RepairWalk, NamesWithCodePageCharactersSortByThePageBytes)
{
    MakeSet(
        "N ZC1 P Q KAAA MOVED FAR KBBB\n"
        "N \xC5\xA0"
        "A1 P Q KAAA MOVED FAR KBBB\n"
        "N \xC3\x84"
        "B1 P Q KAAA MOVED FAR KBBB\n",
        3);
    auto set = Reopen();
    CJepUpdateReport report(*set);
    std::vector<std::string> listed;
    ASSERT_EQ(report.Open(listed), 3);
    const auto column0 = [](const std::vector<ReportRow>& rows) {
        std::vector<std::string> out;
        for (const ReportRow& row : rows)
            out.push_back(row.at(0) + " " + row.at(2));
        return out;
    };
    EXPECT_EQ(column0(report.GetRows()), (std::vector<std::string>{"KAAA-KBBB (ZC1) FAR",
                                                                   "KAAA-KBBB (\xC5\xA0"
                                                                   "A1) FAR",
                                                                   "KAAA-KBBB (\xC3\x84"
                                                                   "B1) FAR"}));
    CRepairedList list(&listed);
    list.Open();
    EXPECT_EQ(column0(list.GetRows()), (std::vector<std::string>{"KAAA-KBBB (ZC1) MOVED",
                                                                 "KAAA-KBBB (\xC5\xA0"
                                                                 "A1) MOVED",
                                                                 "KAAA-KBBB (\xC3\x84"
                                                                 "B1) MOVED"}));
}

// The opening ends with a refresh: a new list from the set, sorted once by
// column 2 (passes by the whole line, the status, the ID, each by the
// move-to-end steps). Where lines are equal (routes naming FAR twice) the
// steps decide which element stands behind a row. Worked by hand, routes
// R1 to R3 as r, s, t, FAR and GONE as F and G, elements by index; as the
// set fills the list:   rF1 rF3 rG4 sG1 sF2 sF4 sG5 tF1 tG3 tF4
// whole line (r < s < t, F < G): sG1, tG3, tF4, tF1 and tG3 go last:
//                       rF1 rF3 rG4 sF2 sF4 sG5 sG1 tF4 tF1 tG3
// status ("has been..." < "is no..."): rG4, sG1, sG5 go last:
//                       rF1 rF3 sF2 sF4 tF4 tF1 tG3 rG4 sG1 sG5
// ID: nothing moves. R3's FAR rows stand over elements 4, then 1.
TEST_F(RepairWalk, OpeningEndsWithAFreshListSortedOnce)
{
    MakeSet(
        "N R1 P Q KAAA FAR MOVED FAR GONE KBBB\n"
        "N R2 P Q KAAA GONE FAR MOVED FAR GONE KBBB\n"
        "N R3 P Q KAAA FAR KEEP GONE FAR KBBB\n",
        3);
    auto set = Reopen();
    CJepUpdateReport report(*set);
    std::vector<std::string> listed;
    ASSERT_EQ(report.Open(listed), 10);
    const auto items = [](const CJepUpdateList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            const ReportRow row = SplitReportColumns(list.GetText(i));
            out.push_back(row.at(0) + " " + row.at(2) +
                          FormatString(" %d:%d", list.GetAt(i)->recIndex, list.GetAt(i)->subIndex));
        }
        return out;
    };
    EXPECT_EQ(items(report.GetList()),
              (std::vector<std::string>{"KAAA-KBBB (R1) FAR 0:1", "KAAA-KBBB (R1) FAR 0:3",
                                        "KAAA-KBBB (R2) FAR 1:2", "KAAA-KBBB (R2) FAR 1:4",
                                        "KAAA-KBBB (R3) FAR 2:4", "KAAA-KBBB (R3) FAR 2:1",
                                        "KAAA-KBBB (R3) GONE 2:3", "KAAA-KBBB (R1) GONE 0:4",
                                        "KAAA-KBBB (R2) GONE 1:1", "KAAA-KBBB (R2) GONE 1:5"}));
    // And so does a refresh of the set now.
    CJepUpdateReport again(*set);
    again.Refresh();
    EXPECT_EQ(items(again.GetList()), items(report.GetList()));
}

// An airway entered at a point that changed area cannot be verified until
// that point is repaired; the route's check then finds the airway in
// another area, and the second walk repairs it. The rows the opening shows
// are what is left: the airway is not among them. Without another route
// nothing is left after the second walk, yet the list the first walk left
// was not empty: the report shows, with no rows.
TEST_F(RepairWalk, AnItemTheSecondWalkRepairsIsNotListed)
{
    for (const bool far : {true, false}) {
        SCOPED_TRACE(far ? "and a route naming FAR" : "alone");
        MakeSet(std::string("N R1 P Q KAAA AREA J9 AR2 KBBB\n") + (far ? "N R2 P Q KAAA FAR KBBB\n" : ""),
                far ? 2 : 1);
        auto set = Reopen();
        const auto ids = [](const CJepUpdateList& list) {
            std::vector<std::string> out;
            for (int i = 0; i < list.GetCount(); ++i)
                out.push_back(SplitReportColumns(list.GetText(i)).at(2) +
                              FormatString(" %d", list.GetAt(i)->status));
            return out;
        };
        CJepUpdateList before;
        set->GetJepUpdateList(before);
        std::vector<std::string> expected = {"AREA 6", "J9 8"};
        if (far)
            expected.push_back("FAR 2");
        ASSERT_EQ(ids(before), expected);

        CJepUpdateReport report(*set);
        std::vector<std::string> listed;
        int changes = 0;
        report.SetChangedHandler([&changes] { ++changes; });
        ASSERT_EQ(report.Open(listed), far ? 1 : 0);
        EXPECT_EQ(ids(report.GetList()),
                  far ? std::vector<std::string>{"FAR 2"} : std::vector<std::string>{});
        EXPECT_EQ(report.GetCountText(), far ? "1 Items found" : "0 Items found");
        // The first walk repaired AREA, the second J9, now of status 6.
        std::vector<std::string> walked;
        for (const std::string& text : listed)
            walked.push_back(SplitReportColumns(text).at(2) + " " + SplitReportColumns(text).at(3));
        EXPECT_EQ(walked,
                  (std::vector<std::string>{"AREA found in another area db", "J9 found in another area db"}));
        EXPECT_EQ(changes, 2);
        std::unique_ptr<CBaseDBRec> copy;
        ASSERT_TRUE(set->GetRecordCopy(244, 0, copy));
        const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get());
        ASSERT_NE(route, nullptr);
        ASSERT_EQ(route->GetElementAt(2)->GetID(), "J9");
        EXPECT_EQ(route->GetElementAt(2)->GetUpdateStatus(), 0);
    }
}

}  // namespace
