/*
 * Runs CRoutePrintJob from the report choice to finished pages, with CScriptedPrintUi answering in
 * place of the dialogs and keeping what it was shown. Prepare comes first: it takes the routes,
 * asks for the report kind, makes a record for each route and hands back the last page number.
 * GetRecord, FindPage and LayoutPage then read what it prepared. The job also works on the plan
 * data inside cfg, so tests look there for what a run, even a cancelled one, leaves behind.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "DATABASE/ROUTES/CompRouteDBRec.h"
#include "FlightPlanTestUtil.h"
#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "flightplan/RoutePrintJob.h"
#include "platform/core/Clock.h"
#include "platform/core/SettingsStore.h"
#include "settings/UserCfg.h"
#include "support/TestEnv.h"

// Print jobs of routes: the report choice, the form dialogs, the pilot-log
// records and the pages of a job.
namespace {
// Scripted answers of the print dialogs.
class CScriptedPrintUi : public IRoutePrintUi {
public:
    // kind comes in as the preselected report and goes out as the answer. A negative choice plays
    // Cancel and leaves kind as it was.
    bool ChooseReport(int& kind) override
    {
        // Kept before the cancel test, so a cancelled run still tells which report was
        // preselected.
        shownKind = kind;
        if (choice < 0)
            return false;
        kind = choice;
        return true;
    }
    // Answers OK for the first okCount calls and Cancel after that. The call is recorded before
    // the decision, so the cancelled dialog is counted too: with okCount 1, two calls leave two
    // entries in dialogKinds.
    bool RunPlanDialog(int kind, CFlightPlanInfo& plan, CPilotInfo& pilots, CPlaneInfo&) override
    {
        dialogKinds.push_back(kind);
        routesSeen.push_back(plan.m_strRoute);
        if (dialogKinds.size() > okCount)
            return false;
        // The call number goes into the values, N1 and PILOT 1, then N2 and PILOT 2, so a test can
        // tell which dialog a stored value came from.
        plan.m_strAircraftId = "N" + std::to_string(dialogKinds.size());
        CStringArray names(10);
        names[0] = "PILOT " + std::to_string(dialogKinds.size());
        pilots.SetNames(names);
        return true;
    }
    int choice = 1;
    int shownKind = -1;
    std::size_t okCount = 99;
    std::vector<int> dialogKinds;
    std::vector<std::string> routesSeen;
};

// Surroundings of a print job. The members are built in the order they are declared and lean on
// earlier ones: scopedClock on clock, prevStore on store, app on world's navigation set. Keep that
// order when adding to them.
class RoutePrintJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a world
        // that was not built.
        ASSERT_TRUE(world.Ok()) << world.Error();
        cfg.m_nFlightSpeed = 400;
        cfg.m_nFuelRate = 100;
        cfg.m_nFuelReserves = 1;
        cfg.m_bFuelInLbs = 1;
    }
    // Runs before the members are destroyed, so the earlier store is back in place while this one
    // still exists.
    void TearDown() override { SetProfileStore(prevStore); }

    std::vector<std::unique_ptr<CCompRouteDBRec>> Routes(std::initializer_list<std::string> tokens)
    {
        std::vector<std::unique_ptr<CCompRouteDBRec>> routes;
        for (const std::string& t : tokens) {
            routes.push_back(world.Route(t));
            // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
            // returns void.
            EXPECT_NE(routes.back(), nullptr) << world.Error();
        }
        return routes;
    }

    // Set before clock is built, so that the zone is in force when the CTime is turned into
    // seconds.
    CScopedTimeZone tz{"UTC"};
    CFixedClock clock{CTime(2026, 12, 13, 11, 15, 0).GetTime()};
    CScopedClock scopedClock{clock};
    CSettingsStore store;
    CSettingsStore* prevStore = SetProfileStore(&store);
    CRouteWorld world;
    // The last argument switches the expiration date on; the pages print it as January 28, 2030.
    CSystemTypeState app{2, &world.Nav(), true};
    CUserCfg cfg;
};
}  // namespace

TEST(PilotLogFuel, DistanceInNauticalMilesOverSpeedTimesFlowTruncated)
{
    struct Case {
        double metres;
        int speed, flow, fuel;
    };
    // A nautical mile is 1852 metres. 1000 nm at 400 knots take 2.5 hours, at 100 an hour 250; 999
    // nm give 249.75, cut to 249. Speed 0 gives 0 instead of a division by zero.
    const Case cases[] = {{1852000.0, 400, 100, 250},
                          {999 * 1852.0, 400, 100, 249},
                          {1852000.0, 0, 100, 0},
                          {0.0, 400, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CRoutePrintJob::FuelRequired(c.metres, c.speed, c.flow), c.fuel) << c.metres;
}

TEST_F(RoutePrintJob, PilotLogRecordHoldsTheHeaderLinesAndFixedColumns)
{
    auto route = world.Route("KJFK ABC J60.XYZ KLAX", "NYC LA");
    ASSERT_NE(route, nullptr);
    struct Case {
        int lbs, speed;
        const char *flow, *reserves, *required;
    };
    const Case cases[] = {
        {1, 400, "Fuel Flow:       100 lbs / hr", "Fuel Reserves:     1 lbs", "Fuel Required: "},
        {0, 400, "Fuel Flow:       100 kgs / hr", "Fuel Reserves:     1 kgs", "Fuel Required: "},
        {0, 0, "Fuel Flow:       100 kgs / hr", "Fuel Reserves:     1 kgs", "Fuel Required:"},
    };
    for (const Case& c : cases) {
        cfg.m_bFuelInLbs = c.lbs;
        cfg.m_nFlightSpeed = c.speed;
        CRoutePrintJob printer(cfg);
        CFlightPlanInfo rec;
        printer.BuildPilotLogRecord(*route, &world.Routes(), rec);
        EXPECT_EQ(rec.m_strGroundSpeedLine,
                  "Ground speed:  " + std::string(c.speed ? "  400" : "    0") + " knots");
        EXPECT_EQ(rec.m_strFuelFlowLine, c.flow);
        EXPECT_EQ(rec.m_strFuelReservesLine, c.reserves);
        EXPECT_EQ(rec.m_strRouteName, "NYC LA");
        if (c.speed == 0) {
            EXPECT_EQ(rec.m_strFuelRequiredLine, "Fuel Required:");
            EXPECT_EQ(rec.m_strMinFuelLine, "Minimum Fuel: ");
        } else {
            // 15 characters of label, 5 of right-aligned number and 4 of unit.
            ASSERT_EQ(rec.m_strFuelRequiredLine.size(), 24u);
            EXPECT_EQ(rec.m_strFuelRequiredLine.substr(0, 15), c.required);
            EXPECT_EQ(rec.m_strFuelRequiredLine.substr(20), c.lbs ? " lbs" : " kgs");
            const int fuel = std::stoi(rec.m_strFuelRequiredLine.substr(15, 5));
            // The minimum is the required fuel plus the reserve of 1 from SetUp. A required 550
            // would give 551, padded with two blanks to five places.
            EXPECT_EQ(rec.m_strMinFuelLine,
                      "Minimum Fuel:  " + std::string(5 - std::to_string(fuel + 1).size(), ' ') +
                          std::to_string(fuel + 1) + (c.lbs ? " lbs" : " kgs"));
            EXPECT_GT(fuel, 500);  // about 2,200 nm at 400 kt and 100 an hour
        }
        // A row per leg-list row: the route's points and the airway's fixes.
        ASSERT_GE(rec.m_astrLegLines.size(), 5u);
        // 73 columns plus two blanks before each coordinate make 77 even when both coordinates are
        // empty.
        for (const std::string& line : rec.m_astrLegLines)
            EXPECT_GE(line.size(), 77u);
        EXPECT_EQ(rec.m_astrLegLines[0].substr(0, 4), "KJFK");
    }
}

TEST_F(RoutePrintJob, PagesRunAcrossTheRoutes)
{
    CRoutePrintJob printer(cfg);
    CScriptedPrintUi ui;
    ui.choice = CFlightPlanInfo::kPilotLog;
    unsigned maxPage = 0;
    // With 22 lines on a first page and 39 on later ones, 10 lines fit on one page, 30 need 22 + 8
    // and 70 need 22 + 39 + 9, six pages in all.
    ASSERT_TRUE(
        printer.Prepare(Routes({WaypointTokens(10), WaypointTokens(30), WaypointTokens(70)}), ui, maxPage));
    EXPECT_EQ(ui.shownKind, 0);
    EXPECT_EQ(cfg.m_FlightPlanInfo.m_nReportKind, CFlightPlanInfo::kPilotLog);
    ASSERT_EQ(printer.GetRouteCount(), 3);
    EXPECT_EQ(printer.GetRecord(2).m_astrLegLines.size(), 70u);
    EXPECT_EQ(printer.GetPageCount(0), 1);
    EXPECT_EQ(printer.GetPageCount(1), 2);
    EXPECT_EQ(printer.GetPageCount(2), 3);
    EXPECT_EQ(maxPage, 6u);
    struct Case {
        unsigned page;
        int route, inRoute;
    };
    // Pages count from 1 through the entire job, routes from 0. Three pages come before the third
    // route, so page 4 is its first and page 6 its third.
    const Case cases[] = {{1, 0, 1}, {2, 1, 1}, {3, 1, 2}, {4, 2, 1}, {6, 2, 3}};
    for (const Case& c : cases) {
        int route = -1, inRoute = -1;
        ASSERT_TRUE(printer.FindPage(c.page, route, inRoute)) << c.page;
        EXPECT_EQ(route, c.route) << c.page;
        EXPECT_EQ(inRoute, c.inRoute) << c.page;
    }
    int route = 0, inRoute = 0;
    // One past the last page and one before the first both fail.
    EXPECT_FALSE(printer.FindPage(7, route, inRoute));
    EXPECT_FALSE(printer.FindPage(0, route, inRoute));

    // Page 4 is the third route's first page: it carries the header block.
    const CFixedMetrics metrics;
    const CPageGeometry g{600, 600, 4800, 6400};
    CPrintPage page4, page5;
    ASSERT_TRUE(printer.LayoutPage(4, g, metrics, page4));
    ASSERT_TRUE(printer.LayoutPage(5, g, metrics, page5));
    EXPECT_NE(page4.FindText("Date: _______________"), nullptr);
    EXPECT_EQ(page5.FindText("Date: _______________"), nullptr);
    // The printed number starts again with each route: page 5 of the job is the third route's
    // second.
    EXPECT_NE(page5.FindText("Page:  2"), nullptr);
    EXPECT_NE(page4.FindText("Nav Database: January 28, 2030"), nullptr);
    EXPECT_NE(page4.FindText("13 Dec 2026"), nullptr);

    // A new choice of the same run starts from the last one.
    CScriptedPrintUi again;
    again.choice = -1;
    EXPECT_FALSE(printer.Prepare(Routes({WaypointTokens(3)}), again, maxPage));
    EXPECT_EQ(again.shownKind, CFlightPlanInfo::kPilotLog);
}

TEST_F(RoutePrintJob, FormsRunADialogARouteAndStopAtCancel)
{
    CFlightPlanInfo& plan = cfg.m_FlightPlanInfo;
    // Set before the runs to show whether the item-19 data reaches the records.
    plan.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kRadioUhf] = 1;
    for (int kind : {CFlightPlanInfo::kFaaPlan, CFlightPlanInfo::kIcaoPlan}) {
        SCOPED_TRACE(kind);
        CRoutePrintJob printer(cfg);
        CScriptedPrintUi ui;
        ui.choice = kind;
        unsigned maxPage = 0;
        ASSERT_TRUE(printer.Prepare(Routes({"KJFK ABC KLAX", "XYZ"}), ui, maxPage));
        // A form takes one page a route.
        EXPECT_EQ(maxPage, 2u);
        ASSERT_EQ(ui.dialogKinds, (std::vector<int>{kind, kind}));
        // The FAA text joins the points with dashes; the ICAO text puts two blanks between them
        // and one after the last.
        EXPECT_EQ(ui.routesSeen[0], kind == CFlightPlanInfo::kFaaPlan ? "KJFK-ABC-KLAX" : "KJFK  ABC  KLAX ");
        EXPECT_EQ(printer.GetRecord(0).m_strDeparturePoint, "KJFK");
        EXPECT_EQ(printer.GetRecord(0).m_strDestination, "KLAX");
        EXPECT_EQ(printer.GetRecord(0).m_strAircraftId, "N1");
        // A route of one point keeps the previous ends.
        EXPECT_EQ(printer.GetRecord(1).m_strDeparturePoint, "KJFK");
        EXPECT_EQ(printer.GetRecord(1).m_strRoute, kind == CFlightPlanInfo::kFaaPlan ? "XYZ" : "XYZ ");
        // The FAA copy leaves the item-19 block out.
        EXPECT_EQ(printer.GetRecord(0).m_ExtraInfo.m_anFlags[0], kind == CFlightPlanInfo::kIcaoPlan ? 1 : 0);
        // The stores were saved after each OK.
        EXPECT_EQ(store.GetProfileString("Pilot Information", "Pilot 0", ""), "PILOT 2");
        int route = 0, inRoute = 0;
        ASSERT_TRUE(printer.FindPage(2, route, inRoute));
        EXPECT_EQ(route, 1);
    }
    // Cancel in the second of three dialogs: nothing prints; the plan data
    // keeps the first route's values with the second route's ends.
    CRoutePrintJob printer(cfg);
    CScriptedPrintUi ui;
    ui.choice = CFlightPlanInfo::kFaaPlan;
    ui.okCount = 1;
    unsigned maxPage = 0;
    EXPECT_FALSE(printer.Prepare(Routes({"KJFK ABC KLAX", "ABC DEF", "KLAX KJFK"}), ui, maxPage));
    EXPECT_EQ(ui.dialogKinds.size(), 2u);
    // The cancelled dialog set no "N2", while route and ends had been filled in before it opened.
    // The third route is never asked about.
    EXPECT_EQ(plan.m_strAircraftId, "N1");
    EXPECT_EQ(plan.m_strRoute, "ABC-DEF");
    EXPECT_EQ(plan.m_strDeparturePoint, "ABC");
    EXPECT_EQ(plan.m_strDestination, "DEF");
}
