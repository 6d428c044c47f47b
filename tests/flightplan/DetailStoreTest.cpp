/*
 * Checks how pilot and aircraft lists of ten slots pass between memory and a profile store, and
 * how typed plan details change those lists. The stored-list tests run on a private settings store
 * that the fixture installs for the length of a test; LoadSave(1) writes to it and LoadSave(0)
 * reads it back, often into a second object so that nothing left in memory can hide a missing
 * value. The PlanDetails tests need no store: they load from a list object, apply edits and save
 * back, or fill a plan directly.
 */
#include <gtest/gtest.h>
#include <string>

#include "flightplan/PilotInfo.h"
#include "flightplan/PlanDetails.h"
#include "flightplan/PlaneInfo.h"
#include "platform/core/SettingsStore.h"
#include "settings/FlightPlanInfo.h"

// The stored pilots and aircraft.
namespace {
// Puts its own store in place of the current one while the members are built and gives the old one
// back in TearDown, before the members are destroyed. The store is declared ahead of prev because
// its address is handed over in prev's initializer.
class DetailStore : public ::testing::Test {
protected:
    void TearDown() override { SetProfileStore(prev); }
    CSettingsStore store;
    CSettingsStore* prev = SetProfileStore(&store);
};

// Pads a short list with empty strings to the ten slots the lists hold, so an expected value also
// checks that the unused slots are empty.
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
    // Details lie in a subsection named by the slot number, not by the pilot's name. Slot 0 gets
    // no phone here and must load as an empty text.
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
    // An emptied slot loses its keys, both the name and the details below it; they are not kept as
    // empty texts.
    EXPECT_FALSE(store.HasValue("Pilot Information", "Pilot 1"));
    EXPECT_FALSE(store.HasValue("Pilot Information\\Pilot 1", "Pilot Phone"));
    EXPECT_EQ(store.GetProfileString("Pilot Information\\Pilot 0", "Pilot Phone", "?"), "555");
    // The default "?" tells a missing key from an empty one: a slot in use stores its blank
    // details too.
    EXPECT_EQ(store.GetProfileString("Pilot Information\\Pilot 0", "Pilot Address 1", "?"), "");

    // Saving twice without changes writes the same.
    const std::string once = store.Format();
    pilots.LoadSave(1);
    EXPECT_EQ(store.Format(), once);
}

// Uses names that equal section names, so a save that built or cleared sections by name would hit
// foreign data. The name in slots 0 and 2 is the same, yet each slot must keep its own address.
TEST_F(DetailStore, NamesNeverReachOtherSections)
{
    store.WriteProfileString("FMS1\\Reports", "Remarks", "KEEP");
    store.WriteProfileString("Plane Information", "Plane 0", "OLD");
    CPilotInfo pilots;
    pilots.SetNames(Ten({"FMS1", "Plane Information", "FMS1"}));
    pilots.SetAddress1(Ten({"A", "B", "C"}));
    pilots.LoadSave(1);
    // The second save runs over entries that the first one made, so any clearing of old entries is
    // tried as well.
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
    // Each text holds its slot letter and value number, so a swapped slot or value shows up: "B17"
    // can come from slot 1, value 17 alone.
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

// One CPlanDetails goes through a chain of edits, and each step relies on the state left by the
// one before.
TEST(PlanDetails, TypedNamesAreStoredFoundOrRefused)
{
    CPlaneInfo planes;
    CStringArray names;
    for (int i = 0; i < 9; ++i)
        names.push_back("N" + std::to_string(i));
    // Slot 9 stays empty, the one free place that the first new name takes.
    names.resize(10);
    planes.SetNames(names);
    planes.SetValues(CPlaneInfo::kWake, Ten({"H", "M", "L"}));
    CPlanDetails details;
    details.LoadFrom(planes);
    EXPECT_EQ(details.GetCount(), 9);
    // A new name with nine stored becomes the tenth and current.
    EXPECT_EQ(details.Apply("NEW", {{CPlaneInfo::kMake, "C172"}}), CPlanDetails::kStored);
    EXPECT_EQ(details.GetCurrent(), 9);
    EXPECT_EQ(details.GetValue(CPlaneInfo::kMake, 9), "C172");
    // With ten stored, another new name stores nothing.
    EXPECT_EQ(details.Apply("ELEVEN", {{CPlaneInfo::kMake, "X"}}), CPlanDetails::kFull);
    EXPECT_EQ(details.GetCount(), 10);
    EXPECT_EQ(details.GetCurrent(), 9);
    // A name stored in another slot is updated there and made current.
    EXPECT_EQ(details.Apply("n2", {{CPlaneInfo::kMake, "PA28"}}), CPlanDetails::kStored);
    // "n2" finds "N2" whatever the case, and the stored name takes the typed spelling.
    EXPECT_EQ(details.GetCurrent(), 2);
    EXPECT_EQ(details.GetName(2), "n2");
    EXPECT_EQ(details.GetValue(CPlaneInfo::kMake, 9), "C172");
    // An empty name removes the current entry; the later ones move up in every list.
    EXPECT_EQ(details.Apply("", {}), CPlanDetails::kRemoved);
    EXPECT_EQ(details.GetCurrent(), 0);
    EXPECT_EQ(details.GetName(2), "N3");
    // The wake list was H, M, L and then blanks. Removing slot 2 drops L, and the blank of slot 3
    // moves into its place.
    EXPECT_EQ(details.GetValue(CPlaneInfo::kWake, 1), "M");
    EXPECT_EQ(details.GetValue(CPlaneInfo::kWake, 2), "");
    EXPECT_EQ(details.GetCount(), 9);
    details.SaveTo(planes);
    EXPECT_EQ(planes.GetLastIndex(), 0);
    CStringArray saved;
    planes.GetNames(saved);
    // NEW stood in slot 9 and moved up by one with the removal, which leaves slot 9 empty again.
    EXPECT_EQ(saved[8], "NEW");
    EXPECT_EQ(saved[9], "");
}

TEST(PlanDetails, IcaoFieldsGiveCodesAndCutTexts)
{
    CFlightPlanInfo plan;
    plan.m_strRemarks = "OLD";
    CIcaoFieldTexts f;
    f.aircraftId = "ABCDEFGHI";
    f.flightRules = "Y - IFR CHANGING TO VFR";
    f.levelKind = "ALTITUDE IN FEET";
    f.level = "12345";
    f.speedUnit = "K - KILOMETERS";
    ApplyIcaoFields(f, true, plan);
    // Nine characters are cut to seven, and the level "12345" to four; rules, level kind and speed
    // unit keep their first letter.
    EXPECT_EQ(plan.m_strAircraftId, "ABCDEFG");
    EXPECT_EQ(plan.m_strFlightRules, "Y");
    EXPECT_EQ(plan.m_strLevelPrefix, "A");
    EXPECT_EQ(plan.m_strAltitude, "1234");
    EXPECT_EQ(plan.m_strSpeedPrefix, "K");
    // No remarks were set in the texts, and the plan keeps its own.
    EXPECT_EQ(plan.m_strRemarks, "OLD");
    f.aircraftId = "OTHER";
    ApplyIcaoFields(f, false, plan);
    // With false as the second argument the new aircraft id does not reach the plan.
    EXPECT_EQ(plan.m_strAircraftId, "ABCDEFG");
}
