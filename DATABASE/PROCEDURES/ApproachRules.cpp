/*
 * Holds the rules behind editing a pilot approach: which types, facilities and legs may be chosen,
 * where the FAF, EOA and stepdown fixes lie, and how altitudes and descent angle follow from one
 * another. CApproachRules works on one approach, finds legs by their fix role and asks the point
 * lookup for positions, variation and elevation. Entries change the legs first and then recompute
 * the angle, steered by the shared flags fpaEntered and fafAltitudeEntered, which remember whether
 * angle or altitude was typed. Accept comes last, checking the required entries and the RF
 * geometry.
 */
#include "DATABASE/PROCEDURES/ApproachRules.h"

#include <cmath>
#include <cstdlib>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/NAVDB/PDRProcedure.h"
#include "DATABASE/NAVDB/ProceduralDataRecord.h"
#include "foundation/GenStr.h"
#include "foundation/Geodesy.h"
#include "platform/core/MessageBox.h"

using namespace ApproachConst;

namespace {
using L = CPilotSSALegObject;
using A = CPilotApproachLegObject;
constexpr int kNone = CPilotSSALegObject::kNoAltitude;

std::string TrimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

int Truncate(double value)
{
    // Rounds toward zero, so 1999.9 becomes 1999 and -1.9 becomes -1.
    return static_cast<int>(std::trunc(value));
}

double FoldPi(double course)
{
    // Takes off one turn at most: 270 degrees becomes -90, while courses at or below half a turn,
    // negative ones included, pass unchanged.
    return course > kPi ? course - kTwoPi : course;
}
}  // namespace

// The names and the codes below run in parallel, and kApproachCodeToIndex is the inverse, with 8
// marking a code without a type. Code 6 gives index 4, which is "ILS". A change to one table has
// to be carried into the other two.
const char* const kApproachTypeNames[kApproachTypeCount] = {"VOR", "VFR", "RNAV", "TACAN",
                                                            "ILS", "GWS", "LOC",  "BC"};
const std::uint8_t kApproachTypeCodes[kApproachTypeCount] = {1, 2, 4, 5, 6, 10, 11, 12};
const int kApproachCodeToIndex[17] = {8, 0, 1, 8, 2, 3, 4, 8, 8, 8, 5, 6, 7, 8, 8, 8, 8};

std::uint8_t ApproachTypeCodeForName(const std::string& name)
{
    for (int i = 0; i < kApproachTypeCount; ++i)
        if (name == kApproachTypeNames[i])
            return kApproachTypeCodes[i];
    // 0 is not among the type codes, so it tells the caller that the name is unknown.
    return 0;
}

int ApproachTypeIndexForName(const std::string& name)
{
    for (int i = 0; i < kApproachTypeCount; ++i)
        if (name == kApproachTypeNames[i])
            return i;
    // An unknown name gives the same index as "VOR", so the result cannot be used to test whether
    // a name exists.
    return 0;
}

int ApproachTypeIndexForCode(int code)
{
    // Two kinds of miss give different answers: a code outside the table, such as 17, gives 0,
    // while one inside it without a type, such as 3, gives -1.
    if (code < 0 || code > 16)
        return 0;
    const int index = kApproachCodeToIndex[code];
    return index == 8 ? -1 : index;
}

bool IsFacilityClassValid(int approachType, std::uint8_t flags)
{
    // The flags are those FacilityClassFlags returns. Type 4 needs bit 0x04 together with at least
    // one of 0x08 and 0x10; types 11 and 12 take 0x20 but refuse 0x28. Types without a case accept
    // whatever facility is given.
    switch (approachType) {
        case 1:
        case 2:
            return (flags & 0x04) != 0;
        case 3:
            return (flags & 0x80) != 0;
        case 4:
            return (flags & 0x04) != 0 && (flags & 0x18) != 0;
        case 5:
            return (flags & 0x10) != 0;
        case 6:
        case 7:
        case 8:
        case 9:
            return (flags & 0x20) != 0;
        case 11:
        case 12:
            return (flags & 0x20) != 0 && (flags & 0x08) == 0;
        default:
            return true;
    }
}

std::uint8_t FacilityClassFlags(const CDatabaseSet& set, const CVkrDatabaseKey& key)
{
    if (key.IsNull(0))
        return 0;
    const std::uint16_t type = set.GetKeyType(key);
    // The masks 4 and 2048 are the categories FacilityCategoryMask hands out. Records in them get
    // a fixed flag that IsFacilityClassValid understands; other records must be navaids to supply
    // flags of their own, and anything else yields 0.
    if (set.IsTypeInMask(type, 4))
        return 0x80;
    if (set.IsTypeInMask(type, 2048))
        return 0x20;
    const auto* navaid = dynamic_cast<const CJeppBaseNavaidRec*>(set.GetRecord(key));
    return navaid ? navaid->GetTypeFlags() : 0;
}

std::uint32_t FacilityCategoryMask(int approachType)
{
    switch (approachType) {
        case 1:
        case 2:
        case 4:
        case 5:
            return 1;
        case 3:
            return 4;
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
            return 2048;
        default:
            return 0;
    }
}

SApproachTypeList RefillApproachTypes(int previousSelection, int previousCount,
                                      const std::function<bool(std::uint8_t code)>& isDefined)
{
    SApproachTypeList list;
    for (int i = 0; i < kApproachTypeCount; ++i)
        list.names.emplace_back(kApproachTypeNames[i]);
    // Going from the back keeps the positions still to be visited in step with kApproachTypeCodes;
    // erasing from the front would shift them.
    for (int i = kApproachTypeCount - 1; i >= 0; --i)
        if (isDefined && isDefined(kApproachTypeCodes[i]))
            list.names.erase(list.names.begin() + i);
    const int count = static_cast<int>(list.names.size());
    // The old selection survives only when the list length is unchanged, as an index into a longer
    // or shorter list could mean another type. With 8 names before and 7 now, selection 3 falls
    // back to 0; an empty list gives -1.
    if (count == 0)
        list.selection = -1;
    else if (previousSelection >= 0 && previousSelection < count && previousCount == count)
        list.selection = previousSelection;
    else
        list.selection = 0;
    return list;
}

