/*
 * Keeps one airport's pilot procedures consistent in three places: the procedure, segment and leg
 * objects, the packed bytes made from them, and the reference slots they use in the pilot set.
 * Changes are made to the objects first, then the counts are set, and Rebuild packs the result.
 * AppendBuilt and RemoveProcedure also keep the end marks right, with 3 on the last leg of the
 * record and 2 on the last leg of a procedure that another follows. AddLeg and AddSegmentLegs
 * serve derived records when they build a new procedure.
 */
#include "DATABASE/PROCEDURES/PilotProcDBRec.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotSSALegObject.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "platform/core/Exceptions.h"

IMPLEMENT_DYNAMIC(CPilotProcDBRec, CProceduralDataRecord)

namespace {
// Must add up the same parts that packing writes: the procedure header, then each segment's header
// and its legs. Header lengths depend on the group, and a segment's also on its route type.
std::size_t ProcedurePackedSize(const CPDRProcedure& proc, int group)
{
    std::size_t size = static_cast<std::size_t>(CPDRProcedure::GetHeaderLengthForGroup(group));
    const auto& segs = proc.GetSegmentList();
    for (int s = 0; s < segs.GetSize(); ++s) {
        const CProceduralSegment* seg = segs.GetAt(s);
        size +=
            static_cast<std::size_t>(CProceduralSegment::GetHeaderLengthForType(seg->GetRouteType(), group));
        const auto& legs = seg->GetLegList();
        for (int l = 0; l < legs.GetSize(); ++l)
            size += static_cast<std::size_t>(legs.GetAt(l)->ComputePackedLength());
    }
    return size;
}

int LegCountOf(const CPDRProcedure& proc)
{
    int legs = 0;
    const auto& segs = proc.GetSegmentList();
    for (int s = 0; s < segs.GetSize(); ++s)
        legs += segs.GetAt(s)->GetLegList().GetSize();
    return legs;
}

// Searches from the back because a segment can be empty; the mark then belongs to the last leg of
// an earlier one. Returns null if the procedure has no legs.
CProceduralLegRecord* LastLegOf(const CPDRProcedure& proc)
{
    const auto& segs = proc.GetSegmentList();
    for (int s = segs.GetSize() - 1; s >= 0; --s) {
        const auto& legs = segs.GetAt(s)->GetLegList();
        if (!legs.IsEmpty())
            return legs.GetAt(legs.GetSize() - 1);
    }
    return nullptr;
}
}  // namespace

CPilotProcDBRec::CPilotProcDBRec(std::uint8_t refDBType, int kind) : m_nRefDB(refDBType)
{
    m_nKind = kind;
}

CPilotProcDBRec::~CPilotProcDBRec() = default;

void CPilotProcDBRec::BuildProcedures()
{
    CProceduralDataRecord::BuildProcedures();
    CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    // Legs made from packed bytes need the pilot set handed to them after the base class has
    // created them. A record without an owner leaves them as they are.
    if (set)
        ForEachLeg([set](CSSALeg& leg, CPDRProcedure&, CProceduralSegment&) { leg.SetPilotSet(set); });
}

std::string CPilotProcDBRec::GetProcID(int index) const
{
    std::string id = CProceduralDataRecord::GetProcID(index);
    TrimTrailingSpaces(id);
    return id;
}

// Prefers the cached copy of the airport reference and looks up the slot when there is none. A
// missing or free slot gives an empty string.
std::string CPilotProcDBRec::GetAirportIdent() const
{
    if (m_pAirportRef)
        return m_pAirportRef->GetID();
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    const CPilotRefDBRec* slot = FindReferenceSlot(set, m_nAirportType, m_nAirportIndex);
    return slot && !slot->IsFree() ? slot->GetID() : std::string();
}

// Stores both numbers high byte first: type 245 and slot 3 become 00 F5 00 03.
void CPilotProcDBRec::SetLinkBytes(std::uint16_t type, std::uint16_t slot)
{
    PutBE16(type, m_link);
    PutBE16(slot, m_link + 2);
}

// Copies the full size of m_image, so the source must be at least that long.
void CPilotProcDBRec::SetImage(const unsigned char* image)
{
    std::memcpy(m_image, image, sizeof m_image);
}

// Takes a slot in the reference database for the airport and records it in the airport fields, the
// link bytes, the cached copy and the image. These are set together and only once the slot is
// obtained, so a failure leaves the record unchanged.
bool CPilotProcDBRec::SetAirportReference(const CVkrDatabaseKey& airportKey, CDatabaseSet* pilotSet)
{
    CPilotRefDB* db = FindReferenceDB(pilotSet, m_nRefDB);
    CPilotRefDBRec ref(m_nRefDB);
    if (!db || !FillReferenceFromKey(pilotSet, airportKey, ref))
        return false;
    const int slot = db->AddFromRecord(ref);
    if (slot < 0)
        return false;
    SetAirport(m_nRefDB, static_cast<std::uint16_t>(slot));
    SetLinkBytes(m_nRefDB, static_cast<std::uint16_t>(slot));
    db->GetRefRecordCopy(slot, m_pAirportRef);
    std::memcpy(m_image, db->GetSlot(slot)->GetImage(), sizeof m_image);
    return true;
}

