/*
 * Moves approaches between the editable data object and the packed airport records, and converts
 * stored ones to the form of system types 3 and 4. Adding and replacing go through the inherited
 * StoreProcedure, while Build and ListSegments supply the approach layout; GetApproachData is the
 * way back and folds continuation records into the legs they belong to. The listing methods hand
 * out keys whose parts 1 and 2 are the record and procedure index GetApproachData takes. The
 * conversions edit leg objects in place and then rebuild the records, since the packed bytes would
 * otherwise still hold the old legs.
 */
#include "DATABASE/PROCEDURES/PilotApproachDB.h"

#include <cmath>
#include <cstdio>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/PilotRefDBRec.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotApproachDBRec.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/PilotProcResult.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "DATABASE/PROCEDURES/SSAProcedure.h"
#include "foundation/Geodesy.h"
#include "platform/core/AppState.h"

IMPLEMENT_DYNCREATE(CPilotApproachDB, CPilotSSADB)

namespace {
bool IsTierC()
{
    const int type = GetAppState().GetSystemType();
    return type == 3 || type == 4;
}

// Types from 0xE0 up take a fixed mask without asking for a category bit. A lower type that has no
// bit gets a wider mask instead of 0, so the key lookup still has categories to search.
std::uint32_t MaskOfTypeByte(std::uint8_t type)
{
    if (type >= 0xE0)
        return 0x6C00000;
    const std::uint32_t bit = CategoryBitOfType(type);
    return bit ? bit : 0x7C0081F;
}

// Narrows the facility lookup to the categories that fit the approach type: 1, 2, 4 and 5 share
// one bit, 3 has its own, and 6 to 9, 11 and 12 share a third. Type 10 would give 0 here, but
// GetApproachData nulls its facility key without a lookup.
std::uint32_t MaskOfApproachType(int type)
{
    switch (type) {
        case 1:
        case 2:
        case 4:
        case 5:
            return 0x1;
        case 3:
            return 0x4;
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
            return 0x800;
        default:
            return 0;
    }
}

std::string TrimmedTransitionName(const CProceduralSegment& seg)
{
    std::string name = seg.GetTransitionName();
    TrimTrailingSpaces(name);
    return name;
}
}  // namespace

CPilotApproachDB::CPilotApproachDB() : CPilotSSADB(238, "Approach", 245, CProceduralDataRecord::kindApproach)
{
    m_eReportKind = EUpdateProcKind::approach;
}

std::unique_ptr<CPilotProcDBRec> CPilotApproachDB::NewRecord() const
{
    return std::make_unique<CPilotApproachDBRec>();
}

void CPilotApproachDB::NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records)
{
    NewRecordsOf<CPilotApproachDBRec>(count, records);
}

// Both casts are unchecked, so the record must come from NewRecord of this class and the data must
// be a CPilotApproachData.
void CPilotApproachDB::Build(CPilotProcDBRec& record, CPilotSSAData& data, CRefBudget* budget,
                             CBuiltProcedure& built) const
{
    static_cast<CPilotApproachDBRec&>(record).BuildApproach(static_cast<CPilotApproachData&>(data), IsTierC(),
                                                            budget, built);
}

// Lists the leg lists in the order BuildApproach writes them: final approach, approach
// transitions, missed approaches. The extra leg stands for the continuation that BuildApproach
// appends to the final approach; the two must agree on when it exists, or sizes worked out from
// this list would not match the record built.
void CPilotApproachDB::ListSegments(const CPilotSSAData& data, std::vector<const CPilotLegList*>& segments,
                                    int& extraLegsInFirst) const
{
    const auto& appr = static_cast<const CPilotApproachData&>(data);
    segments.push_back(&appr.legs);
    // Systems 0-2 end the final approach with the facility continuation.
    extraLegsInFirst = IsTierC() ? 0 : 1;
    for (const auto& t : appr.approachTransitions)
        segments.push_back(&t->legs);
    for (const auto& t : appr.missedApproaches)
        segments.push_back(&t->legs);
}

int CPilotApproachDB::AddProcedure(CPilotApproachData& data)
{
    return StoreProcedure(data, -1);
}