void CollectDefinedApproachTypes(const std::string& runway, std::vector<std::uint8_t>& codes,
                                 const CProceduralDataRecord& rec)
{
    // Trailing blanks are dropped on both sides, so "27L " matches "27L". Codes are appended to
    // what the caller passes in, and duplicates stay.
    const std::string wanted = TrimRight(runway);
    for (int i = 0; i < rec.GetProcedureCount(); ++i) {
        const CPDRProcedure* proc = rec.GetProcedure(i);
        if (proc && TrimRight(proc->GetApproachRunwayText()) == wanted)
            codes.push_back(static_cast<std::uint8_t>(proc->GetApproachTypeCode()));
    }
}

CLegOfferTable ApproachOfferedLegTypes(int segment, bool firstPosition, bool tierB, int previousType)
{
    // The table starts with nothing offered; 1 marks a leg type as offered. A final segment starts
    // from nothing and adds types, while the other segments start from everything and take types
    // away.
    CLegOfferTable offered{};
    if (segment == segFinal) {
        if (firstPosition) {
            offered[L::IF] = 1;
            return offered;
        }
        offered[L::TF] = offered[L::AF] = offered[L::RF] = 1;
    } else {
        offered.fill(1);
        if (firstPosition) {
            // A transition, and in tier B any segment reaching this point, cannot open with TF or
            // RF. The early return skips the sequence rules, because a first leg has no
            // predecessor and previousType means nothing there.
            if (segment == segTransition || tierB)
                offered[L::TF] = offered[L::RF] = 0;
            return offered;
        }
        if (segment == segTransition)
            offered[L::IF] = 0;
    }
    ApplySequenceRules(offered, previousType);
    return offered;
}

std::string FinalLegTypeText(const CPilotApproachLegObject& leg, bool tierB)
{
    // Tier B stores a stepdown fix as altitudes and a point, so its text carries no leg type.
    if (tierB && leg.fixRole == A::roleStepdown)
        return "SD";
    static const char* const kRoles[] = {"FACF", "FAF", "SD", "EOA"};
    const std::string role = leg.fixRole < 4 ? kRoles[leg.fixRole] : "";
    return role + "  - " + LegTypeName(leg.legType);
}

bool CoursesAgree(double a, double b)
{
    // Callers add a quarter or half turn to a course, so the difference can pass a full turn and
    // is brought back once: 10 and 370.2 degrees differ by 0.2. The second half of the test below
    // catches pairs astride north, such as 359.9 and 0.1.
    double diff = std::fabs(a - b);
    if (diff > kTwoPi)
        diff -= kTwoPi;
    const double deg = diff * kDegPerRad;
    return deg <= kCourseAgreementDeg || deg >= 360.0 - kCourseAgreementDeg;
}

CApproachRules::CApproachRules(CPilotApproachData& approach, const IPointLookup& points, bool tierB,
                               bool magnetic)
    : m_approach(approach), m_points(points), m_bTierB(tierB), m_bMagnetic(magnetic)
{
}

CPilotApproachLegObject* CApproachRules::AsApproachLeg(CPilotSSALegObject* leg)
{
    return dynamic_cast<CPilotApproachLegObject*>(leg);
}

const CPilotApproachLegObject* CApproachRules::AsApproachLeg(const CPilotSSALegObject* leg)
{
    return dynamic_cast<const CPilotApproachLegObject*>(leg);
}

CPilotApproachLegObject* CApproachRules::FindRole(int role) const
{
    // The search does not stop at a match, so the last leg with the role wins. SetFafFix,
    // SetFafFromCourseDistance and EoaForUpdate take the first one instead; the two agree as long
    // as a role occurs once.
    CPilotApproachLegObject* found = nullptr;
    for (const auto& leg : m_approach.legs)
        if (auto* a = AsApproachLeg(leg.get()); a && a->fixRole == role)
            found = a;
    return found;
}

bool CApproachRules::KeyPosition(const CVkrDatabaseKey& key, double& lat, double& lon) const
{
    // On false the caller must not use lat and lon, since a null key leaves them as they were.
    return !key.IsNull(0) && m_points.GetPosition(key, lat, lon);
}

bool CApproachRules::KeyCourse(const CVkrDatabaseKey& from, const CVkrDatabaseKey& to, double& course) const
{
    double lat1, lon1, lat2, lon2, distance;
    if (!KeyPosition(from, lat1, lon1) || !KeyPosition(to, lat2, lon2))
        return false;
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    return true;
}

bool CApproachRules::LegPosition(const CPilotSSALegObject& leg, double& lat, double& lon) const
{
    if (const auto* a = AsApproachLeg(&leg)) {
        // Points defined by coordinates come first, because their position is in the leg and a fix
        // key may be left over from an earlier choice. After that a fix key decides alone: if its
        // lookup fails, the navaid is not tried.
        if ((a->fixRole == A::roleEOA && a->eoaKind == 1) || (a->fixRole == A::roleFAF && a->fafKind == 0) ||
            (m_bTierB && a->fixRole == A::roleStepdown)) {
            lat = a->pointLat.GetRadians();
            lon = a->pointLon.GetRadians();
            return true;
        }
    }
    if (!leg.fixKey.IsNull(0))
        return m_points.GetPosition(leg.fixKey, lat, lon);
    return KeyPosition(leg.navaidKey, lat, lon);
}

