#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/RouteElList.h"
#include "DATABASE/COMMON/RouteElListRec.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/COMMON/UserPointRec.h"
#include "DATABASE/FRAMEWORK/KeyList.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "DATABASE/ROUTES/RouteRefDBRec.h"
#include "DATABASE/UPDATE/JepUpdateReport.h"
#include "DATABASE/UPDATE/TextImport.h"
#include "PilotProcBuilder.h"
#include "RouteDbBuilder.h"
#include "RouteFileSet.h"
#include "UpdateFixture.h"
#include "foundation/DbLatLon.h"

// A pilot set made against one navigation database and opened against the
// next cycle, in which the points it refers to are gone. A reference to a
// point whose whole kind left the cycle is reported and repaired exactly as
// one to a point that left a kind that remains.

namespace {

constexpr double kDeg = 0.017453292519943295;

// The old cycle in named blocks. Each kind has the records the pilot set
// refers to and others nothing refers to.
struct Block {
    const char* name;
    const char* text;
};
const Block kBlocks[] = {
    {"KSEA", "airport KSEA 47.4490 -122.3093 elev=433 var=15.5\n"},
    {"KPDX", "airport KPDX 45.5887 -122.5975 elev=31 var=15.0\n"},
    {"KZZZ", "airport KZZZ 40.0 -100.0 elev=100 var=5.0\n"},
    {"16L", "runway KSEA 16L 47.4638 -122.3081 elev=430 heading=163 length=11901\n"},
    {"10R", "runway KPDX 10R 45.5949 -122.6135 elev=26 heading=100 length=11000\n"},
    {"09", "runway KZZZ 09 40.0 -100.01 elev=100 heading=090 length=8000\n"},
    {"XV", "vor XV 46.5 -122.5 freq=117.10\n"},
    {"ZV", "vor ZV 40.5 -100.0 freq=117.00\n"},
    {"BF", "ndb BF 47.5500 -122.3100 freq=362\n"},
    {"ZN", "ndb ZN 40.6 -100.0 freq=300\n"},
    {"XE", "enroute XE 46.2 -122.7\n"},
    {"OLM", "enroute OLM 46.9700 -122.9000\n"},
    {"YE", "enroute YE 46.0 -122.6\n"},
    {"ZE", "enroute ZE 40.7 -100.0\n"},
    {"ZF", "enroute ZF 40.8 -100.0\n"},
    {"XT", "terminal XT 47.3 -122.3\n"},
    {"ZT", "terminal ZT 40.9 -100.0\n"},
    {"ISEA", "ils ISEA 47.4300 -122.3100 freq=110.30 course=163 gs=3 decl=15\n"},
    {"IZZZ", "ils IZZZ 40.0 -100.02 freq=110.50 course=90 gs=3 decl=5\n"},
    {"V23", "airway V23 class=low fixes=OLM,YE\n"},
    {"V99", "airway V99 class=low fixes=ZE,ZF\n"},
    {"SUMMA",
     "sid KSEA\nproc SUMMA\nseg 0x10 rwy=16L\nleg VA crs=163 alt2=2000\n"
     "seg 0x60 name=OLM\nleg TF fix=ENR:OLM\n"},
    {"ZDEP",
     "sid KZZZ\nproc ZDEP\nseg 0x10 rwy=09\nleg VA crs=090 alt2=2000\n"
     "seg 0x60 name=ZE\nleg TF fix=ENR:ZE\n"},
    {"HHOOD", "star KPDX\nproc HHOOD\nseg 0x60 name=OLM\nleg IF fix=ENR:OLM\nseg 0x20\nleg TF fix=ENR:YE\n"},
    {"ZARR", "star KZZZ\nproc ZARR\nseg 0x60 name=ZF\nleg IF fix=ENR:ZF\nseg 0x20\nleg TF fix=ENR:ZE\n"},
    {"R10R",
     "approach KPDX\nappr type=0x66\nseg 0x70 rwy=10R\nleg IF fix=ENR:YE role=FACF\n"
     "leg TF fix=RWY:KPDX/10R role=EOA\n"},
    {"R09",
     "approach KZZZ\nappr type=0x66\nseg 0x70 rwy=09\nleg IF fix=ENR:ZE role=FACF\n"
     "leg TF fix=RWY:KZZZ/09 role=EOA\n"},
};

std::string Description(const std::vector<std::string>& without)
{
    std::string text = "region USA\n";
    for (const Block& b : kBlocks)
        if (std::find(without.begin(), without.end(), b.name) == without.end())
            text += b.text;
    return text;
}

using ItemList = std::vector<std::pair<std::string, int>>;

ItemList Items(const CJepUpdateList& list)
{
    ItemList items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.emplace_back(SplitReportColumns(list.GetText(i)).at(2), list.GetAt(i)->status);
    std::sort(items.begin(), items.end());
    return items;
}

// One kind: what the pilot set refers to, the records that vanish (the
// referenced ones) and the rest of the kind.
struct KindCase {
    const char* kind;
    const char* route;       // a pilot route's elements
    const char* reference;   // a pilot waypoint's reference point, or empty
    const char* procedures;  // pilot procedures, or empty
    std::vector<std::string> vanished;
    std::vector<std::string> rest;
    ItemList expected;  // what either cycle reports
};

class VanishedKind : public UpdateTest {
protected:
    ~VanishedKind() override { m_state.m_pNav = &m_nav; }

