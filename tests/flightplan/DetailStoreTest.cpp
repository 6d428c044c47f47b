#include <gtest/gtest.h>
#include <string>

#include "flightplan/PilotInfo.h"
#include "flightplan/PlaneInfo.h"
#include "platform/core/SettingsStore.h"

// The stored pilots and aircraft.
namespace {
class DetailStore : public ::testing::Test {
protected:
    void TearDown() override { SetProfileStore(prev); }
    CSettingsStore store;
    CSettingsStore* prev = SetProfileStore(&store);
};

CStringArray Ten(std::initializer_list<std::string> first)
{
    CStringArray list(first);
    list.resize(10);
    return list;
}
}  // namespace

TEST_F(DetailStore, PilotsRoundTripByTheirSlots)
{
    store.WriteProfileInt("Pilot Information", "Last Pilot Index", 1);
    store.WriteProfileString("Pilot Information", "Pilot 0", "ANN");
    store.WriteProfileString("Pilot Information", "Pilot 1", "BOB");
    store.WriteProfileString("Pilot Information\\Pilot 1", "Pilot Phone", "555");
    CPilotInfo pilots;
    pilots.LoadSave(0);
    CStringArray names, phones;
    pilots.GetNames(names);
    pilots.GetPhone(phones);
    EXPECT_EQ(names, Ten({"ANN", "BOB"}));
    EXPECT_EQ(phones, Ten({"", "555"}));
    EXPECT_EQ(pilots.GetLastIndex(), 1);

    // Deleting slot 0 moves the second pilot up; its old slot goes.
    pilots.SetNames(Ten({"BOB"}));
    pilots.SetPhone(Ten({"555"}));
    pilots.SetLastIndex(0);
    pilots.LoadSave(1);
    EXPECT_EQ(store.GetProfileString("Pilot Information", "Pilot 0", "?"), "BOB");
    EXPECT_FALSE(store.HasValue("Pilot Information", "Pilot 1"));
    EXPECT_FALSE(store.HasValue("Pilot Information\\Pilot 1", "Pilot Phone"));
    EXPECT_EQ(store.GetProfileString("Pilot Information\\Pilot 0", "Pilot Phone", "?"), "555");
    EXPECT_EQ(store.GetProfileString("Pilot Information\\Pilot 0", "Pilot Address 1", "?"), "");

    // Saving twice without changes writes the same.
    const std::string once = store.Format();
    pilots.LoadSave(1);
    EXPECT_EQ(store.Format(), once);
}

TEST_F(DetailStore, NamesNeverReachOtherSections)
{
    store.WriteProfileString("FMS1\\Reports", "Remarks", "KEEP");
    store.WriteProfileString("Plane Information", "Plane 0", "OLD");
    CPilotInfo pilots;
    pilots.SetNames(Ten({"FMS1", "Plane Information", "FMS1"}));
    pilots.SetAddress1(Ten({"A", "B", "C"}));
    pilots.LoadSave(1);
    pilots.LoadSave(1);
    EXPECT_EQ(store.GetProfileString("FMS1\\Reports", "Remarks", ""), "KEEP");
    EXPECT_EQ(store.GetProfileString("Plane Information", "Plane 0", ""), "OLD");
    CPilotInfo loaded;
    loaded.LoadSave(0);
    CStringArray names, address;
    loaded.GetNames(names);
    loaded.GetAddress1(address);
    EXPECT_EQ(names, Ten({"FMS1", "Plane Information", "FMS1"}));
    EXPECT_EQ(address, Ten({"A", "B", "C"}));
}

TEST_F(DetailStore, PlanesKeepEighteenValues)
{
    CPlaneInfo planes;
    ASSERT_EQ(planes.GetValueCount(), 18);
    planes.SetNames(Ten({"N1", "N2"}));
    for (int k = 0; k < planes.GetValueCount(); ++k)
        planes.SetValues(k, Ten({"A" + std::to_string(k), "B" + std::to_string(k)}));
    planes.SetLastIndex(1);
    planes.LoadSave(1);
    EXPECT_EQ(store.GetProfileString("Plane Information\\Plane 1", "Plane DVFR", ""), "B17");
    EXPECT_EQ(store.GetProfileString("Plane Information\\Plane 0", "Plane Make", ""), "A0");
    CPlaneInfo loaded;
    loaded.LoadSave(0);
    EXPECT_EQ(loaded.GetLastIndex(), 1);
    for (int k = 0; k < loaded.GetValueCount(); ++k) {
        CStringArray values;
        loaded.GetValues(k, values);
        EXPECT_EQ(values, Ten({"A" + std::to_string(k), "B" + std::to_string(k)})) << k;
    }
}