bool CApproachRules::LegCourseDistance(const CPilotSSALegObject& from, const CPilotSSALegObject& to,
                                       double& course, double& distance) const
{
    double lat1, lon1, lat2, lon2;
    if (!LegPosition(from, lat1, lon1) || !LegPosition(to, lat2, lon2))
        return false;
    // The course is true and in radians, the distance in metres. Dividing by kFeetPerMetre gives
    // feet, and dividing by kMetresPerNm gives nautical miles.
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    return true;
}

bool CApproachRules::GetApproachMagVar(double& variation) const
{
    // The facility's variation takes precedence; the airport's is the fallback, also when the
    // facility is set but has no variation to give.
    if (!m_approach.facilityKey.IsNull(0) && m_points.GetMagVar(m_approach.facilityKey, variation))
        return true;
    if (m_approach.airportKey.IsNull(0))
        return false;
    return m_points.GetMagVar(m_approach.airportKey, variation);
}

double CApproachRules::GetDirectFafToEoaDistance() const
{
    const A* faf = FindFaf();
    const A* eoa = FindEoa();
    double course = 0.0, distance = 0.0;
    // Zero stands for a missing FAF, EOA or position, so callers cannot tell that from two points
    // in the same place.
    if (!faf || !eoa || !LegCourseDistance(*faf, *eoa, course, distance))
        return 0.0;
    return distance;
}

double CApproachRules::GetFafToEoaDistance() const
{
    const auto& legs = m_approach.legs;
    if (m_bTierB) {
        const A* faf = FindFaf();
        double lat, lon;
        // A FAF given by key whose position cannot be found is reported to the user, where other
        // gaps just give 0.
        if (faf && faf->fafKind == 4 && !LegPosition(*faf, lat, lon)) {
            MdnMessageBox("Bad FAF!!!");
            return 0.0;
        }
        return GetDirectFafToEoaDistance();
    }
    if (legs.size() < 2)
        return 0.0;
    double total = 0.0;
    // Starting past the end means that nothing is added until the FAF is met. With the FAF at
    // index 1 of four legs, the spans 1-2 and 2-3 are summed, through to the last leg. A leg
    // without a position drops both spans that touch it.
    std::size_t start = legs.size();
    for (std::size_t i = 0; i + 1 < legs.size(); ++i) {
        if (const A* a = AsApproachLeg(legs[i].get()); a && a->fixRole == A::roleFAF)
            start = i;
        double course, distance;
        if (i >= start && LegCourseDistance(*legs[i], *legs[i + 1], course, distance))
            total += distance;
    }
    return total;
}

double CApproachRules::GetFafToEoaCourse() const
{
    const A* faf = FindFaf();
    const A* eoa = FindEoa();
    if (!faf || !eoa)
        return 0.0;
    double course = 0.0, distance = 0.0;
    if (!LegCourseDistance(*faf, *eoa, course, distance)) {
        double lat, lon;
        if (faf->fafKind == 4 && !LegPosition(*faf, lat, lon))
            MdnMessageBox("Bad FAF!!!");
        return 0.0;
    }
    double variation = 0.0;
    // Variation is east positive, so it is subtracted to go from true to magnetic: 90 degrees true
    // with 10 east gives 80. When the variation is unknown the course stays true.
    if (m_bMagnetic && GetApproachMagVar(variation))
        course -= variation;
    return course;
}

bool CApproachRules::GetFafToRunwayCourseDistance(double& course, double& distance) const
{
    const A* faf = FindFaf();
    double lat1, lon1, lat2, lon2;
    if (!faf || !LegPosition(*faf, lat1, lon1) || !KeyPosition(m_approach.runwayKey, lat2, lon2))
        return false;
    GetCourseDistance(lat1, lon1, lat2, lon2, course, distance);
    return true;
}

double CApproachRules::TrueCourseOf(double enteredCourse) const
{
    double variation = 0.0;
    // The reverse of the step in GetFafToEoaCourse: an entered 175 degrees with 10 east is 185
    // true, folded to -175.
    if (m_bMagnetic && GetApproachMagVar(variation))
        enteredCourse += variation;
    return FoldPi(enteredCourse);
}

void CApproachRules::ComputeMissedApproachPoint(double trueCourse, double distance, double& lat,
                                                double& lon) const
{
    const A* faf = FindFaf();
    double fLat, fLon;
    // Without a FAF position lat and lon stay untouched, so callers should give them a value
    // beforehand, as ApplyInboundCourseDistance does.
    if (!faf || !LegPosition(*faf, fLat, fLon))
        return;
    ComputeDestination(fLat, fLon, lat, lon, trueCourse, distance);
}

void CApproachRules::ComputeFafFromEoa(double trueCourse, double distance, double& lat, double& lon) const
{
    const A* eoa = FindEoa();
    double eLat, eLon;
    if (!eoa || !LegPosition(*eoa, eLat, eLon))
        return;
    // The course runs inbound to the EOA, so the FAF lies the given distance back along the
    // reciprocal.
    ComputeDestination(eLat, eLon, lat, lon, trueCourse + kTurn180, distance);
}

void CApproachRules::PlaceStepdownLeg(CPilotApproachLegObject& stepdown,
                                      const CPilotApproachLegObject& previous, double enteredCourse) const
{
    double lat, lon;
    bool have = false;
    // Each stepdown fix is measured from the leg before it, so after a change they have to be
    // placed in order, starting next to the FAF. If the previous point has no position, the
    // stepdown keeps its old one.
    if (previous.fixRole == A::roleStepdown || (previous.fixRole == A::roleFAF && previous.fafKind == 0)) {
        lat = previous.pointLat.GetRadians();
        lon = previous.pointLon.GetRadians();
        have = true;
    } else {
        have = KeyPosition(previous.fixKey, lat, lon);
    }
    if (!have)
        return;
    double course = enteredCourse, variation = 0.0;
    if (m_bMagnetic && GetApproachMagVar(variation))
        course += variation;
    double outLat, outLon;
    ComputeDestination(lat, lon, outLat, outLon, course, stepdown.distance * kMetresPerNm);
    stepdown.pointLat = CDbLatLon(outLat);
    stepdown.pointLon = CDbLatLon(outLon);
}

