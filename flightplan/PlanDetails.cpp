/*
 * Holds the dialogs' edits in memory between loading and saving a slot store, and moves form texts
 * into the plan record. LoadFrom has to come first, because the lists start out empty and access
 * by slot expects them filled. Apply then adds, updates or removes an entry, and SaveTo writes the
 * result back. Names and values are parallel lists: a slot number means the same entry in each.
 * The free functions check or derive single form fields and share no state.
 */
#include "flightplan/PlanDetails.h"

#include <algorithm>
#include <cctype>

#include "flightplan/SlotStore.h"
#include "foundation/EntryFilters.h"
#include "foundation/GenStr.h"
#include "settings/FlightPlanInfo.h"

namespace {
bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}
// GetValue returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmpty;
}  // namespace

// With largest 59, "07" fits, "60" passes the length test but is out of range, and "059" is too
// long.
std::string FormNumberFault(const std::string& text, int largest, const std::string& field)
{
    if (text.empty())
        return {};
    CDoubleFilter range;
    range.m_dMin = 0;
    range.m_dMax = largest;
    range.m_bIntegersOnly = true;
    double value = 0.0;
    // Longer than the box (leading zeros) would not print as typed either.
    if (text.size() <= std::to_string(largest).size() && range.IsComplete(text, value))
        return {};
    return FormatString("%s must be a whole number from 0 to %d.", field.c_str(), largest);
}

// Clamps rather than refuses: -1 means slot 0, a number past the end means the last slot.
std::size_t CPlanDetails::Slot(int slot)
{
    return static_cast<std::size_t>(std::clamp(slot, 0, CSlotStore::kSlots - 1));
}

void CPlanDetails::LoadFrom(const CSlotStore& store)
{
    store.GetNames(m_names);
    m_values.assign(static_cast<std::size_t>(store.GetValueCount()), CStringArray());
    for (int k = 0; k < store.GetValueCount(); ++k)
        store.GetValues(k, m_values[static_cast<std::size_t>(k)]);
    m_nCurrent = store.GetLastIndex();
}

void CPlanDetails::SaveTo(CSlotStore& store) const
{
    store.SetNames(m_names);
    // Bounded by both counts, as the target store may have more or fewer keys than the lists held
    // here.
    for (int k = 0; k < store.GetValueCount() && k < GetValueCount(); ++k)
        store.SetValues(k, m_values[static_cast<std::size_t>(k)]);
    store.SetLastIndex(m_nCurrent);
}

// Slots behind the first empty name do not count: Find does not see them, and Apply puts a new
// name into that first gap.
int CPlanDetails::GetCount() const
{
    int n = 0;
    while (n < static_cast<int>(m_names.size()) && !m_names[static_cast<std::size_t>(n)].empty())
        ++n;
    return n;
}

int CPlanDetails::GetCurrentChecked() const
{
    // A loaded last index may lie past the names, for instance 4 with three stored; it then falls
    // back to 0.
    const int count = GetCount();
    return m_nCurrent >= 0 && m_nCurrent < count ? m_nCurrent : 0;
}

int CPlanDetails::Find(const std::string& name) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameNoCase(m_names[static_cast<std::size_t>(i)], name))
            return i;
    return -1;
}

const std::string& CPlanDetails::GetValue(int key, int slot) const
{
    if (key < 0 || key >= GetValueCount())
        return kEmpty;
    return m_values[static_cast<std::size_t>(key)][Slot(slot)];
}

void CPlanDetails::SetValue(int key, int slot, const std::string& value)
{
    if (key >= 0 && key < GetValueCount())
        m_values[static_cast<std::size_t>(key)][Slot(slot)] = value;
}

// Erasing and then appending an empty text keeps each list's length, and doing so in names and
// values alike keeps them aligned. A, B, C without slot 1 becomes A, C, empty.
void CPlanDetails::Remove(int slot)
{
    const std::size_t s = Slot(slot);
    auto close = [s](CStringArray& list) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(s));
        list.emplace_back();
    };
    close(m_names);
    for (CStringArray& list : m_values)
        close(list);
}