    std::unique_ptr<CSizedNavSet> m_next;
    struct Outcome {
        ItemList found;  // the items of the check
        ItemList left;   // after the report's repair
        std::size_t repaired = 0;
        int repairedByHand = 0;
        ItemList afterRepair;
    };
    // The pilot set of the case made against the old cycle and saved; its folder.
    std::string MakePilotSet(const KindCase& c, const std::string& name)
    {
        CSizedNavSet old;
        LoadNav(old, Description({}), "old-" + name);
        if (HasFatalFailure())
            return {};
        m_state.m_pNav = &old;
        auto made = std::make_unique<CPilotDBSet>();
        made->SetNavSet(&old);
        made->SetSystemType(3);
        made->SetSetKind(3);
        EXPECT_EQ(made->CreateEmptySet(m_dir.File(std::string("unused-") + name), 3), 0);
        {
            CRouteFileSet files(&old, true, 3);
            std::string error;
            auto route = BuildRoute("R1", c.route, files, error);
            EXPECT_NE(route, nullptr) << c.kind << ": " << error;
            if (route) {
                EXPECT_EQ(made->AddRecord(244, *route), 0) << c.kind;
            }
        }
        std::unique_ptr<CBaseDBRec> copy;
        EXPECT_TRUE(made->GetRecordCopy(244, 0, copy));
        if (const auto* route = dynamic_cast<const CCompRouteDBRec*>(copy.get())) {
            for (int i = 0; i < route->GetElementCount(); ++i)
                EXPECT_NE(route->GetElementAt(i)->GetElementType(), 5) << c.kind << " element " << i;
        }
        if (*c.reference) {
            CStringArray texts;
            CKeyList keys;
            old.ListMatchingKeys(c.reference, 0x81F, texts, keys);
            EXPECT_GT(keys.GetSize(), 0) << c.reference;
            CRefPoint point;
            if (keys.GetSize() > 0) {
                EXPECT_TRUE(RefPointFromKey(old, *keys.GetAt(0), point));
            }
            std::unique_ptr<CBaseDBRec> rec = made->NewWaypointRecord();
            auto* wpt = dynamic_cast<CWaypointRec*>(rec.get());
            wpt->SetIdent("WREF");
            wpt->SetPosition(CDbLatLon(44.0 * kDeg), CDbLatLon(-120.0 * kDeg));
            wpt->SetReference(point);
            EXPECT_GE(made->AddRecord(241, *wpt), 0);
        }
        if (*c.procedures) {
            const auto resolve = [&made](const std::string& id, CVkrDatabaseKey& key) {
                CStringArray texts;
                CKeyList keys;
                made->ListMatchingKeys(id, 0x81F, texts, keys);
                if (keys.GetSize() == 0)
                    return false;
                key = *keys[0];
                return true;
            };
            std::string error;
            EXPECT_TRUE(BuildPilotProcedures(c.procedures, *made, resolve, error)) << c.kind << ": " << error;
        }
        const std::string folder = m_dir.File("pilot-" + name);
        EXPECT_TRUE(made->SaveSetToFolder(folder).Saved());
        m_state.m_pNav = &m_nav;
        return folder;
    }