std::string CApproachRules::StepdownName(double distanceNm)
{
    // The width of 4 includes the point and pads with a zero: 5 gives "+05.0" and 12.5 gives
    // "+12.5".
    return FormatString("+%04.1f", distanceNm);
}

std::string CApproachRules::FormatFpaText(double angle)
{
    // A descent is a negative angle inside but is shown without a sign, and a climb is shown in
    // parentheses: -3 degrees gives "3.00" and 2 degrees gives "(2.00)". ApplyFpaEntry reads the
    // same notation back.
    double g = angle * kDegPerRad;
    if (g <= -360.0)
        g += 360.0;
    return g <= 0.0 ? FormatString("%.2f", std::fabs(g)) : FormatString("(%.2f)", g);
}

std::optional<std::string> CApproachRules::ComputeFpa(bool fafListNone, bool eoaListNone)
{
    // No value means that there is nothing to compute from, while the empty string further down is
    // an answer in itself: the legs exist but an altitude is missing.
    if (m_approach.legs.size() < 2 || fafListNone || eoaListNone)
        return std::nullopt;
    A* faf = FindFaf();
    A* eoa = FindEoa();
    if (!faf || !eoa || faf->altitude1 == kNone || eoa->altitude1 == kNone)
        return std::string();
    // From a FAF at 2000 ft to an EOA at 500 ft over 28622 ft this is atan2(-1500, 28622), about
    // -3 degrees. atan2 also copes with a distance of 0, where a division would not.
    const double angle = std::atan2(static_cast<double>(eoa->altitude1 - faf->altitude1),
                                    GetFafToEoaDistance() / kFeetPerMetre);
    eoa->verticalAngle = angle;
    eoa->hasVerticalAngle = 1;
    // The angle now follows from the altitudes and no longer counts as typed.
    fpaEntered = 0;
    return FormatFpaText(angle);
}

bool CApproachRules::ComputeFafAltitude()
{
    A* faf = FindFaf();
    A* eoa = FindEoa();
    if (!faf || !eoa || eoa->altitude1 == kNone)
        return false;
    // The inverse of ComputeFpa. The angle is negative on a descent, so subtracting raises the
    // FAF: 500 - tan(-3 degrees) * 28622 gives 2000.
    faf->altitude1 =
        Truncate(eoa->altitude1 - std::tan(eoa->verticalAngle) * (GetFafToEoaDistance() / kFeetPerMetre));
    faf->altConstraint = 1;
    return true;
}

std::optional<std::string> CApproachRules::ReconcileFpa(CPilotApproachLegObject* faf,
                                                        CPilotApproachLegObject* eoa, int previousFafAltitude,
                                                        int previousEoaAltitude)
{
    if (!faf || !eoa)
        return std::nullopt;
    // Compares with the altitudes from before the entry, so the caller must save them first. An
    // EOA change is handled ahead of a FAF change, and an altitude whose constraint is 0 does not
    // count as changed.
    if (eoa->altConstraint != 0 && eoa->altitude1 != previousEoaAltitude) {
        // A typed FAF altitude is kept and the angle gives way. Without one, a typed angle is kept
        // and the FAF moves; with neither, the angle is computed afresh.
        if (m_approach.fafAltitudeEntered) {
            auto text = ComputeFpa();
            fpaEntered = 0;
            return text;
        }
        // A typed angle moves the FAF, but never from or to an altitude that is none.
        if (fpaEntered && eoa->altitude1 != kNone && faf->altitude1 != kNone) {
            ComputeFafAltitude();
            return std::nullopt;
        }
        return ComputeFpa();
    }
    if (faf->altConstraint != 0 && faf->altitude1 != previousFafAltitude) {
        m_approach.fafAltitudeEntered = 1;
        if (!fpaEntered)
            return ComputeFpa();
        if (faf->altConstraint == 3) {
            // The height of the typed path at the FAF. With constraint 3 (at or above) the typed
            // angle holds while that path does not pass below the new altitude: a path at 2000 ft
            // satisfies 1800 but not 2200, which forces a new angle.
            const int onPath = Truncate(eoa->altitude1 -
                                        std::tan(eoa->verticalAngle) * GetFafToEoaDistance() / kFeetPerMetre);
            if (eoa->altitude1 != kNone && faf->altitude1 != kNone && onPath >= faf->altitude1)
                return std::nullopt;
            auto text = ComputeFpa();
            fpaEntered = 0;
            return text;
        }
        if (faf->altConstraint == 1) {
            auto text = ComputeFpa();
            fpaEntered = 0;
            return text;
        }
        // For the remaining constraint kinds the typed angle loses its hold, but no new one is
        // computed.
        fpaEntered = 0;
    }
    return std::nullopt;
}

