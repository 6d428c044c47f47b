#include <QDBusConnection>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "BusCall.h"
#include "DATABASE/SETS/FPlanString.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"
#include "ui/FlightStringService.h"

// The flight-plan string method called through a bus of the test's own.
namespace {

// What reached the targets of the calls.
struct Counts {
    int routes = 0;
    int elements = 0;
    int targets = 0;  // alive
    std::string name;
};

// Airports AAAA and BBBB; counts what reaches it.
class CCountingTarget : public IFPlanTarget {
public:
    explicit CCountingTarget(Counts& counts) : c(counts) { ++c.targets; }
    ~CCountingTarget() override { --c.targets; }
    int GetRouteCount() const override { return c.routes; }
    int GetMaxRoutes() const override { return 100; }
    bool BeginRoute() override { return true; }
    void SetRouteName(const std::string& n) override { c.name = n; }
    bool AddOrigin(const std::string& id) override { return Airport(id); }
    bool AddDestination(const std::string& id) override { return Airport(id); }
    bool AddSid(const std::string&, const std::string&, const std::string&) override { return false; }
    int AddPoint(const std::string&, const CLat&, const CLon&) override { return 0; }
    bool AddAirway(const std::string&, const std::string&) override { return false; }
    bool AddStar(const std::string&, const std::string&, const std::string&) override { return false; }
    bool AddApproach(const std::string&, const std::string&) override { return false; }
    int GetElementCount() const override { return c.elements; }
    bool CommitRoute() override
    {
        ++c.routes;
        c.elements = 0;
        return true;
    }
    void DiscardRoute() override { c.elements = 0; }
    bool Airport(const std::string& id)
    {
        if (id != "AAAA" && id != "BBBB")
            return false;
        ++c.elements;
        return true;
    }
    Counts& c;
};

// A bus of the test's own with the service's and a client's connections.
class FlightStringBus : public ::testing::Test {
protected:
    static constexpr const char* kServer = "mdn-test-server";
    static constexpr const char* kClient = "mdn-test-client";

    void SetUp() override
    {
        if (m_bus.Address().empty())
            GTEST_SKIP() << "dbus-daemon could not start";
        m_address = QString::fromStdString(m_bus.Address());
        ASSERT_TRUE(Connect().isConnected());
        ASSERT_TRUE(QDBusConnection::connectToBus(m_address, kClient).isConnected());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kClient);
        QDBusConnection::disconnectFromBus(kServer);
    }
    // The service's connection, made anew once it is lost.
    QDBusConnection Connect() { return QDBusConnection::connectToBus(m_address, kServer); }
    static int Call(const QString& text)
    {
        QDBusConnection client(kClient);
        return CallSaveFPlanString(client, text);
    }

    CPrivateBus m_bus;
    QString m_address;
};

}  // namespace

TEST_F(FlightStringBus, CalledThroughAPrivateBus)
{
    Counts target;
    bool open = true;
    CFlightStringService service([&]() -> std::unique_ptr<IFPlanTarget> {
        return open ? std::make_unique<CCountingTarget>(target) : nullptr;
    });
    ASSERT_TRUE(service.Register(Connect()));
    // A second object cannot take the same name.
    CFlightStringService twin([] { return nullptr; });
    EXPECT_FALSE(twin.Register(Connect()));

    const struct {
        QString text;
        int result;
        int routes;
    } cases[] = {
        {":CR:TEST1:DA:AAAA:AA:BBBB", 0, 1},
        {":CR:TEST2:DA:AAAA:AA:BBBB:H:123", 2, 2},
        {":DA:AAAA:DA:AAAA:AA:BBBB", 2048, 2},
        {":DA:AAAA:AA:CCCC", 256, 2},
        {":CR:" + QString(2990, 'x') + ":DA:AAAA", 4096, 2},
        // Refused before the text is converted.
        {":CR:" + QString(6000, 'x') + ":DA:AAAA", 4096, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.text), c.result) << c.text.left(40).toStdString();
        EXPECT_EQ(target.routes, c.routes);
        EXPECT_EQ(target.elements, 0);
        // The call's target is gone once it has answered.
        EXPECT_EQ(target.targets, 0);
    }
    EXPECT_EQ(target.name, "TEST2");
    open = false;
    EXPECT_EQ(Call(":CR:TEST3:DA:AAAA:AA:BBBB"), CFlightStringService::kNoPilotDatabase);
}

