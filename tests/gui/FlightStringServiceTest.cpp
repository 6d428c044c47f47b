#include <QDBusConnection>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "BusCall.h"
#include "DATABASE/SETS/FPlanString.h"
#include "support/PrivateBus.h"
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

}  // namespace

TEST(FlightStringService, CalledThroughAPrivateBus)
{
    CPrivateBus bus;
    if (bus.Address().empty())
        GTEST_SKIP() << "dbus-daemon could not start";
    const QString address = QString::fromStdString(bus.Address());
    QDBusConnection server = QDBusConnection::connectToBus(address, "mdn-test-server");
    QDBusConnection client = QDBusConnection::connectToBus(address, "mdn-test-client");
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(client.isConnected());
    {
        Counts target;
        bool open = true;
        CFlightStringService service([&]() -> std::unique_ptr<IFPlanTarget> {
            return open ? std::make_unique<CCountingTarget>(target) : nullptr;
        });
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
            EXPECT_EQ(CallSaveFPlanString(client, c.text), c.result) << c.text.left(40).toStdString();
            EXPECT_EQ(target.routes, c.routes);
            EXPECT_EQ(target.elements, 0);
            // The call's target is gone once it has answered.
            EXPECT_EQ(target.targets, 0);
        }
        EXPECT_EQ(target.name, "TEST2");
        open = false;
        EXPECT_EQ(CallSaveFPlanString(client, ":CR:TEST3:DA:AAAA:AA:BBBB"),
                  CFlightStringService::kNoPilotDatabase);
    }
    QDBusConnection::disconnectFromBus("mdn-test-client");
    QDBusConnection::disconnectFromBus("mdn-test-server");
}
