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
// (FAR), changed area (AREA) or type (TYPE) or vanished (GONE), and along
// airways whose fixes moved.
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
)";

class RepairWalk : public UpdateTest {
protected:
    CSizedNavSet m_old;

    void SetUp() override
    {
        LoadNav(m_old, kOld, "navold");
        LoadNav(m_nav, kNew, "navnew");
    }

    // A pilot set of these routes (route import lines) made against the
    // old cycle and saved; Reopen opens it against the new one.
    void MakeSet(const std::string& lines, int routes)
    {
        m_state.m_pNav = &m_old;
        auto made = std::make_unique<CPilotDBSet>();
        made->SetNavSet(&m_old);
        made->SetSystemType(3);
        made->SetSetKind(3);
        ASSERT_EQ(made->CreateEmptySet(m_dir.File("unused"), 3), 0);
        std::istringstream in(std::string(80, '-') + "\n" + lines);
        ASSERT_EQ(ImportRoutes(in, *made).added, routes);
        m_folder = m_dir.File("pilot");
        ASSERT_TRUE(made->SaveSetToFolder(m_folder).Saved());
        m_state.m_pNav = &m_nav;
    }

    std::unique_ptr<CPilotDBSet> Reopen()
    {
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(&m_nav);
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(m_folder), 0);
        return set;
    }

    // Every element of every route: identifier, type, navigation type,
    // status, moved distance and position.
    static std::vector<std::string> RouteState(const CUserDBSet& set)
    {
        std::vector<std::string> out;
        CBaseDatabase* db = nullptr;
        if (!set.FindDatabase(244, db) || !db)
            return out;
        for (int r = 0; r < db->GetRecordCount(); ++r) {
            std::unique_ptr<CBaseDBRec> copy;
            EXPECT_TRUE(set.GetRecordCopy(244, r, copy));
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

    std::string m_folder;
};

// The report's walk as the repairs one by one give it: each item of status
// 1, 6 or 7 listed, then repaired on a fresh copy of its record checked
// whole and stored, first over the list as the set filled it; after its
// end a new (sorted) list walked once more. A first walk over the list
// sorted by ID (as the report took it before) leaves the same routes,
// counts and files; only the order of the texts listed differs.
TEST_F(RepairWalk, RoutesEndAsTheRepairsOneByOneLeaveThem)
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

// Opening sorts the refreshed list by column 2 once more, on the ranks its
// first sort took: the items stand as the passes by their keys (the whole
// line, the status, the ID, each by the steps) leave them, equal lines too
// (a route naming FAR twice gives two; the second sort moves such items).
TEST_F(RepairWalk, OpeningSortsTheRefreshedListAgainAsItsKeysDo)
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
    // The second walk changed nothing: a refresh gives the list the
    // opening's refresh sorted.
    CJepUpdateReport again(*set);
    again.Refresh();
    ASSERT_EQ(Texts(again.GetList()), Texts(report.GetList()));

    const auto items = [](const CJepUpdateList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetText(i) +
                          FormatString("|%d|%d", list.GetAt(i)->recIndex, list.GetAt(i)->subIndex));
        return out;
    };
    // The keys of a line (ASCII here): 0 the line, 3 the status, 2 the ID.
    const auto key = [](const std::string& item, int k) {
        const std::string line = item.substr(0, item.find('|'));
        return k == 0 ? line : SplitReportColumns(line).at(k == 3 ? 3 : 2);
    };
    std::vector<std::string> expected = items(again.GetList());
    for (const int k : {0, 3, 2}) {
        // The steps: while entry n is above entry n + 1, it goes to the end
        // and n steps back.
        std::size_t n = 0;
        while (n + 1 < expected.size()) {
            while (key(expected[n], k) > key(expected[n + 1], k)) {
                std::string moved = expected[n];
                expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(n));
                expected.push_back(moved);
                if (n > 0)
                    --n;
            }
            ++n;
        }
    }
    EXPECT_EQ(items(report.GetList()), expected);
    EXPECT_NE(items(again.GetList()), expected);
}

}  // namespace
