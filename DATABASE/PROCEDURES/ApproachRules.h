#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DATABASE/PROCEDURES/LegFieldRules.h"
#include "DATABASE/PROCEDURES/LegRepairs.h"
#include "DATABASE/PROCEDURES/LegTypeTable.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PointLookup.h"
#include "foundation/Pi.h"

class CProceduralDataRecord;

// Constants of the approach computations, as the FMS side uses them.
namespace ApproachConst {
constexpr double kFeetPerMetre = 0.3048;  // metres / 0.3048 = feet
constexpr double kMetresPerNm = 1852.0;
constexpr double kTurn180 = 3.1415926537588006;
constexpr double kTurn90 = 1.5707963268794003;
constexpr double kTwoPi = 2 * kPi;
constexpr double kCourseTolerance = 0.0008726646260441113;  // 0.05 degree
constexpr double kDistanceTolerance = 185.2;                // 0.1 nm in metres
constexpr double kRfContinuityFeet = 90.0;
constexpr double kCourseAgreementDeg = 6.0;
constexpr std::size_t kMaxFinalLegs = 12;
}  // namespace ApproachConst

// The approach type list: names and codes in list order, and a code back to a list position.
constexpr int kApproachTypeCount = 8;
extern const char* const kApproachTypeNames[kApproachTypeCount];
extern const std::uint8_t kApproachTypeCodes[kApproachTypeCount];
extern const int kApproachCodeToIndex[17];
// Code of a list text; 0 for an unknown text.
std::uint8_t ApproachTypeCodeForName(const std::string& name);
// Position of a list text; 0 for an unknown text.
int ApproachTypeIndexForName(const std::string& name);
// List position that shows a code: -1 selects nothing (8 in the table); codes above 16 select 0.
int ApproachTypeIndexForCode(int code);
// Facility class flags (navaid class byte: 0x80 NDB, 0x20 ILS, VHF its own) valid for an approach type.
bool IsFacilityClassValid(int approachType, std::uint8_t classFlags);
// The class flags of a facility record: 0x80 an NDB, 0x20 an ILS, a VHF navaid its class byte; 0 otherwise.
class CDatabaseSet;
std::uint8_t FacilityClassFlags(const CDatabaseSet& set, const CVkrDatabaseKey& key);
// Category mask of the facility List per approach type; 0 offers nothing.
std::uint32_t FacilityCategoryMask(int approachType);

// The approach type list after a refill: the names not yet defined and the selection (-1 none).
struct SApproachTypeList {
    std::vector<std::string> names;
    int selection = -1;
};
SApproachTypeList RefillApproachTypes(int previousSelection, int previousCount,
                                      const std::function<bool(std::uint8_t code)>& isDefined);
// Appends the approach type code of every procedure of rec flown to the runway designator.
void CollectDefinedApproachTypes(const std::string& runway, std::vector<std::uint8_t>& codes,
                                 const CProceduralDataRecord& rec);

// The segments of an approach as the editor numbers them.
enum EApproachSegment { segTransition = 0, segFinal = 1, segMissed = 2 };
// Leg types offered for a new leg (position 0: first of its segment; the
// sequence rules of the type above apply at later positions).
CLegOfferTable ApproachOfferedLegTypes(int segment, bool firstPosition, bool tierB, int previousType);

// "Leg Type" text of a final segment row: "SD" for a Tier B stepdown, else the
// role name, two blanks, "- " and the type name ("FAF  - Initial").
std::string FinalLegTypeText(const CPilotApproachLegObject& leg, bool tierB);

// The rules of the pilot approach editor that need no window: positions,
// courses and distances of the final approach, the flight path angle and the
// altitudes, the inbound course and distance, RF tests, advanced approach
// detection and acceptance. Messages go through MdnMessageBox.
class CApproachRules {
public:
    CApproachRules(CPilotApproachData& approach, const IPointLookup& points, bool tierB, bool magnetic);

    CPilotApproachData& Approach() { return m_approach; }
    bool TierB() const { return m_bTierB; }
    bool Magnetic() const { return m_bMagnetic; }

    // The last leg of the final segment with the role (FAF, EOA), or null.
    CPilotApproachLegObject* FindFaf() const { return FindRole(CPilotApproachLegObject::roleFAF); }
    CPilotApproachLegObject* FindEoa() const { return FindRole(CPilotApproachLegObject::roleEOA); }
    CPilotApproachLegObject* FindRole(int role) const;
    static CPilotApproachLegObject* AsApproachLeg(CPilotSSALegObject* leg);
    static const CPilotApproachLegObject* AsApproachLeg(const CPilotSSALegObject* leg);

    // Position of a leg (radians) by the position rules; false without one.
    bool LegPosition(const CPilotSSALegObject& leg, double& lat, double& lon) const;
    bool LegCourseDistance(const CPilotSSALegObject& from, const CPilotSSALegObject& to, double& course,
                           double& distance) const;
    bool GetApproachMagVar(double& variation) const;
    double GetDirectFafToEoaDistance() const;
    // Tier B direct, with "Bad FAF!!!" for a database FAF without a usable key; Tier C along the track.
    double GetFafToEoaDistance() const;
    double GetFafToEoaCourse() const;
    bool GetFafToRunwayCourseDistance(double& course, double& distance) const;
    // course: the entered true course (radians); distance in metres.
    void ComputeMissedApproachPoint(double trueCourse, double distance, double& lat, double& lon) const;
    void ComputeFafFromEoa(double trueCourse, double distance, double& lat, double& lon) const;
    // A Tier B stepdown on the inbound course (radians as entered) at its distance from the previous leg.
    void PlaceStepdownLeg(CPilotApproachLegObject& stepdown, const CPilotApproachLegObject& previous,
                          double enteredCourse) const;
    // "+%04.1f" of the distance.
    static std::string StepdownName(double distanceNm);