CPlanDetails::EResult CPlanDetails::Apply(const std::string& typed,
                                          const std::vector<std::pair<int, std::string>>& values)
{
    if (typed.empty()) {
        if (GetCount() == 0)
            return kNothing;
        // Has to precede the reset of m_nCurrent, which picks the entry to remove.
        Remove(GetCurrentChecked());
        m_nCurrent = 0;
        return kRemoved;
    }
    int slot = Find(typed);
    if (slot < 0) {
        // The count is also the first free slot; a full list returns before anything is changed.
        slot = GetCount();
        if (slot >= CSlotStore::kSlots)
            return kFull;
    }
    // An update takes over the typed spelling too, as Find ignores case. Keys missing from values
    // keep what the slot held.
    m_names[Slot(slot)] = typed;
    for (const auto& [key, text] : values)
        SetValue(key, slot, text);
    m_nCurrent = slot;
    return kStored;
}

void ApplyIcaoFields(const CIcaoFieldTexts& f, bool withId, CFlightPlanInfo& plan)
{
    // An empty text leaves the member as it was, so clearing a box does not clear the plan's
    // value.
    auto set = [](std::string& member, const std::string& text, std::size_t length) {
        if (!text.empty())
            member = text.substr(0, length);
    };
    if (withId)
        set(plan.m_strAircraftId, f.aircraftId, 7);
    set(plan.m_strFlightRules, f.flightRules, 1);
    set(plan.m_strFlightType, f.flightType, 1);
    set(plan.m_strNumAircraft, f.numAircraft, 2);
    set(plan.m_strIcaoAircraftType, f.aircraftType, 4);
    set(plan.m_strWakeTurbulence, f.wake, 1);
    set(plan.m_strEquipment, f.equipment, 8);
    set(plan.m_strSsrEquipment, f.ssr, 1);
    set(plan.m_strSpeedPrefix, f.speedUnit, 1);
    set(plan.m_strAirspeed, f.tas, 4);
    set(plan.m_strLevelPrefix, f.levelKind, 1);
    set(plan.m_strAltitude, f.level, 4);
    set(plan.m_strOtherInfo, f.other, 200);
    set(plan.m_strFuelHours, f.fuelHrs, 2);
    set(plan.m_strFuelMins, f.fuelMins, 2);
    set(plan.m_strAircraftColor, f.colour, 50);
    set(plan.m_strRemarks, f.remarks, 50);
}

// The IFR mark is tested first and wins when a VFR mark is set too. With it, an earlier V turns
// into I, while an earlier Y stays.
char IcaoFlightRulesCode(const CFlightPlanInfo& plan)
{
    const char chosen = plan.m_strFlightRules.empty() ? 0 : plan.m_strFlightRules[0];
    const bool mixed = chosen == 'Y' || chosen == 'Z';
    if (plan.m_strIfr == "X")
        return mixed ? chosen : 'I';
    if (plan.m_strVfr == "X" || plan.m_strDvfr == "X")
        return mixed ? chosen : 'V';
    return chosen;
}

std::string IcaoAircraftTypeOf(const std::string& faaType)
{
    std::size_t begin = faaType.find_first_not_of(' ');
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = std::min(faaType.find_first_of("/ ", begin), faaType.size());
    const std::string type = faaType.substr(begin, end - begin);
    bool letter = false;
    for (const char c : type) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes above 0x7F are refused because isalnum may accept them in some locales. "PA-28"
        // fails here on its hyphen.
        if (!std::isalnum(u) || u > 0x7F)
            return std::string();
        letter = letter || std::isalpha(u);
    }
    // "747" has no letter and "T/BE20" stops after one character, so both give an empty type.
    return type.size() >= 2 && type.size() <= 4 && letter ? UpperText(type) : std::string();
}

char IcaoSpeedUnitCode(const CFlightPlanInfo& plan, const std::string& aircraftTas)
{
    return plan.m_strAirspeed.empty() && aircraftTas.empty() ? 0 : 'N';
}