// Releases the slot but leaves the record's type, index and cached copy as they were; they should
// not be used for lookups afterwards, because the slot may then belong to something else.
void CPilotProcDBRec::FreeAirportReference()
{
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    if (CPilotRefDB* db = FindReferenceDB(set, m_nAirportType))
        db->DeleteRecord(m_nAirportIndex);
}

void CPilotProcDBRec::RefreshAndCheck(CDatabaseSet* pilotSet, bool check)
{
    // Dropped before the lookup, so that a slot since freed does not leave an outdated copy
    // behind.
    m_pAirportRef.reset();
    const CDatabaseSet* set = pilotSet ? pilotSet : (m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr);
    const CPilotRefDB* db = FindReferenceDB(set, m_nAirportType);
    const CPilotRefDBRec* slot = db ? db->GetSlot(m_nAirportIndex) : nullptr;
    if (!slot || slot->IsFree())
        return;
    db->GetRefRecordCopy(m_nAirportIndex, m_pAirportRef);
    if (check && m_pAirportRef)
        m_pAirportRef->CheckAgainstNavDB(pilotSet, 0x4800002);
}

// A negative procedure index visits all procedures, and one past the end visits none. Legs that
// are not CSSALeg are passed over. The callback must not add or remove legs, as the loop goes by
// position.
void CPilotProcDBRec::ForEachLeg(const std::function<void(CSSALeg&, CPDRProcedure&, CProceduralSegment&)>& fn,
                                 int procedure) const
{
    for (int p = 0; p < m_procedures.GetSize(); ++p) {
        if (procedure >= 0 && p != procedure)
            continue;
        CPDRProcedure* proc = m_procedures.GetAt(p);
        const auto& segs = proc->GetSegmentList();
        for (int s = 0; s < segs.GetSize(); ++s) {
            CProceduralSegment* seg = segs.GetAt(s);
            const auto& legs = seg->GetLegList();
            for (int l = 0; l < legs.GetSize(); ++l)
                if (auto* leg = dynamic_cast<CSSALeg*>(legs.GetAt(l)))
                    fn(*leg, *proc, *seg);
        }
    }
}

// Counts the slots a procedure occupies, for example 5 for three legs with fixes, one of them an
// RF leg with an arc centre, plus the facility. A fix used by two legs counts twice. With a
// negative index all legs are counted but no facility.
int CPilotProcDBRec::CountHeldReferences(int index) const
{
    int held = 0;
    ForEachLeg(
        [&held](CSSALeg& leg, CPDRProcedure&, CProceduralSegment&) {
            std::uint16_t type = 0, slot = 0;
            leg.GetFixRef(type, slot);
            // Slots 0 and 0xFFFF both mean that no reference is held.
            held += slot != 0 && slot != 0xFFFF && leg.GetFixReference() ? 1 : 0;
            leg.GetArcCenterRef(type, slot);
            held += !leg.IsContinuation() && leg.GetLegType() == CProceduralLegRecord::legRF && slot != 0 &&
                            slot != 0xFFFF
                        ? 1
                        : 0;
        },
        index);
    if (m_nKind == kindApproach && index >= 0 && index < m_procedures.GetSize()) {
        const CPDRProcedure* proc = m_procedures.GetAt(index);
        held += proc->GetFacilityTypeCode() != 0 && proc->GetFacilityIndex() != 0 &&
                        proc->GetFacilityIndex() != 0xFFFF
                    ? 1
                    : 0;
    }
    return held;
}

void CPilotProcDBRec::RemoveProcedure(int index)
{
    if (index < 0 || index >= m_procedures.GetSize())
        throw CInvalidArgException();
    // References are given back while the legs still exist, since they alone know which slots they
    // hold.
    ForEachLeg([](CSSALeg& leg, CPDRProcedure&, CProceduralSegment&) { leg.FreeReferences(); }, index);
    if (m_nKind == kindApproach) {
        const CPDRProcedure* proc = m_procedures.GetAt(index);
        const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
        if (CPilotRefDB* db = FindReferenceDB(set, proc->GetFacilityTypeCode()))
            db->DeleteRecord(proc->GetFacilityIndex());
    }
    const int count = m_procedures.GetSize();
    // When the last procedure goes, the one before it becomes the end of the record and its mark
    // changes from 2 to 3. Removing an earlier one leaves the marks right as they are.
    if (index > 0 && index == count - 1)
        if (CProceduralLegRecord* last = LastLegOf(*m_procedures.GetAt(index - 1)))
            last->SetEndMark(3);
    const CPDRProcedure* proc = m_procedures.GetAt(index);
    // Taken before RemoveAt, after which the procedure can no longer be relied on.
    const int segments = proc->GetSegmentList().GetSize();
    const int legs = LegCountOf(*proc);
    m_procedures.RemoveAt(index);
    SetCounts(count - 1, m_nSegmentCount - segments, m_nLegCount - legs);
    Rebuild();
}