    // The saved set opened against the new cycle (the old one without the
    // named blocks, loaded with the type mask), which becomes the loaded one
    // until the next call.
    std::unique_ptr<CPilotDBSet> Reopen(const std::string& folder, const std::vector<std::string>& without,
                                        const std::string& name, std::uint32_t typeMask = 0)
    {
        m_next = std::make_unique<CSizedNavSet>();
        m_next->SetTypeMask(typeMask);
        LoadNav(*m_next, Description(without), "new-" + name);
        if (HasFatalFailure())
            return nullptr;
        auto set = std::make_unique<CPilotDBSet>();
        set->SetNavSet(m_next.get());
        set->SetSystemType(3);
        EXPECT_EQ(set->eLoadFromPath(folder), 0);
        return set;
    }

    Outcome ReportAgainst(const KindCase& c, const std::vector<std::string>& without, const std::string& name)
    {
        const std::string folder = MakePilotSet(c, name);
        std::unique_ptr<CPilotDBSet> reopened = folder.empty() ? nullptr : Reopen(folder, without, name);
        if (!reopened)
            return Outcome{};
        CPilotDBSet& set = *reopened;
        Outcome outcome;
        CJepUpdateList list;
        set.GetJepUpdateList(list);
        outcome.found = Items(list);
        // The report repairs what it can and keeps the rest.
        CJepUpdateReport report(set);
        std::vector<std::string> repaired;
        report.Open(repaired);
        outcome.left = Items(report.GetList());
        outcome.repaired = repaired.size();
        // Repair asked for every item left.
        std::vector<int> rows;
        for (int i = 0; i < report.GetCount(); ++i)
            rows.push_back(i);
        outcome.repairedByHand = report.RepairItems(rows);
        outcome.afterRepair = Items(report.GetList());
        return outcome;
    }
};

TEST_F(VanishedKind, ReportedAsWhenTheKindRemains)
{
    const KindCase cases[] = {
        {"vor",
         "KSEA XV KPDX",
         "XV",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF XV\n    leg TF OLM\n",
         {"XV"},
         {"ZV"},
         {{"XV", 3}, {"XV", 3}, {"WREF", 5}}},
        {"ndb",
         "KSEA BF KPDX",
         "BF",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF BF\n    leg TF OLM\n",
         {"BF"},
         {"ZN"},
         {{"BF", 3}, {"BF", 3}, {"WREF", 5}}},
        {"enroute",
         "KSEA XE KPDX",
         "XE",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF XE\n    leg TF XV\n",
         {"XE"},
         {"OLM", "YE", "ZE", "ZF", "V23", "V99", "SUMMA", "ZDEP", "HHOOD", "ZARR", "R10R", "R09"},
         {{"XE", 3}, {"XE", 3}, {"WREF", 5}}},
        {"terminal",
         "KSEA XT KPDX",
         "XT",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF XT\n    leg TF XV\n",
         {"XT"},
         {"ZT"},
         {{"XT", 3}, {"XT", 3}, {"WREF", 5}}},
        {"ils",
         "KSEA ISEA KPDX",
         "ISEA",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF ISEA\n    leg TF XV\n",
         {"ISEA"},
         {"IZZZ"},
         {{"ISEA", 3}, {"ISEA", 3}, {"WREF", 5}}},
        {"airport",
         "KSEA XV",
         "KSEA",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF XV\n    leg TF OLM\n"
         "runway KSEA 34 47.43 -122.30\n",
         {"KSEA", "16L", "SUMMA"},
         {"KPDX", "KZZZ", "10R", "09", "HHOOD", "ZARR", "R10R", "R09", "ZDEP"},
         {{"KSEA", 3}, {"KSEA", 3}, {"KSEA", 3}, {"WREF", 5}}},
        // Runways of the navigation data are not checked (a SID's runway, a leg
        // ending at a runway): nothing to report either way.
        {"runway",
         "KSEA SID:SUMMA/16L OLM STAR:HHOOD KPDX",
         "",
         "sid KSEA PDEP\n  rwy 16L\n    leg IF XV\n    leg TF OLM\n",
         {"16L"},
         {"10R", "09", "R10R", "R09"},
         {}},
        {"sid", "KSEA SID:SUMMA/16L OLM KPDX", "", "", {"SUMMA"}, {"ZDEP"}, {{"SUMMA", 3}}},
        {"star", "KSEA OLM STAR:HHOOD KPDX", "", "", {"HHOOD"}, {"ZARR"}, {{"HHOOD", 3}}},
        {"approach", "KSEA YE APPR:ILS_10R KPDX", "", "", {"R10R"}, {"R09"}, {{"ILS 10R", 3}}},
        {"airway", "KSEA OLM V23.YE KPDX", "", "", {"V23"}, {"V99"}, {{"V23", 3}}},
    };
    for (const KindCase& c : cases) {
        std::vector<std::string> all = c.vanished;
        all.insert(all.end(), c.rest.begin(), c.rest.end());
        const Outcome remains = ReportAgainst(c, c.vanished, std::string(c.kind) + "-remains");
        const Outcome gone = ReportAgainst(c, all, std::string(c.kind) + "-gone");
        ItemList expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(remains.found, expected) << c.kind;
        EXPECT_EQ(gone.found, expected) << c.kind;
        // Nothing of these is repaired automatically: all stay in the report.
        EXPECT_EQ(gone.left, remains.left) << c.kind;
        EXPECT_EQ(gone.left, expected) << c.kind;
        EXPECT_EQ(gone.repaired, remains.repaired) << c.kind;
        EXPECT_EQ(gone.repairedByHand, remains.repairedByHand) << c.kind;
        EXPECT_EQ(gone.afterRepair, remains.afterRepair) << c.kind;
    }
}

}  // namespace

