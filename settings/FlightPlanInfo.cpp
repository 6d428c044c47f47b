/*
 * Keeps part of a flight plan in the settings store. Two tables pair each key with a pointer to
 * the member holding its text, and Serialize walks them for both directions, so a key cannot
 * differ between writing and reading. Members without a row, such as the pilot's name and the
 * route, are not stored.
 */
#include "settings/FlightPlanInfo.h"

#include "platform/core/SettingsStore.h"

namespace {
// The kept texts, in the order they are written and read.
struct KeptText {
    const char* name;
    std::string CFlightPlanInfoFields::*member;
};
constexpr KeptText kKeptTexts[] = {
    {"Aircraft ID", &CFlightPlanInfoFields::m_strAircraftId},
    {"Aircraft Type", &CFlightPlanInfoFields::m_strAircraftType},
    {"Aircraft Color", &CFlightPlanInfoFields::m_strAircraftColor},
    {"Airspeed", &CFlightPlanInfoFields::m_strAirspeed},
    {"Home Base", &CFlightPlanInfoFields::m_strHomeBase},
    {"Fuel Hours", &CFlightPlanInfoFields::m_strFuelHours},
    {"Fuel Mins", &CFlightPlanInfoFields::m_strFuelMins},
    {"Altitude", &CFlightPlanInfoFields::m_strAltitude},
    {"Route Type", &CFlightPlanInfoFields::m_strRouteType},
    {"Passengers", &CFlightPlanInfoFields::m_strPassengers},
    {"Destination Contact", &CFlightPlanInfoFields::m_strDestContact},
    {"Alt Destination", &CFlightPlanInfoFields::m_strAltDestination},
    {"Remarks", &CFlightPlanInfoFields::m_strRemarks},
};

// A table of its own, because these pointers belong to CFlightPlanExtraInfo and must be applied to
// m_ExtraInfo rather than to the plan itself.
struct DinghyText {
    const char* name;
    std::string CFlightPlanExtraInfo::*member;
};
constexpr DinghyText kDinghyTexts[] = {
    {"Ding Capacity", &CFlightPlanExtraInfo::m_strDinghyCapacity},
    {"Ding Num", &CFlightPlanExtraInfo::m_strDinghyNum},
    {"Ding Colour", &CFlightPlanExtraInfo::m_strDinghyColour},
};
}  // namespace

void CFlightPlanInfo::Serialize(int bSave, const std::string& prefix)
{
    CSettingsStore& store = ProfileStore();
    // The prefix is joined as it stands, so it must bring its own separator: "FMS1\" gives
    // "FMS1\Reports".
    const std::string section = prefix + "Reports";
    if (bSave) {
        CProfileBatch batch(store);
        for (const KeptText& t : kKeptTexts)
            store.WriteProfileString(section, t.name, this->*t.member);
        store.WriteProfileInt(section, "Extra Info", m_ExtraInfo.GetFlagBits());
        for (const DinghyText& t : kDinghyTexts)
            store.WriteProfileString(section, t.name, m_ExtraInfo.*t.member);
        return;
    }
    // Each member's current value is passed as the default, which is how a missing key leaves it
    // alone.
    for (const KeptText& t : kKeptTexts)
        this->*t.member = store.GetProfileString(section, t.name, this->*t.member);
    m_ExtraInfo.SetFlagBits(static_cast<std::uint32_t>(store.GetProfileInt(section, "Extra Info", 0)));
    for (const DinghyText& t : kDinghyTexts)
        m_ExtraInfo.*t.member = store.GetProfileString(section, t.name, m_ExtraInfo.*t.member);
}