CApproachRules::SFpaEntry CApproachRules::ApplyFpaEntry(const std::string& text)
{
    SFpaEntry result;
    const std::string& t = text;  // the whole text, never a cut one
    double e = 0.0;
    result.shownText = text;
    // Until the conversion below, e is positive for a descent. "3" gives 3, while "(2" and "-2"
    // both give -2, a climb; the minus form is rewritten for display as "(2.00)".
    if (!t.empty() && t[0] == '(') {
        e = -StrToDouble(t.c_str() + 1);
    } else if (!t.empty() && t[0] == '-') {
        e = StrToDouble(t.c_str());
        result.shownText = FormatString("(%.2f)", -e);
    } else {
        e = StrToDouble(t.c_str());
    }
    // The limits apply to the entered sense, so they allow a climb of up to 15 degrees and a
    // descent of up to 45, both ends included.
    if (e < -15.0 || e > 45.0) {
        MdnMessageBox("Angle entered is too steep.", MB_OK | MB_ICONWARNING);
        result.status = SFpaEntry::refused;
        result.shownText.clear();
        return result;
    }
    const double angle = -e * kRadPerDeg;
    A* faf = FindFaf();
    A* eoa = FindEoa();
    if (!faf || !eoa)
        return result;
    if (faf->altConstraint == 0 && eoa->altConstraint == 0) {
        MdnMessageBox("FAF Alt and EOA Alt not defined");
        result.status = SFpaEntry::refused;
        result.shownText.clear();
        return result;
    }
    // The height change from FAF to EOA, negative on a descent: 3 degrees over 28622 ft gives
    // -1500. The FAF therefore lies at the EOA altitude minus m, and the EOA at the FAF altitude
    // plus m.
    const int m = Truncate(std::tan(angle) * GetDirectFafToEoaDistance() / kFeetPerMetre);
    // The typed angle takes charge unless a FAF altitude was typed as at or above. Clearing
    // fafAltitudeEntered makes ReconcileFpa move the FAF, not the angle, when the EOA altitude
    // changes later.
    if (!m_approach.fafAltitudeEntered || faf->altConstraint != 3) {
        m_approach.fafAltitudeEntered = 0;
        fpaEntered = 1;
        // An altitude is only computed from one that is set.
        if (eoa->altConstraint != 0) {
            if (eoa->altitude1 != kNone) {
                faf->altitude1 = eoa->altitude1 - m;
                if (faf->altConstraint == 0)
                    faf->altConstraint = 3;
            }
        } else if (faf->altitude1 != kNone) {
            eoa->altitude1 = faf->altitude1 + m;
            eoa->altConstraint = 1;
        }
    } else {
        // Here the typed FAF altitude is a floor: a path crossing the FAF at 1800 ft is refused
        // when at least 2000 is required, and the legs are left as they were.
        if (eoa->altitude1 - m < faf->altitude1) {
            MdnMessageBox("FPA value inconsistent with FAF alt entered!", MB_OK | MB_ICONWARNING);
            result.status = SFpaEntry::refused;
            result.shownText.clear();
            return result;
        }
        fpaEntered = 1;
    }
    eoa->verticalAngle = angle;
    eoa->hasVerticalAngle = 1;
    result.status = SFpaEntry::taken;
    result.refresh = true;
    return result;
}

CApproachRules::SAltitudeApply CApproachRules::ApplyAltitudeEntry(bool fafEntry, const std::string& text)
{
    SAltitudeApply result;
    A* faf = FindFaf();
    A* eoa = FindEoa();
    A* leg = fafEntry ? faf : eoa;
    if (!leg)
        return result;
    // Both altitudes are saved before the leg changes, because ReconcileFpa recognises an entry by
    // comparing old with new.
    const int prevFaf = faf ? faf->altitude1 : kNone;
    const int prevEoa = eoa ? eoa->altitude1 : kNone;
    const SAltitudeEntry entry = CheckApproachAltitudeEntry(text);
    if (entry.status == SAltitudeEntry::refused) {
        MdnMessageBox(entry.refusal.message);
        // The kind of refusal is read from the message text, so these two strings must stay
        // identical to those CheckApproachAltitudeEntry produces; a reworded message would turn
        // into refusedEmpty.
        result.status = entry.refusal.message == "Invalid entry!" ||
                                entry.refusal.message == "Flight Level cannot be greater than 640."
                            ? SAltitudeApply::refusedSelect
                            : SAltitudeApply::refusedEmpty;
        return result;
    }
    if (entry.status == SAltitudeEntry::empty) {
        leg->altitude1 = kNone;
    } else {
        // The FAF may not end up below the EOA, though this is enforced just in tier B and for
        // entries in feet. Equal altitudes pass, and a missing altitude on the other leg skips the
        // test.
        if (entry.inFeet && m_bTierB) {
            if (fafEntry && eoa && eoa->altitude1 != kNone && entry.value < eoa->altitude1) {
                MdnMessageBox("Altitude must be at least the EOA altitude.");
                result.status = SAltitudeApply::refusedEmpty;
                return result;
            }
            if (!fafEntry && faf && faf->altitude1 != kNone && entry.value > faf->altitude1) {
                MdnMessageBox("Altitude must be at less than the FAF altitude.");
                result.status = SAltitudeApply::refusedEmpty;
                return result;
            }
        }
        leg->altitude1 = entry.value;
        leg->altitude1InFeet = entry.inFeet ? 0x80 : 0;
    }
    result.status = SAltitudeApply::taken;
    result.fpaText = ReconcileFpa(faf, eoa, prevFaf, prevEoa);
    return result;
}

void CApproachRules::SelectFafConstraint(int position)
{
    if (A* faf = FindFaf())
        faf->altConstraint = position == 0 ? 1 : position == 1 ? 3 : 0;
}

void CApproachRules::SelectEoaConstraint(int position)
{
    if (A* eoa = FindEoa())
        eoa->altConstraint = position == 0 ? 1 : 0;
}

int CApproachRules::FafConstraintPosition() const
{
    const A* faf = FindFaf();
    const int kind = faf ? faf->altConstraint : 0;
    // Tier B shows the first position whatever the leg holds.
    if (kind == 1 || m_bTierB)
        return 0;
    return kind == 3 ? 1 : 2;
}

int CApproachRules::EoaConstraintPosition() const
{
    const A* eoa = FindEoa();
    const int kind = eoa ? eoa->altConstraint : 0;
    if (kind == 1)
        return 0;
    if (kind == 0)
        return m_bTierB ? 0 : 1;
    // Constraint kinds other than 0 and 1 have no position for the EOA, so nothing is selected.
    return -1;
}