namespace {

TEST_F(VanishedKind, KindLeftOutByTheTypeMaskIsNotReported)
{
    // The same cycle loaded with the ILS files left out (bit 2), or all
    // procedure and runway files: its ILS points are not loaded, not gone.
    // A cycle without ILS files at all reports them.
    const struct {
        std::uint32_t typeMask;
        std::vector<std::string> without;
        ItemList expected;
    } cases[] = {
        {0, {}, {}}, {4, {}, {}}, {7, {}, {}}, {0, {"ISEA", "IZZZ"}, {{"ISEA", 3}}}, {4, {"ISEA"}, {}},
    };
    const KindCase c{"ils", "KSEA ISEA KPDX", "", "", {}, {}, {}};
    const std::string folder = MakePilotSet(c, "mask");
    ASSERT_FALSE(folder.empty());
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE("type mask " + std::to_string(k.typeMask) + ", case " + std::to_string(n));
        std::unique_ptr<CPilotDBSet> set =
            Reopen(folder, k.without, "mask-" + std::to_string(++n), k.typeMask);
        ASSERT_NE(set, nullptr);
        CJepUpdateList list;
        set->GetJepUpdateList(list);
        EXPECT_EQ(Items(list), k.expected);
    }
}

TEST_F(VanishedKind, KindsLeftOutByTheTypeMaskAreKeptUnchecked)
{
    // ILS points as a pilot waypoint's reference and a pilot SID leg's fix,
    // and route SIDs, STARs and approaches, against the same cycle loaded
    // with their kind left out: no item, and the report's repairs change
    // nothing, so that the saved set, opened against a cycle without the
    // points, still names them all. A kind the mask keeps is reported when
    // the cycle lacks it.
    const KindCase ils{"ils",
                       "KSEA ISEA KPDX",
                       "ISEA",
                       "sid KSEA PDEP\n  rwy 16L\n    leg IF ISEA\n    leg TF XV\n",
                       {"ISEA", "IZZZ"},
                       {},
                       {{"ISEA", 3}, {"ISEA", 3}, {"WREF", 5}}};
    const KindCase sid{"sid", "KSEA SID:SUMMA/16L OLM KPDX", "", "", {"SUMMA", "ZDEP"}, {}, {{"SUMMA", 3}}};
    const KindCase star{"star", "KSEA OLM STAR:HHOOD KPDX", "", "", {"HHOOD", "ZARR"}, {}, {{"HHOOD", 3}}};
    const KindCase approach{"approach",      "KSEA YE APPR:ILS_10R KPDX", "", "", {"R10R", "R09"}, {},
                            {{"ILS 10R", 3}}};
    const struct {
        const KindCase& c;
        std::uint32_t typeMask;
        bool withoutKind;  // the cycle without the kind's records too
        bool reported;     // the kind's items (else none)
    } cases[] = {
        {ils, 4, false, false},      {ils, 4, true, false},     {ils, 3, true, true},
        {sid, 1, false, false},      {sid, 3, false, false},    {sid, 1, true, false},
        {sid, 2, true, true},        {star, 2, false, false},   {star, 1, true, true},
        {approach, 4, false, false}, {approach, 3, true, true},
    };
    int n = 0;
    for (const auto& k : cases) {
        const std::string name = std::string(k.c.kind) + "-mask-" + std::to_string(++n);
        SCOPED_TRACE(name);
        const std::string folder = MakePilotSet(k.c, name);
        ASSERT_FALSE(folder.empty());
        std::unique_ptr<CPilotDBSet> set =
            Reopen(folder, k.withoutKind ? k.c.vanished : std::vector<std::string>{}, name, k.typeMask);
        ASSERT_NE(set, nullptr);
        ItemList expected = k.reported ? k.c.expected : ItemList{};
        std::sort(expected.begin(), expected.end());
        CJepUpdateList list;
        set->GetJepUpdateList(list);
        EXPECT_EQ(Items(list), expected);
        if (k.reported)
            continue;
        CJepUpdateReport report(*set);
        std::vector<std::string> repaired;
        report.Open(repaired);
        EXPECT_TRUE(repaired.empty());
        EXPECT_EQ(report.GetCount(), 0);
        const std::string saved = m_dir.File("saved-" + name);
        ASSERT_TRUE(set->SaveSetToFolder(saved).Saved());
        std::unique_ptr<CPilotDBSet> again = Reopen(saved, k.c.vanished, "gone-" + name);
        ASSERT_NE(again, nullptr);
        CJepUpdateList gone;
        again->GetJepUpdateList(gone);
        ItemList all = k.c.expected;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(Items(gone), all);
    }
}