int CPilotApproachDB::ReplaceProcedure(CPilotApproachData& data)
{
    // A negative index becomes 0x7FFFFFFF, because passing -1 through would be the same call as
    // AddProcedure makes.
    return StoreProcedure(data, data.procedureIndex < 0 ? 0x7FFFFFFF : data.procedureIndex);
}

// Fills the object from the stored procedure. Legs and transitions are appended and nothing is
// cleared first, so pass a fresh object, as IsRunwayUsed does for each procedure. With a bad
// record or procedure index just pilotSet is set and the rest stays as it was.
void CPilotApproachDB::GetApproachData(CPilotApproachData& data, int record, int procedure) const
{
    CDatabaseSet* set = GetAppState().GetCurrentPilotSet();
    data.pilotSet = set ? set : GetDatabaseSet();
    const CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return;
    const std::string airport = rec->GetAirportIdent();
    const CPilotRefDBRec* airportRef =
        FindReferenceSlot(GetDatabaseSet(), rec->GetAirportType(), rec->GetAirportIndex());
    // A missing or free airport slot counts as type 0, and MaskOfTypeByte then settles what to
    // search for.
    const std::uint8_t type = airportRef && !airportRef->IsFree() ? airportRef->GetTypeByte() : 0;
    data.airportKey =
        FindNavProcedureKey(rec->GetAirportType(), rec->GetAirportIndex(), MaskOfTypeByte(type));
    const CPDRProcedure* proc = rec->GetProcedure(procedure);
    data.approachType = static_cast<std::uint8_t>(proc->GetApproachTypeCode());
    // Holds 0 or 2 here, not 0 or 1; test it for nonzero.
    data.fafAltitudeEntered = proc->GetExtFlags() & 0x02;
    if (data.approachType == 10)
        data.facilityKey.SetNull();
    else
        data.facilityKey = FindNavProcedureKey(proc->GetFacilityTypeCode(), proc->GetFacilityIndex(),
                                               MaskOfApproachType(data.approachType));
    data.advanced = (proc->GetApproachFlagByte() & 0x04) ? 1 : 0;
    const int eoaKind = proc->GetApproachFlagByte() & 0x03;
    // The masked bit is used unshifted because the leg object's fafKind has the same values: 4 for
    // a database fix, 0 for a point by coordinates.
    const int fafKind = proc->GetExtFlags() & 0x04;
    const auto& segs = proc->GetSegmentList();
    for (int s = 0; s < segs.GetSize(); ++s) {
        const CProceduralSegment* seg = segs.GetAt(s);
        // The high nibble of the route type tells the segment's part: 0x70 final approach, 0x80
        // approach transition, 0x90 missed approach. A route type of 0x83, for example, gives 0x80
        // and opens a new approach transition; segments with another nibble are left out.
        const int nibble = seg->GetRouteType() & 0xF0;
        CPilotLegList* legs = nullptr;
        if (nibble == 0x70) {
            data.runwayIdent = RunwayCodeToText(seg->GetTransitionCode());
            TrimTrailingSpaces(data.runwayIdent);
            legs = &data.legs;
        } else if (nibble == 0x80 || nibble == 0x90) {
            auto trans = std::make_unique<CPilotSSATrans>();
            trans->ident = TrimmedTransitionName(*seg);
            // The pointer stays valid after the transition is moved into its list, since moving
            // the unique_ptr does not move the object it owns.
            legs = &trans->legs;
            (nibble == 0x80 ? data.approachTransitions : data.missedApproaches).push_back(std::move(trans));
        } else {
            continue;
        }
        const auto& records = seg->GetLegList();
        for (int l = 0; l < records.GetSize(); ++l) {
            const auto* leg = dynamic_cast<const CSSALeg*>(records.GetAt(l));
            if (!leg)
                continue;
            // The facility continuation of systems 3 and 4 carries the FAF altitude flag.
            if (nibble == 0x70 && leg->IsContinuation() && leg->GetLegType() == 2 && IsTierC()) {
                data.fafAltitudeEntered = leg->GetLegFlags() & 0x01;
                continue;
            }
            auto obj = std::make_unique<CPilotApproachLegObject>();
            // Both kinds belong to the procedure header, not to the leg, so they are copied to the
            // object before the leg is unpacked into it.
            obj->eoaKind = eoaKind;
            obj->fafKind = fafKind;
            leg->UnpackToLegObject(airport, *obj);
            // Continuations do not become legs of their own. An FD leg is stored as two records by
            // AddSegmentLegs, and this joins them again; the check for an empty list covers a
            // continuation with no leg before it.
            if (obj->continuation) {
                // A navaid continuation gives its navaid to the FD leg before it.
                if (leg->GetLegType() == 0 && !legs->empty() &&
                    legs->back()->legType == CPilotSSALegObject::FD)
                    legs->back()->navaidKey = obj->navaidKey;
                continue;
            }
            // A FAF given by coordinates and an EOA of whatever kind are named after the runway.
            // This relies on runwayIdent having been set when the segment was opened.
            if (nibble == 0x70 && ((obj->fixRole == CPilotApproachLegObject::roleFAF && obj->fafKind == 0) ||
                                   obj->fixRole == CPilotApproachLegObject::roleEOA))
                obj->pointName = data.runwayIdent;
            legs->push_back(std::move(obj));
        }
    }
}

