#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "DATABASE/SETS/FPlanString.h"
#include "ui/FlightStringService.h"

// The flight-plan string method called through a bus of the test's own.
namespace {

// A bus daemon for one test, ended with it.
class CPrivateBus {
public:
    CPrivateBus()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char line[512];
        FILE* in = fdopen(out[0], "r");
        if (in && std::fgets(line, sizeof line, in)) {
            m_address = line;
            while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r'))
                m_address.pop_back();
        }
        if (in)
            std::fclose(in);
    }
    ~CPrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

// Airports AAAA and BBBB; counts what reaches it.
class CCountingTarget : public IFPlanTarget {
public:
    int GetRouteCount() const override { return routes; }
    int GetMaxRoutes() const override { return 100; }
    bool BeginRoute() override { return true; }
    void SetRouteName(const std::string& n) override { name = n; }
    bool AddOrigin(const std::string& id) override { return Airport(id); }
    bool AddDestination(const std::string& id) override { return Airport(id); }
    bool AddSid(const std::string&, const std::string&, const std::string&) override { return false; }
    int AddPoint(const std::string&, const CLat&, const CLon&) override { return 0; }
    bool AddAirway(const std::string&, const std::string&) override { return false; }
    bool AddStar(const std::string&, const std::string&, const std::string&) override { return false; }
    bool AddApproach(const std::string&, const std::string&) override { return false; }
    int GetElementCount() const override { return elements; }
    bool CommitRoute() override
    {
        ++routes;
        elements = 0;
        return true;
    }
    void DiscardRoute() override { elements = 0; }
    bool Airport(const std::string& id)
    {
        if (id != "AAAA" && id != "BBBB")
            return false;
        ++elements;
        return true;
    }
    int routes = 0;
    int elements = 0;
    std::string name;
};

// Calls the method and waits for its answer while the service runs here.
int Call(QDBusConnection& client, const QString& text)
{
    // A plain message: an interface object would look the service up with
    // a blocking call that the service, on this thread, could not answer.
    QDBusMessage call =
        QDBusMessage::createMethodCall(CFlightStringService::kServiceName, CFlightStringService::kObjectPath,
                                       CFlightStringService::kInterfaceName, "SaveFPlanString");
    call << text;
    QDBusPendingReply<short> reply = client.asyncCall(call);
    QDeadlineTimer guard(60000);
    while (!reply.isFinished() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!reply.isFinished() || reply.isError())
        return -1;
    return reply.value();
}

}  // namespace

TEST(FlightStringService, CalledThroughAPrivateBus)
{
    CPrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    const QString address = QString::fromStdString(bus.Address());
    QDBusConnection server = QDBusConnection::connectToBus(address, "mdn-test-server");
    QDBusConnection client = QDBusConnection::connectToBus(address, "mdn-test-client");
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(client.isConnected());
    {
        CCountingTarget target;
        IFPlanTarget* open = &target;
        CFlightStringService service([&open] { return open; });
        ASSERT_TRUE(service.Register(server));
        // A second object cannot take the same name.
        CFlightStringService twin([] { return nullptr; });
        EXPECT_FALSE(twin.Register(server));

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
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Call(client, c.text), c.result) << c.text.left(40).toStdString();
            EXPECT_EQ(target.routes, c.routes);
            EXPECT_EQ(target.elements, 0);
        }
        EXPECT_EQ(target.name, "TEST2");
        open = nullptr;
        EXPECT_EQ(Call(client, ":CR:TEST3:DA:AAAA:AA:BBBB"), CFlightStringService::kNoPilotDatabase);
    }
    QDBusConnection::disconnectFromBus("mdn-test-client");
    QDBusConnection::disconnectFromBus("mdn-test-server");
}