TEST_F(VanishedKind, SidRowSaysWhatLeftTheCycle)
{
    // The airport gone (and with it the last SIDs): the airport is named;
    // the airport there but no SID left: the database is.
    const struct {
        std::vector<std::string> without;
        const char* info;
    } cases[] = {
        {{"KSEA", "16L", "SUMMA", "ZDEP"},
         "ID: SUMMA\nReference Airport Unavailable - SID will be purged\nRunway: 16L\nEnroute Transition: "},
        {{"KSEA", "16L", "SUMMA"},
         "ID: SUMMA\nReference Airport Unavailable - SID will be purged\nRunway: 16L\nEnroute Transition: "},
        {{"SUMMA", "ZDEP"},
         "Source Database Unavailable\nWill be purged on export.\nRunway: 16L\nEnroute Transition: "},
    };
    const KindCase c{"sid", "KSEA SID:SUMMA/16L OLM KPDX", "", "", {}, {}, {}};
    const std::string folder = MakePilotSet(c, "sid-row");
    ASSERT_FALSE(folder.empty());
    int n = 0;
    for (const auto& k : cases) {
        std::unique_ptr<CPilotDBSet> set = Reopen(folder, k.without, "sid-row-" + std::to_string(++n));
        ASSERT_NE(set, nullptr);
        std::unique_ptr<CBaseDBRec> copy;
        ASSERT_TRUE(set->GetRecordCopy(244, 0, copy));
        auto* route = dynamic_cast<CCompRouteDBRec*>(copy.get());
        ASSERT_NE(route, nullptr);
        // Expanded through the pilot set (the route editor) and through the
        // navigation set.
        for (CDatabaseSet* through :
             {static_cast<CDatabaseSet*>(set.get()), static_cast<CDatabaseSet*>(m_next.get())}) {
            CRouteElList list;
            route->BuildElList(through, list, 0);
            const CRouteElListRec* sid = nullptr;
            for (int i = 0, top = 0; i < list.GetSize(); ++i)
                if (list.GetAt(i)->GetLevel() == 0 && top++ == 1)
                    sid = list.GetAt(i);
            ASSERT_NE(sid, nullptr);
            EXPECT_EQ(sid->GetInfoText(), k.info) << n;
            EXPECT_EQ(sid->IsUnavailable(), 1) << n;
        }
    }
}

}  // namespace