std::string CApproachRules::SetFafFix(const CVkrDatabaseKey& key)
{
    A* faf = nullptr;
    for (auto& leg : m_approach.legs)
        if (A* a = AsApproachLeg(leg.get()); a && a->fixRole == A::roleFAF) {
            faf = a;
            break;
        }
    if (!faf) {
        auto leg = std::make_unique<A>();
        faf = leg.get();
        faf->fixRole = A::roleFAF;
        // A new FAF goes to the front of the list as an IF leg, the one type
        // ApproachOfferedLegTypes offers for the first position of a final segment.
        faf->legType = L::IF;
        m_approach.legs.insert(m_approach.legs.begin(), std::move(leg));
    }
    faf->fixKey = key;
    // Kind 4 makes LegPosition go by the key, so coordinates left from an earlier definition are
    // ignored. The altitude is reset because it belonged to the old fix.
    faf->fafKind = 4;
    faf->altConstraint = m_bTierB ? 1 : 0;
    faf->altitude1 = kNone;
    return m_points.GetIdent(key);
}

std::string CApproachRules::SetFafFromCourseDistance(double lat, double lon)
{
    A* faf = nullptr;
    for (auto& leg : m_approach.legs)
        if (A* a = AsApproachLeg(leg.get()); a && a->fixRole == A::roleFAF) {
            faf = a;
            break;
        }
    if (!faf) {
        auto leg = std::make_unique<A>();
        faf = leg.get();
        faf->fixRole = A::roleFAF;
        faf->legType = L::IF;
        m_approach.legs.insert(m_approach.legs.begin(), std::move(leg));
    }
    // Kind 0 makes LegPosition read the stored point, so an old fix key in the leg no longer
    // matters there. Unlike SetFafFix, this keeps the altitude.
    faf->fafKind = 0;
    faf->altConstraint = 1;
    faf->pointLat = CDbLatLon(lat);
    faf->pointLon = CDbLatLon(lon);
    faf->pointName = m_approach.runwayIdent;
    return "FAF" + m_approach.runwayIdent;
}

CPilotApproachLegObject* CApproachRules::EoaForUpdate()
{
    for (auto& leg : m_approach.legs)
        if (A* a = AsApproachLeg(leg.get()); a && a->fixRole == A::roleEOA)
            return a;
    auto leg = std::make_unique<A>();
    // The plain pointer stays valid after the move below, which hands the list ownership of the
    // leg without relocating the leg itself.
    A* eoa = leg.get();
    eoa->fixRole = A::roleEOA;
    eoa->legType = m_bTierB ? L::CF : L::TF;
    m_approach.legs.push_back(std::move(leg));
    return eoa;
}

void CApproachRules::SetEoaCommon(CPilotApproachLegObject& eoa, std::int32_t elevation)
{
    eoa.altConstraint = 1;
    eoa.altitude1 = elevation;
    eoa.altitude1InFeet = 0x80;
    if (m_bTierB) {
        // Measures to the EOA's current position, so key, kind and point must be stored in the leg
        // before this method is called. Bit 0x40 marks the course as true.
        eoa.course = GetFafToEoaCourse();
        eoa.trueCourse = m_bMagnetic ? 0 : 0x40;
    }
}

std::string CApproachRules::SetEoaToRunway()
{
    if (m_approach.runwayKey.IsNull(0))
        return {};
    A* eoa = EoaForUpdate();
    eoa->fixKey = m_approach.runwayKey;
    eoa->eoaKind = 0;
    eoa->pointName = m_approach.runwayIdent;
    // Starting from 0 keeps the altitude defined when the lookup sets nothing.
    std::int32_t elevation = 0;
    m_points.GetElevation(m_approach.runwayKey, elevation);
    SetEoaCommon(*eoa, elevation);
    return "RW" + m_approach.runwayIdent;
}

std::string CApproachRules::SetEoaToFix(const CVkrDatabaseKey& key)
{
    A* eoa = EoaForUpdate();
    eoa->fixKey = key;
    eoa->eoaKind = 2;
    eoa->pointName = m_approach.runwayIdent;
    std::int32_t elevation = 0;
    m_points.GetElevation(key, elevation);
    SetEoaCommon(*eoa, elevation);
    return m_points.GetIdent(key);
}

std::string CApproachRules::SetEoaToMissedApproachPoint(double lat, double lon)
{
    if (m_approach.runwayKey.IsNull(0))
        return {};
    A* eoa = EoaForUpdate();
    eoa->eoaKind = 1;
    eoa->pointName = m_approach.runwayIdent;
    eoa->pointLat = CDbLatLon(lat);
    eoa->pointLon = CDbLatLon(lon);
    // The point is held as coordinates, so the key of an earlier runway or fix is dropped. The
    // altitude still comes from the runway, even though the point may lie away from it.
    eoa->fixKey.SetNull();
    std::int32_t elevation = 0;
    m_points.GetElevation(m_approach.runwayKey, elevation);
    SetEoaCommon(*eoa, elevation);
    return "MA" + m_approach.runwayIdent;
}

