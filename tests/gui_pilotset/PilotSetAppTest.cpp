/*
 * Runs the whole application against a pilot database written to disk beforehand. The fixture
 * builds a small navigation database and a pilot set with one waypoint, and PrepareSettings points
 * the program at both; it has to be called before InitInstance. The bus fixture adds a private
 * session bus, through which a client in the same process sends flight-plan strings and the tests
 * count the routes and waypoints that result. Other tests cover starting without a bus, losing it,
 * calling during a modal dialog and ending while an editor is open.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "AppFixture.h"
#include "BusCall.h"
#include "DATABASE/NAVDB/JeppesenDBSet.h"
#include "DATABASE/POINTS/WaypointRec.h"
#include "DATABASE/SETS/PilotDBSet.h"
#include "NavDbBuilder.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "foundation/DbLatLon.h"
#include "settings/UserCfg.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/TestEnv.h"
#include "ui/FlightStringService.h"
#include "ui/docs/DBCommands.h"
#include "ui/docs/PilotDBDoc.h"
#include "ui/docs/PilotDbView.h"
#include "ui/routes/RouteViewPage.h"

// The program with its pilot database: reopened at start as the settings
// ask, and the flight-plan string method on the session bus building into it.
namespace {

// Radians per degree: positions are given to CDbLatLon in radians, so 40.5 degrees becomes about
// 0.7069.
constexpr double kDeg = 0.017453292519943295;

// The flight-plan strings below lean on these names: KNAV and KBTH are the ends of the routes, and
// ENRTE is a fix that need not be added to the pilot database.
const char* const kNav =
    "header group=3 cycle=1203 region1=\"N AMERICA\" region2=\"EUROPE\" expires=2030-01-28\n"
    "region USA\n"
    "vor NAVPT 40.0 -73.0 freq=113.3\n"
    "ndb NDBX 40.2 -73.1 freq=350\n"
    "enroute ENRTE 40.3 -73.3\n"
    "airport KNAV 40.6 -73.8\n"
    "airport KBTH 41.0 -72.0\n";

// The application state a pilot set is written under before the program runs.
class CBuildState : public IAppState {
public:
    bool GetNavExpirationDate(CTime& date) const override { return nav && nav->GetNavExpirationDate(date); }
    int GetSystemType() const override { return 3; }
    CDatabaseSet* GetNavDatabaseSet() const override { return nav; }
    // Not owned. It points at a local of SetUp, so this state may be installed only while that
    // local lives; null simply means no expiry date.
    CJeppesenDBSet* nav = nullptr;
};

class PilotSetApp : public AppFixture {
protected:
    // Set after the AppFixture base is built, so its data folder can be used here.
    std::string navFolder = data.Path() + "/nav/";
    std::string pilotFolder = data.Path() + "/pilot";

    void SetUp() override
    {
        std::string error;
        CJeppesenDBSet nav;
        ASSERT_TRUE(LoadDescribedNavDb(kNav, navFolder, nav, error)) << error;

        // A mode-3 pilot set with one waypoint.
        CBuildState state;
        state.nav = &nav;
        // The pilot set is built with this state in place. The earlier one is kept, to be put back
        // before the local state and navigation set disappear.
        const IAppState* previous = SetAppState(&state);
        {
            // The inner block destroys the set while the navigation set it was given and the
            // application state are both still there.
            CPilotDBSet set;
            set.SetNavSet(&nav);
            set.SetSystemType(3);
            set.SetSetKind(3);
            ASSERT_EQ(set.CreateEmptySet(pilotFolder, 3), 0);
            CWaypointRec waypoint;
            waypoint.SetIdent("PWPT1");
            waypoint.SetPosition(CDbLatLon(40.5 * kDeg), CDbLatLon(-73.25 * kDeg));
            // The waypoint database has to exist in the empty set before a record can be added.
            // AddRecord then answers with a value of zero or more on success.
            set.CreateDatabase(CPilotDBSet::typeWaypoint);
            ASSERT_GE(set.AddRecord(CPilotDBSet::typeWaypoint, waypoint), 0);
            ASSERT_TRUE(set.SaveSetToFolder(pilotFolder).Saved());
        }
        SetAppState(previous);
    }

    void PrepareSettings(int loadNav, int loadPilot)
    {
        auto s = Settings();
        s->WriteProfileInt("FMS1\\Preferences", "First Execution", 9);
        s->WriteProfileInt("FMS1\\Preferences", "Program Mode", 3);
        s->WriteProfileInt("FMS1\\Preferences", "Load Nav", loadNav);
        s->WriteProfileInt("FMS1\\Preferences", "Load Pilot", loadPilot);
        s->WriteProfileString("FMS1\\Database", "Pilot Data", pilotFolder);
        s->WriteProfileString("FMS1", "PATH", navFolder);
        s->WriteProfileInt("FMS1", "MRU Order", 0);
    }
    static int Count(const CPilotDBSet& set, std::uint16_t type)
    {
        CBaseDatabase* db = nullptr;
        // A database that is not found, or found as null, counts as zero records, so callers need
        // no check of their own.
        return set.FindDatabase(type, db) && db ? db->GetRecordCount() : 0;
    }
    static void Exit(CMdnApp& app)
    {
        // Tests leave the document changed on purpose; without clearing the flag the exit would
        // meet unsaved changes. A database that is already closed gives null and is skipped.
        if (CPilotDBDoc* doc = GetPilotDocument())
            doc->SetModifiedFlag(false);
        app.OnExit();
        // Handles what OnExit has queued before the instance is taken down.
        Pump();
        app.ExitInstance();
    }
};

// The same, with a session bus of the test's own.
class PilotSetAppOnBus : public PilotSetApp {
protected:
    void SetUp() override
    {
        PilotSetApp::SetUp();
        // A skip in SetUp keeps the test body from running, so a machine without the daemon
        // reports a skip and not a failure.
        if (m_bus.Address().empty())
            GTEST_SKIP() << "dbus-daemon could not start";
        // Must be set before InitInstance, so that the program finds this bus and not the user's.
        // Being declared after m_bus, it is destroyed first, and the old address is back before
        // the bus object goes.
        m_session = std::make_unique<CScopedEnv>("DBUS_SESSION_BUS_ADDRESS", m_bus.Address());
        PrepareSettings(1, 1);
    }

    CPrivateBus m_bus;
    std::unique_ptr<CScopedEnv> m_session;
};

}  // namespace

TEST_F(PilotSetApp, TheLastPilotDatabaseIsReopenedAtStartAsTheSettingsAsk)
{
    const struct {
        int loadNav, loadPilot;
        bool opened;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
    // The pilot database opens only when both settings are 1: with the navigation database left
    // out, asking for the pilot one is not enough. Each round has an application of its own, ended
    // by Exit before the next one starts.
    for (const auto& c : cases) {
        PrepareSettings(c.loadNav, c.loadPilot);
        boxes.Clear();
        CTestMdnApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(boxes.Boxes().empty()) << c.loadNav << c.loadPilot;
        CPilotDBDoc* doc = GetPilotDocument();
        EXPECT_EQ(doc != nullptr, c.opened) << c.loadNav << c.loadPilot;
        if (doc) {
            // The same object, not an equal copy: what is built into the current set shows in the
            // open document.
            EXPECT_EQ(app.GetCurrentPilotSet(), &doc->GetSet());
            EXPECT_EQ(Count(doc->GetSet(), CPilotDBSet::typeWaypoint), 1);
            EXPECT_FALSE(doc->IsModified());
        }
        Exit(app);
    }
}

TEST_F(PilotSetAppOnBus, FlightPlanStringsThroughTheSessionBusReachTheOpenPilotDatabase)
{
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.IsFlightStringServiceUp());
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    {
        // The block ends the client's handle before disconnectFromBus below; Qt keeps a connection
        // open as long as a QDBusConnection object still refers to it.
        QDBusConnection client =
            QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()), "pilotset-test-client");
        ASSERT_TRUE(client.isConnected());
        // The second string names two points. N40180W073180 is 40 degrees 18.0 minutes north, 73
        // degrees 18.0 minutes west, or 40.3 and -73.3, exactly where the navigation data has
        // ENRTE. NEWPT is in neither database, so the waypoints rise by one only, from 1 to 2. The
        // last string is 4 + 2997 = 3001 characters long.
        const struct {
            QString text;
            // Not zero does not always mean nothing was built: the second case returns 2 and still
            // adds its route, while the three after it leave the database as it was.
            int result;
            // Totals after the call, not what it added, so the cases depend on their order. The
            // waypoints start at 1, the one written by SetUp.
            int routes, waypoints;
        } cases[] = {
            {":CR:TEST1:DA:KNAV:AA:KBTH", 0, 1, 1},
            {":CR:TEST2:DA:KNAV:F:NEWPT,N40300W073300..ENRTE,N40180W073180:AA:KBTH:H:123", 2, 2, 2},
            {":DA:KNAV:DA:KNAV:AA:KBTH", 2048, 2, 2},
            {":DA:KNAV:F:OTHER,N41000W073000", 256, 2, 2},
            {":CR:" + QString(2997, 'x'), 4096, 2, 2},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(CallSaveFPlanString(client, c.text), c.result) << c.text.left(50).toStdString();
            EXPECT_EQ(doc->GetRouteCount(), c.routes) << c.text.left(50).toStdString();
            EXPECT_EQ(Count(doc->GetSet(), CPilotDBSet::typeWaypoint), c.waypoints);
        }
        EXPECT_TRUE(doc->IsModified());
        CStringArray names;
        doc->GetRouteIDList(&names);
        EXPECT_EQ(names, (CStringArray{"TEST1", "TEST2"}));

        // With the pilot database closed no route can be had.
        doc->SetModifiedFlag(false);
        doc->CloseDocument();
        // Lets the closing finish; only then is the document expected to be gone.
        Pump();
        ASSERT_EQ(GetPilotDocument(), nullptr);
        EXPECT_EQ(CallSaveFPlanString(client, ":CR:TEST3:DA:KNAV:AA:KBTH"),
                  CFlightStringService::kNoPilotDatabase);
    }
    QDBusConnection::disconnectFromBus("pilotset-test-client");
    Exit(app);
    EXPECT_FALSE(app.IsFlightStringServiceUp());
}

// A call that arrives while the About box is open waits for it and is built
// once the command has ended, from the outer loop, not the box's own.
TEST_F(PilotSetAppOnBus, ACallDuringADialogIsBuiltWhenTheDialogEnds)
{
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CFlightStringService* service = app.GetFlightStringService();
    ASSERT_NE(service, nullptr);
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    CMainFrame* frame = app.GetMainFrame();
    {
        QDBusConnection client =
            QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()), "pilotset-test-client");
        ASSERT_TRUE(client.isConnected());
        // Built by hand so that it can be sent without waiting: the service lives in this same
        // thread, and the timer's code must go on running its events.
        QDBusMessage call = QDBusMessage::createMethodCall(
            CFlightStringService::kServiceName, CFlightStringService::kObjectPath,
            CFlightStringService::kInterfaceName, "SaveFPlanString");
        call << QStringLiteral(":CR:TEST1:DA:KNAV:AA:KBTH");
        QDBusPendingReply<short> reply;
        // The starting values are the failing ones. If the timer's code never gets to its end, the
        // checks after the command fail instead of passing by chance.
        bool waited = false, answeredInside = true;
        int routesAtClose = -1;
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            ASSERT_NE(about, nullptr);
            // The reply may take 60 seconds, longer than the 30 of the guard below, so the call
            // does not time out while the loop is still watching for it.
            reply = client.asyncCall(call, 60000);
            QDeadlineTimer guard(30000);
            // Ends as soon as the call is queued. It also ends on an early reply, which the checks
            // then report, and after 30 seconds, so a lost call cannot hang the test.
            while (service->WaitingCalls() == 0 && !reply.isFinished() && !guard.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            waited = service->WaitingCalls() == 1;
            answeredInside = reply.isFinished();
            about->close();
            // Read after close but still inside the box's loop, to show that closing alone does
            // not start the build.
            routesAtClose = doc->GetRouteCount();
        });
        EXPECT_TRUE(frame->ExecuteCommand(ID_APP_ABOUT));
        EXPECT_TRUE(waited);
        EXPECT_FALSE(answeredInside);
        EXPECT_EQ(routesAtClose, 0);
        // Not from the box's loop nor the command: from the loop after it.
        EXPECT_EQ(doc->GetRouteCount(), 0);
        QDeadlineTimer guard(30000);
        // This is the outer loop that the waiting call needs: its events are handled here, after
        // the command has returned, and the route appears.
        while (!reply.isFinished() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(reply.isFinished());
        EXPECT_FALSE(reply.isError());
        EXPECT_EQ(reply.value(), 0);
        EXPECT_EQ(doc->GetRouteCount(), 1);
    }
    QDBusConnection::disconnectFromBus("pilotset-test-client");
    Exit(app);
}

// The program's own service: the session bus goes away and comes back at the
// same address, and the method builds into the open pilot database again.
TEST_F(PilotSetAppOnBus, TheMethodIsOfferedAgainWhenTheSessionBusComesBack)
{
    CCapturedErrLog log(1);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.IsFlightStringServiceUp());
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    const QString address = QString::fromStdString(m_bus.Address());
    // Runs the program's events until the log holds the text, and returns how often it is there: 0
    // means the 30 seconds ran out, 1 that it was written once by then.
    const auto waitFor = [&log](const std::string& text) {
        QDeadlineTimer guard(30000);
        while (log.Count(text) == 0 && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return log.Count(text);
    };
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, "pilotset-test-client");
        EXPECT_EQ(CallSaveFPlanString(client, ":CR:TEST1:DA:KNAV:AA:KBTH"), 0);
    }
    // Qt hands back the existing connection when a name is used again, so the old one must be
    // dropped for the second connectToBus to reach the restarted bus.
    QDBusConnection::disconnectFromBus("pilotset-test-client");
    m_bus.Stop();
    EXPECT_EQ(waitFor("flight-plan string method not offered until the bus is back"), 1);
    ASSERT_TRUE(m_bus.Start());
    EXPECT_EQ(waitFor("flight-plan string method offered again"), 1);
    {
        QDBusConnection client = QDBusConnection::connectToBus(address, "pilotset-test-client");
        ASSERT_TRUE(client.isConnected());
        EXPECT_EQ(CallSaveFPlanString(client, ":CR:TEST2:DA:KNAV:AA:KBTH"), 0);
    }
    QDBusConnection::disconnectFromBus("pilotset-test-client");
    // TEST1 from before the break and TEST2 from after it: the open document came through the loss
    // of the bus unharmed.
    EXPECT_EQ(doc->GetRouteCount(), 2);
    doc->SetModifiedFlag(false);
    Exit(app);
}

// The end signal while Route Edit is open over a changed pilot database:
// the editor closes, nothing is asked, the program ends, and the set on
// disk is the one saved before.
TEST_F(PilotSetApp, TheEndSignalEndsWithRouteEditOpen)
{
    PrepareSettings(1, 1);
    // Names and whole contents of the files, read before the program starts, so that a file added,
    // removed or rewritten shows in the comparison at the end.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(pilotFolder))
        before.emplace_back(entry.path().filename().string(), ReadAllText(entry.path().string()));
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CPilotDBDoc* doc = GetPilotDocument();
    ASSERT_NE(doc, nullptr);
    // Only the flag is set, with no real edit. It is enough to make a question or a save on the
    // way out possible, and the test expects neither.
    doc->SetModifiedFlag(true);
    auto* view = dynamic_cast<CPilotDbView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto* routes = dynamic_cast<CRouteViewPage*>(view->GetPage(0));
    ASSERT_NE(routes, nullptr);
    auto* newRoute = routes->GetDlgItemAs<QAbstractButton>(CRouteViewPage::IDC_NEW);
    ASSERT_NE(newRoute, nullptr);
    QString editor;
    bool clickEnded = false;
    // From an event loop as the program's own: the button's handler runs
    // in it, the editor's loop inside that.
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        // Queued before the click, because click returns only when the editor has closed. The
        // timer therefore fires in the editor's loop, and the signal arrives while the editor is
        // the modal window.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget())
                editor = QString::fromLatin1(modal->metaObject()->className());
            app.EndOnSignal();
        });
        newRoute->click();
        clickEnded = true;
    });
    QTimer poll;
    QDeadlineTimer guard(30000);
    // Waits for both: the program must be exiting, and the click must have returned, as its
    // handler still uses the page and this function's locals. The guard ends the loop after 30
    // seconds, and clickEnded then tells whether the editor closed.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((app.IsExiting() && clickEnded) || guard.hasExpired())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    EXPECT_TRUE(clickEnded);
    EXPECT_EQ(editor, "CPilotRouteDlg");
    Pump();
    EXPECT_TRUE(app.IsExiting());
    EXPECT_FALSE(app.GetMainFrame()->isVisible());
    EXPECT_EQ(GetPilotDocument(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    app.ExitInstance();
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& entry : std::filesystem::directory_iterator(pilotFolder))
        after.emplace_back(entry.path().filename().string(), ReadAllText(entry.path().string()));
    // A directory iterator promises no order, so both lists are sorted before they are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(PilotSetApp, NoSessionBusNoMethod)
{
    CScopedEnv session{"DBUS_SESSION_BUS_ADDRESS", ""};
    PrepareSettings(1, 1);
    CTestMdnApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_FALSE(app.IsFlightStringServiceUp());
    // The service is an extra: when it cannot start, the program still does, and it reopens the
    // pilot database as usual.
    EXPECT_NE(GetPilotDocument(), nullptr);
    Exit(app);
}
