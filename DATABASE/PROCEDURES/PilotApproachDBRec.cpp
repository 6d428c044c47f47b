/*
 * Turns an approach's editable data into procedure, segment and leg objects and appends them to an
 * airport's record. BuildApproach makes the objects inside a CBuiltProcedure, and AppendBuilt of
 * the base class joins them to the record and repacks it. The form for system types 3 and 4 keeps
 * the facility class in the procedure header; the other form puts it in a continuation record that
 * closes the final approach. The block factories choose the same leg class for the system type in
 * force, so packed legs are read back in the form they were written.
 */
#include "DATABASE/PROCEDURES/PilotApproachDBRec.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/NAVDB/JeppBaseNavaidRec.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/ApproachLeg.h"
#include "DATABASE/PROCEDURES/PilotApproachData.h"
#include "DATABASE/PROCEDURES/PilotApproachLegObject.h"
#include "DATABASE/PROCEDURES/SSAProcedure.h"
#include "platform/core/AppState.h"

IMPLEMENT_DYNCREATE(CPilotApproachDBRec, CPilotProcDBRec)

namespace {
bool IsTierC(int systemType)
{
    return systemType == 3 || systemType == 4;
}
}  // namespace

CPilotApproachDBRec::CPilotApproachDBRec() : CPilotProcDBRec(245, kindApproach) {}

std::unique_ptr<CProcElementBlock<CPDRProcedure>> CPilotApproachDBRec::NewProcedureBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CApproachProcedure, CPDRProcedure>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralSegment>> CPilotApproachDBRec::NewSegmentBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CApproachSegment, CProceduralSegment>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> CPilotApproachDBRec::NewLegBlock(
    std::size_t count) const
{
    if (IsTierC(GetAppState().GetSystemType()))
        return std::make_unique<TProcElementBlock<CTCApproachLeg, CProceduralLegRecord>>(count);
    return std::make_unique<TProcElementBlock<CTBApproachLeg, CProceduralLegRecord>>(count);
}

// The first matching flag wins, in the order 0x04, 0x10, 0x20, 0x80: flags 0x14 give 0x10, not
// 0x40. A null key, a set that cannot be found and a record that is not a navaid all give 0.
std::uint8_t CPilotApproachDBRec::FacilityClassOf(const CPilotApproachData& data)
{
    if (data.facilityKey.IsNull(0))
        return 0;
    const CDatabaseSet* set = SetOfKeyKind(data.pilotSet, data.facilityKey);
    const auto* navaid =
        set ? dynamic_cast<const CJeppBaseNavaidRec*>(set->GetRecord(data.facilityKey)) : nullptr;
    if (!navaid)
        return 0;
    const std::uint8_t flags = navaid->GetTypeFlags();
    if (flags & 0x04)
        return 0x10;
    if (flags & 0x10)
        return 0x40;
    if (flags & 0x20)
        return 0x80;
    if (flags & 0x80)
        return 0x20;
    return 0;
}

// The objects are owned by built and linked to each other by plain pointers, so built must outlive
// their use. Segments are made in the order final approach, approach transitions, missed
// approaches, and the end markers depend on that order.
void CPilotApproachDBRec::BuildApproach(CPilotApproachData& data, bool tc, CRefBudget* budget,
                                        CBuiltProcedure& built) const
{
    CDatabaseSet* set = data.pilotSet;
    auto proc = std::make_unique<CApproachProcedure>();
    proc->SetOwner(m_pOwner);
    proc->SetProcedureKind(CPDRProcedure::kindApproach);
    proc->SetHeaderFromData(data, budget);
    CApproachProcedure& header = *proc;
    built.procedure = std::move(proc);
    const std::size_t others = data.approachTransitions.size() + data.missedApproaches.size();
    // The count is held in 8 bits, which leaves room for 254 transitions and missed approaches
    // beside the final approach.
    header.SetSegmentCount(static_cast<std::uint8_t>(others + 1));
    const auto makeLeg = [&]() -> CSSALeg& {
        std::unique_ptr<CSSALeg> leg;
        if (tc)
            leg = std::make_unique<CTCApproachLeg>();
        else
            leg = std::make_unique<CTBApproachLeg>();
        return AddLeg(built, std::move(leg), set, budget);
    };
    const auto newSegment = [&]() -> CApproachSegment& {
        auto seg = std::make_unique<CApproachSegment>();
        seg->SetOwner(m_pOwner);
        CApproachSegment& ref = *seg;
        built.segments.push_back(std::move(seg));
        header.AppendSegment(&ref);
        return ref;
    };

    CApproachSegment& final = newSegment();
    final.SetFinalApproachHeader(0, data);
    // 0xC0 marks the end of the whole procedure and 0x40 the end of a segment with another after
    // it. The final approach is last only when there are no transitions and no missed approaches.
    const std::uint8_t finalEnd = others > 0 ? 0x40 : 0xC0;
    // Passing tc as markLast leaves the legs unmarked in the older form, where the continuation
    // added below is the last record and takes the marker.
    AddSegmentLegs(built, final, data.legs, finalEnd, tc, makeLeg);
    // FAF and EOA kinds are entered on the legs but stored once in the header. Should several legs
    // have the role, the last one decides.
    for (const auto& leg : data.legs) {
        const auto* appr = dynamic_cast<const CPilotApproachLegObject*>(leg.get());
        if (appr && appr->fixRole == CPilotApproachLegObject::roleFAF)
            header.SetFafKind(appr->fafKind);
        if (appr && appr->fixRole == CPilotApproachLegObject::roleEOA)
            header.SetEoaKind(appr->eoaKind);
    }
    const std::uint8_t facilityClass = FacilityClassOf(data);
    if (tc) {
        // An approach without a known facility class is stored as 0x10 in this form.
        header.SetExtFlags(facilityClass ? facilityClass : 0x10);
    } else {
        CSSALeg& cont = makeLeg();
        cont.SetConstraintByte(finalEnd);
        cont.SetLegTypeByte(0x22);
        cont.SetLegFlags(static_cast<std::uint8_t>(facilityClass | 0x02));
        final.AppendLeg(&cont);
    }
    // Runs on through both lists, so just the last segment overall gets 0xC0. With 2 transitions
    // and 1 missed approach, others is 3 and the missed approach at index 2 closes the procedure.
    std::size_t index = 0;
    const auto addTransitions = [&](const CPilotTransList& list, bool missed) {
        for (std::size_t t = 0; t < list.size(); ++t, ++index) {
            CApproachSegment& seg = newSegment();
            if (missed)
                seg.SetMissedApproachHeader(static_cast<int>(t), data);
            else
                seg.SetApproachTransitionHeader(static_cast<int>(t), data);
            AddSegmentLegs(built, seg, list[t]->legs, index + 1 == others ? 0xC0 : 0x40, true, makeLeg);
        }
    };
    addTransitions(data.approachTransitions, false);
    addTransitions(data.missedApproaches, true);
}

// The null budget makes the references real ones instead of merely counted. The built objects die
// with this call, so AppendBuilt has to repack the record before returning.
void CPilotApproachDBRec::AppendTCProcedure(CPilotApproachData& data)
{
    CBuiltProcedure built;
    BuildApproach(data, true, nullptr, built);
    AppendBuilt(built);
}

void CPilotApproachDBRec::AppendProcedure(CPilotApproachData& data)
{
    if (IsTierC(GetAppState().GetSystemType())) {
        AppendTCProcedure(data);
        return;
    }
    CBuiltProcedure built;
    BuildApproach(data, false, nullptr, built);
    AppendBuilt(built);
}