CApproachRules::SInboundResult CApproachRules::ApplyInboundCourseDistance(double courseDeg, double distanceNm)
{
    SInboundResult result;
    const double entered = courseDeg * kRadPerDeg;
    const double distance = distanceNm * kMetresPerNm;
    auto& legs = m_approach.legs;

    // Stepdown fixes after the FAF no longer lie on the new course.
    std::size_t stop = 0;
    // Finds the place just behind the last FAF. Without a FAF stop remains 0, and all stepdown
    // fixes are removed.
    for (std::size_t i = legs.size(); i-- > 0;)
        if (const A* a = AsApproachLeg(legs[i].get()); a && a->fixRole == A::roleFAF) {
            stop = i + 1;
            break;
        }
    // Erasing from the back leaves the indexes still to be visited intact; the removed names are
    // therefore listed last leg first.
    for (std::size_t i = legs.size(); i-- > stop;) {
        const A* a = AsApproachLeg(legs[i].get());
        if (a && a->fixRole == A::roleStepdown) {
            result.removed.push_back(!a->pointName.empty() ? a->pointName : m_points.GetIdent(a->fixKey));
            legs.erase(legs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    double computedCourse = 0.0, computedDistance = 0.0;
    // Without a FAF or runway position both values stay 0, and the comparison below then works
    // against 0.
    GetFafToRunwayCourseDistance(computedCourse, computedDistance);
    double variation = 0.0;
    if (m_bMagnetic) {
        result.magVarKnown = GetApproachMagVar(variation);
        if (result.magVarKnown)
            computedCourse -= variation;
    }
    const double folded = FoldPi(entered);
    const double trueCourse = TrueCourseOf(folded);

    const A* faf = FindFaf();
    const A* eoa = FindEoa();
    // A FAF given by key stays put and the EOA moves. If course and distance match those to the
    // runway within the tolerances, the EOA becomes the runway itself, otherwise a missed approach
    // point.
    if (faf && faf->fafKind == 4) {
        // Compared as an angle, so 359.99 and 0.01 degrees are 0.02 apart.
        if (std::fabs(NormalizeAngle(folded - computedCourse)) >= kCourseTolerance ||
            std::fabs(distance - computedDistance) >= kDistanceTolerance) {
            double lat = 0.0, lon = 0.0;
            ComputeMissedApproachPoint(trueCourse, distance, lat, lon);
            result.eoaText = SetEoaToMissedApproachPoint(lat, lon);
        } else {
            result.eoaText = SetEoaToRunway();
        }
    } else if (eoa && eoa->eoaKind != 1) {
        double lat = 0.0, lon = 0.0;
        ComputeFafFromEoa(trueCourse, distance, lat, lon);
        result.fafText = SetFafFromCourseDistance(lat, lon);
    }
    // Looked up again because the EOA may have been created just above. This has to follow the
    // SetEoa calls, whose computed tier B course would otherwise replace the entered one.
    if (A* e = FindEoa()) {
        e->course = entered;
        e->trueCourse = m_bMagnetic ? 0 : 0x40;
    }
    // Comes last, since the angle depends on the distance between the points just moved.
    result.fpaText = ComputeFpa();
    return result;
}

bool CApproachRules::PreviousLegToEoa(double& courseDeg, double& distanceNm, bool& magVarKnown) const
{
    const auto& legs = m_approach.legs;
    magVarKnown = false;
    if (legs.size() < 2)
        return false;
    const A* eoa = FindEoa();
    if (!eoa)
        return false;
    const CPilotSSALegObject* start = nullptr;
    // Tier B measures from the FAF across any stepdown fixes; otherwise the start is the leg
    // directly before the EOA. An EOA in first place has none, and the method returns false.
    if (m_bTierB) {
        start = FindFaf();
    } else {
        for (std::size_t i = 1; i < legs.size(); ++i)
            if (legs[i].get() == eoa)
                start = legs[i - 1].get();
    }
    double course, distance;
    if (!start || !LegCourseDistance(*start, *eoa, course, distance))
        return false;
    double variation = 0.0;
    if (m_bMagnetic && GetApproachMagVar(variation)) {
        magVarKnown = true;
        course -= variation;
    }
    courseDeg = course * kDegPerRad;
    if (courseDeg < 0.0)
        courseDeg += 360.0;
    // Two points in the same place have no direction, so the course is shown as 0.
    if (distance == 0.0)
        courseDeg = 0.0;
    distanceNm = distance / kMetresPerNm;
    return true;
}

bool CApproachRules::TestRfContinuity(const CPilotSSALegObject& prev, const CPilotSSALegObject& rf) const
{
    // The RF tests pass when a fix or position they need is missing, so a leg still being filled
    // in is not reported as bad geometry.
    if (prev.fixKey.IsNull(0))
        return true;
    double cLat, cLon, pLat, pLon, fLat, fLon;
    if (!KeyPosition(rf.arcCenterKey, cLat, cLon) || !KeyPosition(prev.fixKey, pLat, pLon) ||
        !KeyPosition(rf.fixKey, fLat, fLon))
        return true;
    double course, d1, d2;
    GetCourseDistance(cLat, cLon, pLat, pLon, course, d1);
    GetCourseDistance(cLat, cLon, fLat, fLon, course, d2);
    // Both ends of an arc must lie equally far from its centre; the two radii may differ by
    // kRfContinuityFeet at most.
    return std::fabs(d1 - d2) / kFeetPerMetre <= kRfContinuityFeet;
}

bool CApproachRules::TestRfRf(const CPilotSSALegObject& a, const CPilotSSALegObject& b,
                              const CVkrDatabaseKey& junction) const
{
    double c1, c2;
    if (!KeyCourse(a.arcCenterKey, junction, c1) || !KeyCourse(b.arcCenterKey, junction, c2))
        return true;
    // At a smooth junction of two arcs turning the same way, both centres lie on the same side and
    // their radials to the junction coincide. With opposite turns the centres face each other
    // across it, so the radials are half a turn apart.
    if (a.turnDirection == b.turnDirection)
        return CoursesAgree(c1, c2);
    return CoursesAgree(c1, c2 + kTurn180);
}

bool CApproachRules::TestTangent(const CPilotSSALegObject& rf, const CVkrDatabaseKey& arcFix,
                                 const CVkrDatabaseKey& from, const CVkrDatabaseKey& to) const
{
    double radial, track;
    if (!KeyCourse(rf.arcCenterKey, arcFix, radial) || !KeyCourse(from, to, track))
        return true;
    // The track along an arc is square to the radial. At a point due east of the centre (radial
    // 90), turn direction 8 gives a track of 0, a left turn heading north; other values give 180.
    const double tangent = rf.turnDirection == 8 ? radial - kTurn90 : radial + kTurn90;
    return CoursesAgree(tangent, track);
}

bool CApproachRules::RunRfTests()
{
    auto& legs = m_approach.legs;
    // An RF leg needs a neighbour on both sides for these tests, so one in first or last place is
    // not examined.
    for (std::size_t i = 1; i + 1 < legs.size(); ++i) {
        CPilotSSALegObject& prev = *legs[i - 1];
        const CPilotSSALegObject& rf = *legs[i];
        if (rf.legType != L::RF)
            continue;
        const CPilotSSALegObject& next = *legs[i + 1];
        // Gives the previous leg its starting fix, which the TF-RF test below reads as the
        // beginning of the track. This writes to the leg, and needs a leg before it, hence i >= 2.
        if ((prev.legType == L::TF || prev.legType == L::RF) && i >= 2)
            SetFromFixFromLeg(prev, *legs[i - 2]);
        const std::string n = FormatString("Leg: %d", static_cast<int>(i + 1));
        const char* failure = nullptr;
        // The chain stops at the first failure, so the user sees one message at a time. Continuity
        // leads because the course tests presume an arc that passes through both fixes.
        if (!TestRfContinuity(prev, rf))
            failure = " leg: Failed RF Continuity Test.";
        else if (prev.legType == L::RF && !TestRfRf(prev, rf, prev.fixKey))
            failure = " Failed RF-RF Inbound Course Change Test.";
        else if (next.legType == L::RF && !TestRfRf(rf, next, rf.fixKey))
            failure = " Failed RF-RF Outbound Course Change Test.";
        else if (prev.legType == L::TF && !TestTangent(rf, prev.fixKey, prev.fromFixKey, prev.fixKey))
            failure = " Failed TF-RF Inbound Course Change Test.";
        else if (next.legType == L::TF && !TestTangent(rf, rf.fixKey, rf.fixKey, next.fixKey))
            failure = " Failed RF-TF Outbound Course Change Test.";
        if (failure) {
            MdnMessageBox(n + failure, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

int CApproachRules::DetectAdvancedApproach()
{
    const auto& legs = m_approach.legs;
    int advanced = 0;
    bool havePrevious = false;
    double previousCourse = 0.0;
    for (std::size_t i = 1; i < legs.size() && !advanced; ++i) {
        if (legs[i]->legType == L::RF) {
            advanced = 1;
            break;
        }
        double course, distance;
        // A pair without positions is skipped and the earlier course kept, so the next known
        // course is compared across the gap.
        if (!LegCourseDistance(*legs[i - 1], *legs[i], course, distance))
            continue;
        if (havePrevious) {
            // Brings the change into 0 to 360 degrees: from 350 to 10 is -340, which becomes 20
            // and counts as a turn, while -0.1 becomes 359.9 and is judged by its closeness to a
            // full turn.
            double diff = std::fmod((course - previousCourse) * kDegPerRad, 360.0);
            if (diff < 0.0)
                diff += 360.0;
            if (diff > kCourseAgreementDeg && diff < 360.0 - kCourseAgreementDeg)
                advanced = 1;
        }
        previousCourse = course;
        havePrevious = true;
    }
    m_approach.advanced = advanced;
    return advanced;
}

void CApproachRules::RemoveEmptyTransitions()
{
    for (CPilotTransList* list : {&m_approach.approachTransitions, &m_approach.missedApproaches})
        for (std::size_t i = list->size(); i-- > 0;)
            if ((*list)[i]->legs.empty())
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
}

void CApproachRules::CoerceFinalSegmentConstraint(CPilotSSALegObject& leg)
{
    static const char kText[] =
        "Altitude for Common legs can only be At or At/Above. Altitude for this leg is "
        "automatically changed to ";
    // Constraints 5 and 6 become the nearest kinds allowed here, 1 (at) and 3 (at or above), and
    // the user is told. Other values pass unchanged.
    if (leg.altConstraint == 5) {
        leg.altConstraint = 1;
        MdnMessageBox(std::string(kText) + "At.", MB_OK | MB_ICONINFORMATION, 0, "Altitude Setting");
    } else if (leg.altConstraint == 6) {
        leg.altConstraint = 3;
        MdnMessageBox(std::string(kText) + "At/Above.", MB_OK | MB_ICONINFORMATION, 0, "Altitude Setting");
    }
}

bool CApproachRules::TierBInsertAllowed(std::size_t position) const
{
    const auto& legs = m_approach.legs;
    // The front is open only while no leg of role 0 stands there. The tests run left to right, so
    // legs[0] is not touched when the list is empty.
    if (position == 0)
        return legs.empty() || !AsApproachLeg(legs[0].get()) || AsApproachLeg(legs[0].get())->fixRole != 0;
    if (position >= legs.size())
        return false;
    const A* at = AsApproachLeg(legs[position].get());
    const A* before = AsApproachLeg(legs[position - 1].get());
    // Elsewhere a leg may go only directly in front of the EOA, and not behind a stepdown fix.
    return at && at->fixRole == A::roleEOA && before && before->fixRole != A::roleStepdown;
}

CApproachRules::EAccept CApproachRules::Accept(const SAcceptEntries& entries)
{
    const auto fail = [](const char* text, EAccept what) {
        MdnMessageBox(text);
        return what;
    };
    if (m_approach.airportKey.IsNull(0))
        return fail("Please enter an airport.", needAirport);
    if (m_approach.runwayIdent.empty())
        return fail("Please enter a runway.", needRunway);
    // Approach types 2 and 10 can do without a facility.
    if (m_approach.approachType != 2 && m_approach.approachType != 10 && m_approach.facilityKey.IsNull(0))
        return fail("Please enter a facility.", needFacility);
    if (entries.fafEntryEmpty)
        return fail("Please enter FAF.", needFaf);
    if (entries.eoaEntryEmpty)
        return fail("Please enter EOA.", needEoa);
    // Runs once the required entries are present, so a refusal up to here leaves the approach
    // unchanged. If the RF tests then fail, the empty transitions are already gone and the
    // advanced flag is not updated.
    RemoveEmptyTransitions();
    if (!RunRfTests())
        return rfFailed;
    DetectAdvancedApproach();
    return acceptOk;
}
