/*
 * Turns an edited SID or STAR into the procedure, segment and leg elements of an airport's record.
 * BuildSidStar collects them in a CBuiltProcedure, which owns them until AppendProcedure passes it
 * to AppendBuilt. Segments are written as runway transitions, common legs, then enroute
 * transitions, and the block factories create elements of the matching SID/STAR classes.
 */
#include "DATABASE/PROCEDURES/PilotSidDBRec.h"

#include "DATABASE/PROCEDURES/PilotSidStarData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "DATABASE/PROCEDURES/SSAProcedure.h"

IMPLEMENT_DYNCREATE(CPilotSidDBRec, CPilotProcDBRec)
IMPLEMENT_DYNCREATE(CPilotStarDBRec, CPilotSidDBRec)

CPilotSidDBRec::CPilotSidDBRec(std::uint8_t refDBType) : CPilotProcDBRec(refDBType, kindSidStar) {}

std::unique_ptr<CProcElementBlock<CPDRProcedure>> CPilotSidDBRec::NewProcedureBlock(std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CSidStarProcedure, CPDRProcedure>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralSegment>> CPilotSidDBRec::NewSegmentBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CSidStarSegment, CProceduralSegment>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> CPilotSidDBRec::NewLegBlock(std::size_t count) const
{
    // CPilotSidDB::GetProcedureData casts each leg to CSSALeg and skips those that fail, so the
    // element class here decides whether legs can be read back.
    return std::make_unique<TProcElementBlock<CSidStarLeg, CProceduralLegRecord>>(count);
}

void CPilotSidDBRec::BuildSidStar(CPilotSidStarData& data, CRefBudget* budget, CBuiltProcedure& built) const
{
    auto proc = std::make_unique<CSidStarProcedure>();
    proc->SetOwner(m_pOwner);
    proc->SetProcedureKind(CPDRProcedure::kindSidStar);
    proc->SetNameFromData(data);
    // Taken before the move below; the object keeps its address when ownership passes to built, so
    // header stays usable.
    CSidStarProcedure& header = *proc;
    built.procedure = std::move(proc);
    // Two runway transitions, common legs and one enroute transition make 4. The count must equal
    // the number of addSegment calls below, since it also decides which segment is marked as last.
    const std::size_t total =
        data.runwayTransitions.size() + data.enrouteTransitions.size() + (data.legs.empty() ? 0 : 1);
    header.SetSegmentCount(static_cast<std::uint8_t>(total));
    const auto makeLeg = [&]() -> CSSALeg& {
        auto leg = std::make_unique<CSidStarLeg>();
        leg->SetReferenceType(m_nRefDB);
        return AddLeg(built, std::move(leg), data.pilotSet, budget);
    };
    std::size_t index = 0;
    const auto addSegment = [&](const CPilotLegList& legs,
                                const std::function<void(CSidStarSegment&)>& setHeader) {
        auto seg = std::make_unique<CSidStarSegment>();
        seg->SetOwner(m_pOwner);
        setHeader(*seg);
        header.AppendSegment(seg.get());
        // With four segments, the first three get 0x40 and the fourth 0xC0.
        AddSegmentLegs(built, *seg, legs, ++index == total ? 0xC0 : 0x40, true, makeLeg);
        // The procedure was given only a raw pointer to the segment, so built must keep the
        // segment alive.
        built.segments.push_back(std::move(seg));
    };
    for (std::size_t t = 0; t < data.runwayTransitions.size(); ++t)
        addSegment(data.runwayTransitions[t]->legs,
                   [&](CSidStarSegment& seg) { seg.SetRunwayTransitionHeader(static_cast<int>(t), data); });
    if (!data.legs.empty())
        addSegment(data.legs, [&](CSidStarSegment& seg) { seg.SetCommonHeader(0, data); });
    for (std::size_t t = 0; t < data.enrouteTransitions.size(); ++t)
        addSegment(data.enrouteTransitions[t]->legs,
                   [&](CSidStarSegment& seg) { seg.SetEnrouteTransitionHeader(static_cast<int>(t), data); });
}

void CPilotSidDBRec::AppendProcedure(CPilotSidStarData& data)
{
    CBuiltProcedure built;
    BuildSidStar(data, nullptr, built);
    AppendBuilt(built);
}