// Unpacks each approach of the airport in turn until one matches. The comparison is exact and
// stored identifiers have their trailing spaces trimmed, so pass the runway without padding. An
// airport without a record gives false.
bool CPilotApproachDB::IsRunwayUsed(const std::string& airportIdent, const std::string& runway) const
{
    const int index = FindRecordByIdent(airportIdent);
    const CPilotProcDBRec* rec = GetProcRecord(index);
    for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
        CPilotApproachData data;
        GetApproachData(data, index, j);
        if (data.runwayIdent == runway)
            return true;
    }
    return false;
}

void CPilotApproachDB::ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                                      std::uint8_t runwayCode, CStringArray& names, CKeyList& keys) const
{
    CStringArray first, second, third, fourth;
    ListApproaches(airportKey, keyTemplate, runwayCode, first, second, keys, third, fourth);
    // The caller's key list may already hold entries, so this call's keys are counted from the
    // end. With 2 keys before and 3 added, 5 - 3 = 2 is the index of the first new one.
    const int firstKey = keys.GetSize() - static_cast<int>(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        const CVkrDatabaseKey& key = *keys.GetAt(firstKey + static_cast<int>(i));
        names.push_back("Approach  " + GetProcRecord(key.m_nPart[1])->GetProcID(key.m_nPart[2]));
    }
}

void CPilotApproachDB::ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                                      std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                      CKeyList& keys) const
{
    CStringArray third, fourth;
    ListApproaches(airportKey, keyTemplate, runwayCode, names1, names2, keys, third, fourth);
}

// The other two overloads end here. Names and keys are appended in step, one entry per approach in
// each list, so equal offsets from where the call began refer to the same approach.
void CPilotApproachDB::ListApproaches(const CVkrDatabaseKey& airportKey, const CVkrDatabaseKey& keyTemplate,
                                      std::uint8_t runwayCode, CStringArray& names1, CStringArray& names2,
                                      CKeyList& keys, CStringArray& names3, CStringArray& names4) const
{
    CVkrDatabaseKey key = keyTemplate;
    const int index = FindAirportRecordKey(airportKey, key);
    const CPilotProcDBRec* rec = GetProcRecord(index);
    for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
        const CPDRProcedure* proc = rec->GetProcedure(j);
        // Code 0 lists every approach; another code must equal the procedure's runway code.
        if (runwayCode != 0 && runwayCode != proc->GetApproachRunwayCode())
            continue;
        const std::string id = rec->GetProcID(j);
        if (runwayCode != 0) {
            names1.push_back("Approach");
            names2.push_back(id);
        } else {
            // Without a runway filter the identifier is split after three characters and the
            // blanks that follow are dropped: "ILS  27R" gives "ILS" and "27R". An identifier with
            // nothing after its third character gives an empty second column.
            names1.push_back(id.substr(0, 3));
            const std::size_t rest = id.find_first_not_of(' ', std::min<std::size_t>(3, id.size()));
            names2.push_back(rest == std::string::npos ? std::string() : id.substr(rest));
        }
        names3.push_back(proc->GetAdvText());
        names4.push_back(proc->GetReqAprText());
        // Starts again from the template for each approach, so the other key parts stay the
        // caller's while parts 1 and 2 locate the procedure.
        CVkrDatabaseKey k = keyTemplate;
        k.m_nPart[1] = index;
        k.m_nPart[2] = j;
        keys.Add(k);
    }
}