    // FPA text of an angle: a descent "%.2f" of its size, a climb "(%.2f)".
    static std::string FormatFpaText(double angle);
    // Computed angle from the altitudes. nullopt: nothing happens (a list shows
    // None, fewer than two legs); "": the FPA entry is emptied; else its text.
    std::optional<std::string> ComputeFpa(bool fafListNone = false, bool eoaListNone = false);
    // FAF altitude from the EOA altitude and the angle; false (nothing changed)
    // without both fixes or while the EOA altitude is none.
    bool ComputeFafAltitude();
    // After an altitude changed; answers the FPA text when ComputeFpa ran.
    std::optional<std::string> ReconcileFpa(CPilotApproachLegObject* faf, CPilotApproachLegObject* eoa,
                                            int previousFafAltitude, int previousEoaAltitude);

    // The pilot left the FPA entry.
    struct SFpaEntry {
        enum Status { refused, unchanged, taken };
        Status status = unchanged;
        std::string shownText;  // the entry's text ("(3.00)" for "-3")
        bool refresh = false;   // leg list and FAF altitude to be shown again
    };
    SFpaEntry ApplyFpaEntry(const std::string& text);

    // The pilot left the FAF (faf true) or EOA altitude entry with text.
    struct SAltitudeApply {
        enum Status { none, taken, refusedSelect, refusedEmpty };
        Status status = none;
        std::optional<std::string> fpaText;
    };
    SAltitudeApply ApplyAltitudeEntry(bool faf, const std::string& text);
    // Constraint list choices: FAF 0 At, 1 At/Above, 2 None; EOA 0 At, 1 None.
    void SelectFafConstraint(int position);
    void SelectEoaConstraint(int position);
    // The list position that shows a leg's kind (then applied as if selected);
    // -1: an EOA kind the list leaves as it is.
    int FafConstraintPosition() const;
    int EoaConstraintPosition() const;

    // Fix setters of the editor; each answers the text of its entry.
    std::string SetFafFix(const CVkrDatabaseKey& key);
    std::string SetFafFromCourseDistance(double lat, double lon);
    std::string SetEoaToRunway();
    std::string SetEoaToFix(const CVkrDatabaseKey& key);
    std::string SetEoaToMissedApproachPoint(double lat, double lon);

    // The pilot left the inbound course or distance entry (degrees, nm).
    struct SInboundResult {
        bool magVarKnown = false;          // unit label: degree sign when true and Magnetic, else "T"
        std::vector<std::string> removed;  // stepdown legs taken out
        std::string fafText, eoaText;      // new entry texts, empty when unchanged
        std::optional<std::string> fpaText;
    };
    SInboundResult ApplyInboundCourseDistance(double courseDeg, double distanceNm);
    // Course and distance shown for the previous leg to the EOA; false: entries emptied.
    bool PreviousLegToEoa(double& courseDeg, double& distanceNm, bool& magVarKnown) const;

    // RF tests over the final segment; false after showing the first failure.
    bool RunRfTests();
    // Sets and answers the approach's advanced flag.
    int DetectAdvancedApproach();
    // Approach transitions and missed approaches without legs are deleted.
    void RemoveEmptyTransitions();
    // At or below becomes at, between becomes at or above, each with its message.
    static void CoerceFinalSegmentConstraint(CPilotSSALegObject& leg);
    // Tier B: may a new leg go before the final segment's leg at position?
    bool TierBInsertAllowed(std::size_t position) const;

    // Acceptance (Done): the first failing check, or accepted.
    enum EAccept { acceptOk, needAirport, needRunway, needFacility, needFaf, needEoa, rfFailed };
    struct SAcceptEntries {
        bool fafEntryEmpty = false;
        bool eoaEntryEmpty = false;
    };
    EAccept Accept(const SAcceptEntries& entries);

    int fpaEntered = 0;

private:
    const CPilotApproachLegObject* Faf() const { return FindFaf(); }
    bool KeyPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const;
    bool KeyCourse(const CVkrDatabaseKey& from, const CVkrDatabaseKey& to, double& course) const;
    double TrueCourseOf(double enteredCourse) const;
    CPilotApproachLegObject* EoaForUpdate();
    void SetEoaCommon(CPilotApproachLegObject& eoa, std::int32_t elevation);
    bool TestRfContinuity(const CPilotSSALegObject& prev, const CPilotSSALegObject& rf) const;
    bool TestRfRf(const CPilotSSALegObject& a, const CPilotSSALegObject& b,
                  const CVkrDatabaseKey& junction) const;
    bool TestTangent(const CPilotSSALegObject& rf, const CVkrDatabaseKey& arcFix, const CVkrDatabaseKey& from,
                     const CVkrDatabaseKey& to) const;

    CPilotApproachData& m_approach;
    const IPointLookup& m_points;
    bool m_bTierB;
    bool m_bMagnetic;
};

// Two courses (radians) agree within 6 degrees: their absolute difference,
// less 2 pi once when above it, is at most 6 or at least 354 degrees.
bool CoursesAgree(double a, double b);
