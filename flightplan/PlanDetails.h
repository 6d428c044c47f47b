#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/StringArray.h"

class CFlightPlanInfo;
class CSlotStore;

// The flight-plan dialogs' working copy of the stored pilots or aircraft:
// names in slots 0 to n - 1 without gaps, a value list per key, and the
// entry the dialog works on. The dialogs' OK rules live here, without a
// window.
class CPlanDetails {
public:
    enum EResult {
        kStored,   // the typed name is stored (added or updated) and current
        kRemoved,  // the current entry was removed (empty name)
        kFull,     // a new name with ten stored: nothing stored
        kNothing,  // empty name and nothing stored
    };

    void LoadFrom(const CSlotStore& store);
    // Names, every value list and the current entry (as the last index).
    void SaveTo(CSlotStore& store) const;

    // Stored names (the first empty name ends them).
    int GetCount() const;
    // Slot of the name (exact, not case-sensitive); -1 when not stored.
    int Find(const std::string& name) const;
    int GetCurrent() const { return m_nCurrent; }
    // The current entry, kept within the stored ones (0 when none).
    int GetCurrentChecked() const;
    void SetCurrent(int slot) { m_nCurrent = slot; }
    const std::string& GetName(int slot) const { return m_names[Slot(slot)]; }
    const std::string& GetValue(int key, int slot) const;
    void SetValue(int key, int slot, const std::string& value);
    int GetValueCount() const { return static_cast<int>(m_values.size()); }

    // The OK rule for a typed name with the values of the shown fields
    // (key, text): a stored name is updated in its own slot and becomes
    // current; a new one is added at the end while there is room; an empty
    // name removes the current entry (later ones move up; current 0).
    EResult Apply(const std::string& typed, const std::vector<std::pair<int, std::string>>& values);
    // Removes a slot; the later ones move up, an empty slot ends the lists.
    void Remove(int slot);

private:
    static std::size_t Slot(int slot);

    CStringArray m_names;
    std::vector<CStringArray> m_values;
    int m_nCurrent = 0;
};

// A number box of a flight-plan form takes a whole number from 0 to its
// largest value (99 for two digits, 59 for minutes), in no more digits than
// that value has. Empty when the text fits (an empty text does); otherwise
// the message that refuses it, naming the field: "Endurance minutes must
// be a whole number from 0 to 59.".
std::string FormNumberFault(const std::string& text, int largest, const std::string& field);

// The texts of the ICAO dialog's fields that go into the plan data.
struct CIcaoFieldTexts {
    std::string aircraftId;    // 1256
    std::string flightRules;   // 1281
    std::string flightType;    // 1282
    std::string numAircraft;   // 1264
    std::string aircraftType;  // 1045
    std::string wake;          // 1280
    std::string equipment;     // 1266
    std::string ssr;           // 1268
    std::string speedUnit;     // 1279
    std::string tas;           // 1046
    std::string levelKind;     // 1283
    std::string level;         // 1057
    std::string other;         // 1267
    std::string fuelHrs;       // 1065
    std::string fuelMins;      // 1066
    std::string colour;        // 1047
    std::string remarks;       // 1292
};
// Each non-empty field sets its plan member: a code from the first
// character of a list's text, the others cut to the form's length.
// withId: the aircraft identification too (not after an empty name).
void ApplyIcaoFields(const CIcaoFieldTexts& fields, bool withId, CFlightPlanInfo& plan);

// The codes the ICAO dialog starts on where the form's data tell them; 0
// where nothing is known (the dialog's own default stands). Flight rules:
// the FAA form's IFR mark gives I, its VFR or DVFR mark V (a mixed code
// chosen before, Y or Z, stays), without marks the code chosen before.
// Speed unit: N when a true airspeed is known, since the forms keep it in
// knots.
char IcaoFlightRulesCode(const CFlightPlanInfo& plan);
// The ICAO type designator in an FAA form's aircraft type ("BE20/G" gives
// "BE20"): the letters and digits before the first "/" or blank, when they
// are 2 to 4 and hold a letter; empty otherwise.
std::string IcaoAircraftTypeOf(const std::string& faaType);
char IcaoSpeedUnitCode(const CFlightPlanInfo& plan, const std::string& aircraftTas);