// Hands out modifiable objects although the method is const, and does not repack what the callback
// changes. Callers that edit must rebuild the records themselves, after the walk and not inside
// the callback, as the walk still holds pointers into the record.
void CPilotApproachDB::ForEachApproachSegment(
    const std::function<void(CPilotProcDBRec&, CPDRProcedure&, CProceduralSegment&)>& fn) const
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        CPilotProcDBRec* rec = GetProcRecord(i);
        for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
            CPDRProcedure* proc = rec->GetProcedure(j);
            const auto& segs = proc->GetSegmentList();
            for (int s = 0; s < segs.GetSize(); ++s)
                if (segs.GetAt(s)->GetRouteType() > 0x6F)
                    fn(*rec, *proc, *segs.GetAt(s));
        }
    }
}

// Takes the slope from FAF to EOA as atan2 of height difference over distance. The check runs
// after each segment, so the two fixes may lie in different segments of one procedure.
void CPilotApproachDB::ComputeFinalApproachAngles()
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        CPilotProcDBRec* rec = GetProcRecord(i);
        for (int j = 0; rec && j < rec->GetProcedureCount(); ++j) {
            // FAF and EOA are found anew in every procedure.
            bool haveFaf = false;
            CSSALeg* eoa = nullptr;
            CDbLatLon fafLat, fafLon, eoaLat, eoaLon;
            std::uint16_t fafAlt = 0xFFFF, eoaAlt = 0xFFFF;
            const auto& segs = rec->GetProcedure(j)->GetSegmentList();
            for (int s = 0; s < segs.GetSize(); ++s) {
                const CProceduralSegment* seg = segs.GetAt(s);
                if (seg->GetRouteType() <= 0x6F)
                    continue;
                const auto& legs = seg->GetLegList();
                for (int l = 0; l < legs.GetSize(); ++l) {
                    auto* leg = dynamic_cast<CSSALeg*>(legs.GetAt(l));
                    if (!leg || leg->IsContinuation())
                        continue;
                    // 0xFFFF stands for no altitude, either because the leg's altitude kind is 0
                    // or because that value is stored; such a fix gives no angle.
                    const std::uint16_t alt = leg->GetAltitudeKind() != 0 ? leg->GetAltitude1() : 0xFFFF;
                    if (leg->GetFixRole() == 1) {
                        // A further FAF leg replaces the earlier one, and if its position cannot
                        // be found the procedure counts as having no FAF. An EOA without a
                        // position is passed over instead.
                        haveFaf = leg->GetFixPosition(fafLat, fafLon);
                        fafAlt = alt;
                    } else if (leg->GetFixRole() == 3 && leg->GetFixPosition(eoaLat, eoaLon)) {
                        eoa = leg;
                        eoaAlt = alt;
                    }
                }
                if (!eoa || !haveFaf || fafAlt == 0xFFFF || eoaAlt == 0xFFFF)
                    continue;
                double course = 0.0, metres = 0.0;
                GetCourseDistance(fafLat.GetRadians(), fafLon.GetRadians(), eoaLat.GetRadians(),
                                  eoaLon.GetRadians(), course, metres);
                // Metres are divided by 0.3048 so that both sides are in feet. With the FAF at
                // 2000, the EOA at 400 and 9304 m between them, that is atan2(1600, 30525), about
                // 0.0524 radians or 3 degrees. Being atan2, it also copes with a distance of 0.
                const double angle =
                    std::atan2(static_cast<double>(fafAlt) - static_cast<double>(eoaAlt), metres / 0.3048);
                eoa->SetExtensionWord2(static_cast<std::uint16_t>(RadiansToSemicircle(angle)));
            }
        }
        if (rec)
            rec->Rebuild();
    }
}