// Gives the packed size the record would have with one procedure added and another left out,
// without changing anything, so a size limit can be checked beforehand. A removed value of -1
// matches no procedure and keeps them all.
std::size_t CPilotProcDBRec::MeasureWith(const CBuiltProcedure& added, int removed) const
{
    const int group = GetGroup();
    std::size_t size =
        static_cast<std::size_t>(GetHeaderLength()) + ProcedurePackedSize(*added.procedure, group);
    for (int p = 0; p < m_procedures.GetSize(); ++p)
        if (p != removed)
            size += ProcedurePackedSize(*m_procedures.GetAt(p), group);
    return size + TrailingSize();
}

// The record borrows the built objects just long enough for Rebuild to pack them, because built
// still owns them. Keep it alive until this returns.
void CPilotProcDBRec::AppendBuilt(CBuiltProcedure& built)
{
    // The former last procedure is now followed by another, so its mark 3 becomes 2. The new one
    // brings its own end mark from the build.
    if (!m_procedures.IsEmpty())
        if (CProceduralLegRecord* last = LastLegOf(*m_procedures.GetAt(m_procedures.GetSize() - 1)))
            last->SetEndMark(2);
    const int segments = built.procedure->GetSegmentList().GetSize();
    AppendProcedure(built.procedure.get());
    SetCounts(m_procedures.GetSize(), m_nSegmentCount + segments, m_nLegCount + LegCountOf(*built.procedure));
    Rebuild();
}

// Packs the current objects and loads the record again from those bytes. Set the counts first, and
// do not keep procedure or leg pointers across this call.
void CPilotProcDBRec::Rebuild()
{
    // With nothing to pack, the record shrinks to its header and the old bytes are cleared so they
    // cannot be read as procedures.
    if (m_procedures.IsEmpty()) {
        if (m_pStore)
            m_pStore->packed.clear();
        ClearProcedures();
        m_nRecordLength = static_cast<std::uint16_t>(GetHeaderLength());
        return;
    }
    const std::vector<unsigned char> bytes = PackProcedures();
    SetPackedProcedures(bytes.data(), bytes.size());
}

// For changes made directly to segments, such as removed legs, where the stored counts no longer
// match the objects.
void CPilotProcDBRec::RecountAndRebuild()
{
    int segments = 0, legs = 0;
    for (int p = 0; p < m_procedures.GetSize(); ++p) {
        segments += m_procedures.GetAt(p)->GetSegmentList().GetSize();
        legs += LegCountOf(*m_procedures.GetAt(p));
    }
    SetCounts(m_procedures.GetSize(), segments, legs);
    Rebuild();
}

// Owner, set and budget are in place before the caller loads the leg, as loading is where
// references are taken or counted. The returned reference survives later additions, because the
// vector holds pointers and the leg itself does not move.
CSSALeg& CPilotProcDBRec::AddLeg(CBuiltProcedure& built, std::unique_ptr<CSSALeg> leg, CDatabaseSet* set,
                                 CRefBudget* budget) const
{
    leg->SetOwner(m_pOwner);
    leg->SetPilotSet(set);
    leg->SetReferenceBudget(budget);
    built.legs.push_back(std::move(leg));
    return *built.legs.back();
}

// Writes one record per leg, but two for an FD leg, whose navaid goes into a continuation. The end
// marker must sit on the last record, so for a CD leg followed by an FD leg and end 0xC0 the three
// records get 0, 0 and 0xC0. An empty list writes nothing, and so no marker either.
void AddSegmentLegs(CBuiltProcedure&, CProceduralSegment& segment,
                    const std::vector<std::unique_ptr<CPilotSSALegObject>>& legs, std::uint8_t segmentEnd,
                    bool markLast, const std::function<CSSALeg&()>& makeLeg)
{
    for (std::size_t i = 0; i < legs.size(); ++i) {
        CPilotSSALegObject& leg = *legs[i];
        const std::uint8_t marker = markLast && i + 1 == legs.size() ? segmentEnd : 0;
        CSSALeg& rec = makeLeg();
        if (leg.legType == CPilotSSALegObject::FD) {
            rec.LoadFromLegObject(leg, 0);
            segment.AppendLeg(&rec);
            CSSALeg& cont = makeLeg();
            cont.PackNavaidContinuation(leg, marker);
            segment.AppendLeg(&cont);
        } else {
            rec.LoadFromLegObject(leg, marker);
            segment.AppendLeg(&rec);
        }
    }
}
