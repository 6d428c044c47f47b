/*
 * Saves flight plan details to a settings section and loads them back, checking which fields are
 * kept and how the flags are packed into one number. One filled-in record serves as source for the
 * tests; the settings slot is chosen by a prefix such as "FMS1\", to which the section name is
 * added. A load changes only the text fields whose keys exist, but it rebuilds the flags in any
 * case. The last test covers copying between records, which leaves the target's leg lines alone.
 */
#include <gtest/gtest.h>

#include "settings/FlightPlanInfo.h"
#include "settings/SettingsFixture.h"

namespace {
using FlightPlanInfo = SettingsFixture;

// Gives the text fields telling values and sets two of the extra flags, which pack to 0x8001.
CFlightPlanInfo FilledInfo()
{
    CFlightPlanInfo info;
    info.m_nReportKind = CFlightPlanInfo::kIcaoPlan;
    info.m_strPilotName = "J. Smith";
    info.m_strAircraftId = "N123AB";
    info.m_strAircraftType = "C172/G";
    info.m_strAircraftColor = "White";
    info.m_strAirspeed = "110";
    info.m_strHomeBase = "KBFI";
    info.m_strFuelHours = "4";
    info.m_strFuelMins = "30";
    info.m_strAltitude = "6500";
    info.m_strRouteType = "Direct";
    info.m_strPassengers = "2";
    info.m_strDestContact = "555-0100";
    info.m_strAltDestination = "KPAE";
    info.m_strRemarks = "Training";
    info.m_strDestination = "KSEA";
    info.m_strSpeedPrefix = "N";
    info.m_astrLegLines = {"leg 1", "leg 2"};
    info.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kRadioUhf] = 1;
    info.m_ExtraInfo.m_anFlags[CFlightPlanExtraInfo::kRemarks] = 1;
    info.m_ExtraInfo.m_strDinghyNum = "1";
    info.m_ExtraInfo.m_strDinghyCapacity = "6";
    info.m_ExtraInfo.m_strDinghyColour = "Orange";
    return info;
}
}  // namespace

TEST_F(FlightPlanInfo, KeptValuesGoToTheReportsSectionOfTheSlot)
{
    CFlightPlanInfo info = FilledInfo();
    // The first argument gives the direction: 1 writes the record to the settings and 0 reads it.
    // The prefix has to bring its own trailing backslash.
    info.Serialize(1, "FMS1\\");
    const auto file = Reread();
    const char* section = "FMS1\\Reports";
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"Aircraft ID", "N123AB"},
        {"Aircraft Type", "C172/G"},
        {"Aircraft Color", "White"},
        {"Airspeed", "110"},
        {"Home Base", "KBFI"},
        {"Fuel Hours", "4"},
        {"Fuel Mins", "30"},
        {"Altitude", "6500"},
        {"Route Type", "Direct"},
        {"Passengers", "2"},
        {"Destination Contact", "555-0100"},
        {"Alt Destination", "KPAE"},
        {"Remarks", "Training"},
        {"Extra Info", "32769"},
        {"Ding Num", "1"},
        {"Ding Capacity", "6"},
        {"Ding Colour", "Orange"},
    };
    // The fallback text tells a missing key from one that was saved empty.
    for (const Row& r : rows)
        EXPECT_EQ(file->GetProfileString(section, r.name, "<missing>"), r.text) << r.name;
    // The pilot details, the route-dependent values and the report kind are not kept.
    EXPECT_FALSE(file->HasValue(section, "Pilot Name"));

    // Loading into a new record shows what was not saved: the kind, pilot name and destination
    // stay at their initial values.
    CFlightPlanInfo loaded;
    loaded.Serialize(0, "FMS1\\");
    EXPECT_EQ(loaded.m_strAircraftId, "N123AB");
    EXPECT_EQ(loaded.m_strRemarks, "Training");
    EXPECT_EQ(loaded.m_ExtraInfo.m_strDinghyColour, "Orange");
    EXPECT_EQ(loaded.m_nReportKind, 0);
    EXPECT_EQ(loaded.m_strPilotName, "");
    EXPECT_EQ(loaded.m_strDestination, "");
}

TEST_F(FlightPlanInfo, ExtraInfoBitsAreTheFlags)
{
    // 0x8001 is 32768 + 1, so bits 15 and 0 are set, and flag i is bit i.
    store.WriteProfileInt("FMS2\\Reports", "Extra Info", 0x8001);
    CFlightPlanInfo info;
    // All flags start set, so the load has to clear those whose bit is 0 and not merely add the
    // ones that are 1.
    for (int& flag : info.m_ExtraInfo.m_anFlags)
        flag = 1;
    info.Serialize(0, "FMS2\\");
    for (int i = 0; i < CFlightPlanExtraInfo::kFlagCount; ++i)
        EXPECT_EQ(info.m_ExtraInfo.m_anFlags[i], (i == 0 || i == 15) ? 1 : 0) << i;
    // Going out through another slot proves the packing in the other direction, from flags to
    // number.
    info.Serialize(1, "FMS3\\");
    EXPECT_EQ(store.GetProfileInt("FMS3\\Reports", "Extra Info", 0), 32769);
}

TEST_F(FlightPlanInfo, MissingKeysKeepCurrentValuesButClearTheFlags)
{
    // This is the only key in the section, so the other fields have nothing to load.
    store.WriteProfileString("FMS1\\Reports", "Remarks", "");
    CFlightPlanInfo info = FilledInfo();
    info.Serialize(0, "FMS1\\");
    EXPECT_EQ(info.m_strRemarks, "");  // an existing key wins, even empty
    EXPECT_EQ(info.m_strAircraftId, "N123AB");
    EXPECT_EQ(info.m_ExtraInfo.m_strDinghyColour, "Orange");
    // The record had two flags set. Without a saved number they all become 0, unlike the texts,
    // which keep their values.
    EXPECT_EQ(info.m_ExtraInfo.GetFlagBits(), 0);
}

TEST(FlightPlanInfoCopy, CopiesEverythingButTheLegLines)
{
    const CFlightPlanInfo source = FilledInfo();
    CFlightPlanInfo target;
    // Different from the source's two lines, so the test can see that assignment neither copies
    // nor clears them.
    target.m_astrLegLines = {"own leg"};
    target = source;
    EXPECT_EQ(target.m_nReportKind, CFlightPlanInfo::kIcaoPlan);
    EXPECT_EQ(target.m_strPilotName, "J. Smith");
    EXPECT_EQ(target.m_strDestination, "KSEA");
    EXPECT_EQ(target.m_strSpeedPrefix, "N");
    EXPECT_EQ(target.m_ExtraInfo.GetFlagBits(), 0x8001);
    EXPECT_EQ(target.m_ExtraInfo.m_strDinghyCapacity, "6");
    EXPECT_EQ(target.m_astrLegLines, std::vector<std::string>{"own leg"});
    // A record made by copying has no lines of its own to keep, so it starts with none.
    EXPECT_TRUE(CFlightPlanInfo(source).m_astrLegLines.empty());

    // Assigning through a reference makes source and target the same object, and nothing may be
    // lost, its two leg lines included.
    CFlightPlanInfo self = FilledInfo();
    CFlightPlanInfo& alias = self;
    self = alias;
    EXPECT_EQ(self.m_strRemarks, "Training");
    EXPECT_EQ(self.m_astrLegLines.size(), 2u);
}