// Gives each stepdown fix its own pilot waypoint and points the leg at it. The leg type is changed
// first, so a leg whose waypoint cannot be added still gets the new type but keeps its old fix
// reference.
void CPilotApproachDB::CreateStepdownWaypoints(const StepdownWaypointAdder& add)
{
    // Shared by all legs of the run, so the search for a free name goes on from where the last one
    // stopped. The counter moves only when a name is refused; the leg after a successful add
    // therefore tries the same name, gets -2 and steps on, from SD004 to SD005 for instance.
    int n = 0;
    const auto name = [&n] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%03d", "SD", n % 1000);
        return std::string(buf);
    };
    CDatabaseSet* set = GetDatabaseSet();
    ForEachApproachSegment([&](CPilotProcDBRec&, CPDRProcedure&, CProceduralSegment& seg) {
        const auto& legs = seg.GetLegList();
        for (int l = 0; l < legs.GetSize(); ++l) {
            auto* leg = dynamic_cast<CSSALeg*>(legs.GetAt(l));
            if (!leg || leg->IsContinuation() || leg->GetFixRole() != 2)
                continue;
            leg->SetLegTypeCode(16);
            CDbLatLon lat, lon, refLat, refLon;
            leg->GetFixPosition(lat, lon);
            std::string refIdent;
            // The first leg of a segment has no predecessor, so its waypoint is added with an
            // empty reference name and default reference coordinates.
            if (l > 0)
                if (const auto* prev = dynamic_cast<const CSSALeg*>(legs.GetAt(l - 1))) {
                    refIdent = prev->GetFixIdent();
                    prev->GetFixPosition(refLat, refLon);
                }
            int index = -2;
            // At most every name of the form once.
            for (int tries = 0; tries < 1000 && index == -2; ++tries) {
                // An empty callback acts like a failed add: -1 ends the loop at once and the leg
                // keeps its reference.
                index = add ? add(name(), lat, lon, refIdent, refLat, refLon, leg->GetFixTypeByte()) : -1;
                if (index == -2)
                    ++n;
            }
            if (index < 0)
                continue;
            const CBaseDBRec* point = set ? set->GetRecordPtr(241, index) : nullptr;
            if (point)
                leg->ReplaceFixReference(*point, 241);
        }
    });
    // Repacks every record once the walk is over, so the walk does not run over lists that are
    // being rebuilt.
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CPilotProcDBRec* rec = GetProcRecord(i))
            rec->Rebuild();
}

void CPilotApproachDB::MarkEndOfApproachLegs()
{
    ForEachApproachSegment([](CPilotProcDBRec&, CPDRProcedure&, CProceduralSegment& seg) {
        const auto& legs = seg.GetLegList();
        for (int l = 0; l < legs.GetSize(); ++l)
            if (auto* leg = dynamic_cast<CSSALeg*>(legs.GetAt(l));
                leg && !leg->IsContinuation() && leg->GetFixRole() == 3)
                leg->SetLegTypeCode(16);
    });
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CPilotProcDBRec* rec = GetProcRecord(i))
            rec->Rebuild();
}

// Works on continuations of type 2, the records BuildApproach adds to the final approach outside
// system types 3 and 4.
void CPilotApproachDB::RemoveAdvancedLegs()
{
    ForEachApproachSegment([](CPilotProcDBRec&, CPDRProcedure& proc, CProceduralSegment& seg) {
        for (int l = 0; l < seg.GetLegList().GetSize(); ++l) {
            CProceduralLegRecord* leg = seg.GetLegList().GetAt(l);
            if (!leg->IsContinuation() || leg->GetLegType() != 2)
                continue;
            // A segment keeps at least one leg to carry its end marker.
            if (seg.GetLegList().GetSize() == 1)
                break;
            // The high nibble is the facility class, the low one holds the leg's own flags: 0x82
            // leaves 0x80. This must be read before RemoveLeg.
            proc.SetExtFlags(static_cast<std::uint8_t>(leg->GetLegFlags() & 0xF0));
            // The continuation may be the last record of its segment and so carry the end marker;
            // without this step the segment would lose its end.
            if (l > 0)
                seg.GetLegList().GetAt(l - 1)->SetEndMark(leg->GetEndMark());
            seg.RemoveLeg(l);
            // The following leg has moved into this place, so the same index is looked at again.
            --l;
        }
    });
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CPilotProcDBRec* rec = GetProcRecord(i))
            rec->RecountAndRebuild();
}