// A call arriving inside a running command or dialog waits for its end and
// is built then, in arrival order; one that waits past the limit is answered
// busy with nothing built.
TEST_F(FlightStringBus, ACallWhileBusyWaitsForTheEnd)
{
    Counts target;
    auto owned =
        std::make_unique<CFlightStringService>([&] { return std::make_unique<CCountingTarget>(target); });
    CFlightStringService& service = *owned;
    ASSERT_TRUE(service.Register(Connect()));
    bool busy = true;
    service.SetBusyCheck([&busy] { return busy; });
    QDBusConnection client(kClient);
    const auto send = [&client](const QString& text) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            CFlightStringService::kServiceName, CFlightStringService::kObjectPath,
            CFlightStringService::kInterfaceName, "SaveFPlanString");
        call << text;
        return QDBusPendingReply<short>(client.asyncCall(call, 60000));
    };
    const auto pumpUntil = [](const std::function<bool()>& done) {
        QDeadlineTimer guard(30000);
        while (!done() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    };
    QDBusPendingReply<short> first = send(":CR:TEST1:DA:AAAA:AA:BBBB");
    QDBusPendingReply<short> second = send(":DA:AAAA:AA:CCCC");
    ASSERT_TRUE(pumpUntil([&] { return service.WaitingCalls() == 2; }));
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(target.routes, 0);
    EXPECT_EQ(target.targets, 0);
    busy = false;
    ASSERT_TRUE(pumpUntil([&] { return second.isFinished(); }));
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.value(), 0);
    EXPECT_EQ(second.value(), 256);
    EXPECT_EQ(target.routes, 1);
    EXPECT_EQ(target.name, "TEST1");
    EXPECT_EQ(service.WaitingCalls(), 0);

    // Past the limit: busy, nothing built; the program free again builds.
    busy = true;
    service.SetWaitLimit(0);
    EXPECT_EQ(Call(":CR:TEST2:DA:AAAA:AA:BBBB"), CFlightStringService::kBusy);
    EXPECT_EQ(target.routes, 1);
    EXPECT_EQ(service.WaitingCalls(), 0);
    // A direct call cannot wait.
    EXPECT_EQ(service.SaveFPlanString(":CR:TEST2:DA:AAAA:AA:BBBB"), CFlightStringService::kBusy);
    busy = false;
    EXPECT_EQ(Call(":CR:TEST2:DA:AAAA:AA:BBBB"), 0);
    EXPECT_EQ(target.routes, 2);

    // Calls still waiting when the program exits are answered busy.
    busy = true;
    service.SetWaitLimit(CFlightStringService::kWaitLimitMs);
    QDBusPendingReply<short> last = send(":CR:TEST3:DA:AAAA:AA:BBBB");
    ASSERT_TRUE(pumpUntil([&] { return service.WaitingCalls() == 1; }));
    owned.reset();
    ASSERT_TRUE(pumpUntil([&] { return last.isFinished(); }));
    EXPECT_EQ(last.value(), CFlightStringService::kBusy);
    EXPECT_EQ(target.routes, 2);
}

// A caller whose own timeout ends before the program is free gets that
// timeout, yet its call still waits and is built (the manual says so).
TEST_F(FlightStringBus, ACallerThatGaveUpIsStillServed)
{
    Counts target;
    CFlightStringService service([&] { return std::make_unique<CCountingTarget>(target); });
    ASSERT_TRUE(service.Register(Connect()));
    bool busy = true;
    service.SetBusyCheck([&busy] { return busy; });
    QDBusMessage call =
        QDBusMessage::createMethodCall(CFlightStringService::kServiceName, CFlightStringService::kObjectPath,
                                       CFlightStringService::kInterfaceName, "SaveFPlanString");
    call << QStringLiteral(":CR:TEST1:DA:AAAA:AA:BBBB");
    QDBusPendingReply<short> reply = QDBusConnection(kClient).asyncCall(call, 200);
    QDeadlineTimer guard(30000);
    while (!(reply.isFinished() && service.WaitingCalls() == 1) && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(reply.isFinished());
    EXPECT_TRUE(reply.isError());
    EXPECT_EQ(service.WaitingCalls(), 1);
    EXPECT_EQ(target.routes, 0);
    busy = false;
    while (service.WaitingCalls() > 0 && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(service.WaitingCalls(), 0);
    EXPECT_EQ(target.routes, 1);
    EXPECT_EQ(target.name, "TEST1");
}

// A call above what the bus library holds for a connection at once once
// stopped the connection from reading for good. The library's limit (63 MiB)
// made small on the service's connection before it is registered, so that a
// small call passes it.
TEST_F(FlightStringBus, AnswersAfterAHugeCall)
{
    using SetLimit = void (*)(void*, long);
    const auto setLimit =
        reinterpret_cast<SetLimit>(dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    QDBusConnection connection = Connect();
    ASSERT_NE(setLimit, nullptr);
    ASSERT_NE(connection.internalPointer(), nullptr);
    setLimit(connection.internalPointer(), 64 << 10);

    Counts target;
    CFlightStringService service([&] { return std::make_unique<CCountingTarget>(target); });
    ASSERT_TRUE(service.Register(connection));
    EXPECT_EQ(Call(QString(1 << 20, 'x')), CFPlanString::errorTooLong);
    EXPECT_EQ(Call(":CR:TEST1:DA:AAAA:AA:BBBB"), 0);
    EXPECT_EQ(target.routes, 1);
}

// The bus goes away and comes back at the same address: the method is
// offered again on a new connection once it can be.
TEST_F(FlightStringBus, OfferedAgainOnANewConnectionWhenItsOwnIsLost)
{
    CCapturedErrLog log(1);
    Counts target;
    CFlightStringService service([&] { return std::make_unique<CCountingTarget>(target); });
    ASSERT_TRUE(service.Register(Connect(), [this] { return Connect(); }));
    EXPECT_EQ(Call(":CR:TEST1:DA:AAAA:AA:BBBB"), 0);

    const auto waitFor = [&log](const std::string& text) {
        QDeadlineTimer guard(30000);
        while (log.Count(text) == 0 && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return log.Count(text);
    };
    QDBusConnection::disconnectFromBus(kClient);
    m_bus.Stop();
    EXPECT_EQ(waitFor("flight-plan string method not offered until the bus is back"), 1);
    ASSERT_TRUE(m_bus.Start());
    EXPECT_EQ(waitFor("Session bus connection lost: flight-plan string method offered again"), 1);
    ASSERT_TRUE(QDBusConnection::connectToBus(m_address, kClient).isConnected());
    EXPECT_EQ(Call(":CR:TEST2:DA:AAAA:AA:BBBB"), 0);
    EXPECT_EQ(target.routes, 2);
    // Once: the attempts in between are not logged again.
    EXPECT_EQ(log.Count("not offered until the bus is back"), 1);
}
