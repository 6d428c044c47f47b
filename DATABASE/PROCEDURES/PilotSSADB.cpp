/*
 * Keeps the procedures of one kind per airport and changes them together with the reference
 * database whose slots they hold. Lookups go from a database key to a trimmed airport identifier
 * and from there to a record, and the listing methods walk that record's procedures, segments and
 * legs. Storing runs in two stages: the data is validated, built once on trial and measured
 * against record size and free slots, then built again for real and appended. Derived classes
 * supply the record type, the build and the segment lists. Removal gives reference slots back
 * before the record goes, so the two databases stay in step.
 */
#include "DATABASE/PROCEDURES/PilotSSADB.h"

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/PROCEDURES/PilotProcResult.h"
#include "DATABASE/PROCEDURES/PilotSSAData.h"
#include "DATABASE/PROCEDURES/SSALeg.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

IMPLEMENT_DYNAMIC(CPilotSSADB, CPilotProceduralDB)

namespace {
constexpr int kProgressStep = 100;
using L = CPilotSSALegObject;

// Tells whether an altitude fits its 16-bit word, which carries an offset of 1500 and may not
// exceed 0xFFFE. With the feet flag the range is -1500 to 64034. Without it the value counts
// hundreds: 640 gives (640 + 15) * 100 = 65500 and fits, 641 gives 65600 and does not. The
// no-altitude marker passes before either range is tried.
bool AltitudeFits(int altitude, std::uint8_t feetFlag)
{
    if (altitude == L::kNoAltitude)
        return true;
    if (feetFlag)
        return altitude >= -1500 && altitude <= 0xFFFE - 1500;
    return altitude >= 0 && (altitude + 15) * 100 <= 0xFFFE;
}

// Gives the code of the first limit a leg breaks, or 0, so callers can use the result directly as
// a condition.
int ValidateLeg(const L& leg)
{
    if (leg.speed < 0 || leg.speed > 511)
        return procBadSpeed;
    // The hold length matters only for the three hold types. Writing the test as a negated >= also
    // turns away a NaN, which a plain < 0 would let through. A length of 3276.8 becomes 32768
    // tenths, one past 0x7FFF.
    if (leg.legType == L::HA || leg.legType == L::HF || leg.legType == L::HM) {
        // W3 holds tenths in 15 bits; bit 15 tells minutes.
        if (!(leg.holdLength >= 0.0) || TruncateFieldValue(leg.holdLength * 10.0) > 0x7FFF)
            return procBadHoldLength;
    }
    // For these leg types the first altitude is tested as feet whatever its own flag says. The
    // second altitude keeps its flag.
    const bool terminating =
        leg.legType == L::CA || leg.legType == L::VA || leg.legType == L::FA || leg.legType == L::HA;
    if (!AltitudeFits(leg.altitude1, terminating ? 0x80 : leg.altitude1InFeet) ||
        !AltitudeFits(leg.altitude2, leg.altitude2InFeet))
        return procBadAltitude;
    return 0;
}
}  // namespace

CPilotSSADB::CPilotSSADB(std::uint16_t dbType, const std::string& name, std::uint8_t refDB, int kind)
    : m_nRefDB(refDB), m_nKind(kind)
{
    SetTypeName(name);
    SetDBType(dbType);
}

// Storing goes straight to the CJeppProceduralDB form. Loading uses the same reader as
// ReadArchive, but without progress reports or a cancel flag.
void CPilotSSADB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CJeppProceduralDB::Serialize(ar);
        return;
    }
    ReadProceduralFile(ar, m_nKind, kProgressStep, nullptr, nullptr);
}

void CPilotSSADB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                              int* cancel)
{
    ReadProceduralFile(ar, m_nKind, kProgressStep, fileProgress, cancel);
}

// Gives null for an index out of range and also for a record of another class, so callers test the
// result even inside a loop over valid indexes.
CPilotProcDBRec* CPilotSSADB::GetProcRecord(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    return dynamic_cast<CPilotProcDBRec*>(RecordToHandOut(static_cast<std::size_t>(index)));
}

// The copy comes from the reference slot the record names, not from the procedure record itself. A
// bad index throws, while a missing database or slot only gives false.
bool CPilotSSADB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    const CPilotProcDBRec* rec = GetProcRecord(index);
    if (!rec)
        throw CInvalidArgException();
    const CPilotRefDB* db = FindReferenceDB(GetDatabaseSet(), rec->GetAirportType());
    if (!db || !db->GetSlot(rec->GetAirportIndex()))
        return false;
    return db->GetRecordCopy(rec->GetAirportIndex(), out);
}

bool CPilotSSADB::GetReferenceRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    return GetRecordCopy(index, out);
}

// Unlike GetRecordCopy, a bad index gives false here. Only the reference slot is written by this
// method; the record's cached copy is renewed through RefreshAndCheck, as ReloadReferenceCopies
// does.
bool CPilotSSADB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    CPilotProcDBRec* proc = GetProcRecord(index);
    CPilotRefDB* db = proc ? FindReferenceDB(GetDatabaseSet(), proc->GetAirportType()) : nullptr;
    if (!db || !db->GetSlot(proc->GetAirportIndex()))
        return false;
    return db->ReplaceRecord(proc->GetAirportIndex(), rec);
}

void CPilotSSADB::RelinkRecords(CDatabaseSet* pilotSet)
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        CPilotProcDBRec* rec = GetProcRecord(i);
        if (!rec)
            continue;
        rec->RefreshAndCheck(pilotSet, true);
        // In an approach database, legs whose fix role is 3 get the pilot set but no fix check;
        // for the other kinds the role is not looked at.
        const bool approach = m_nKind == CProceduralDataRecord::kindApproach;
        rec->ForEachLeg([&](CSSALeg& leg, CPDRProcedure&, CProceduralSegment&) {
            leg.SetPilotSet(pilotSet);
            if (!approach || leg.GetFixRole() != 3)
                leg.CheckFixReference(pilotSet);
        });
    }
}

void CPilotSSADB::ReloadReferenceCopies()
{
    // No set is passed because the copies are only renewed here, not tested.
    for (int i = 0; i < GetRecordCount(); ++i)
        if (CPilotProcDBRec* rec = GetProcRecord(i))
            rec->RefreshAndCheck(nullptr, false);
}

// Gives an empty string when the key is null, its set is not found or the record is missing.
// Trailing blanks are cut because the result is compared with GetAirportIdent, which is trimmed as
// well.
std::string CPilotSSADB::AirportIdentOfKey(const CVkrDatabaseKey& airportKey) const
{
    if (airportKey.IsNull(0))
        return {};
    const CDatabaseSet* set = SetOfKeyKind(GetDatabaseSet(), airportKey);
    const CBaseDBRec* rec = set ? set->GetRecord(airportKey) : nullptr;
    if (!rec)
        return {};
    std::string id = rec->GetID();
    TrimTrailingSpaces(id);
    return id;
}

// Compares exactly, so an empty identifier would match a record whose own identifier is empty.
// Callers here rule out the empty string first.
int CPilotSSADB::FindRecordByIdent(const std::string& airportIdent, int from) const
{
    for (int i = from; i < GetRecordCount(); ++i)
        if (const CPilotProcDBRec* rec = GetProcRecord(i); rec && rec->GetAirportIdent() == airportIdent)
            return i;
    return -1;
}

int CPilotSSADB::FindAirportRecordKey(const CVkrDatabaseKey& airportKey, CVkrDatabaseKey& key) const
{
    const std::string id = AirportIdentOfKey(airportKey);
    int found = -1;
    // The loop does not stop at a match, so the last one wins: with the same identifier in records
    // 2 and 5 this gives 5, whereas FindAirportRecord gives 2.
    for (int i = 0; !id.empty() && i < GetRecordCount(); ++i)
        if (const CPilotProcDBRec* rec = GetProcRecord(i); rec && rec->GetAirportIdent() == id)
            found = i;
    // On success only part 1 of the key is written, so the caller must have filled in the other
    // parts; on failure the whole key is made null.
    if (found < 0)
        key.SetNull();
    else
        key.m_nPart[1] = found;
    return found;
}

CPilotProcDBRec* CPilotSSADB::FindAirportRecord(const CVkrDatabaseKey& airportKey, int* index) const
{
    const std::string id = AirportIdentOfKey(airportKey);
    const int found = id.empty() ? -1 : FindRecordByIdent(id);
    if (index)
        *index = found;
    return found < 0 ? nullptr : GetProcRecord(found);
}

void CPilotSSADB::ListAirportIdents(CStringArray& idents) const
{
    for (int i = 0; i < GetRecordCount(); ++i)
        if (const CPilotProcDBRec* rec = GetProcRecord(i))
            idents.push_back(rec->GetAirportIdent());
}

void CPilotSSADB::ListProcedureNames(CStringArray& names, int record) const
{
    const CPilotProcDBRec* rec = GetProcRecord(record);
    for (int j = 0; rec && j < rec->GetProcedureCount(); ++j)
        names.push_back(rec->GetProcID(j));
}

void CPilotSSADB::ListSegmentNames(CStringArray& names, int record, int procedure) const
{
    const CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return;
    const auto& segs = rec->GetProcedure(procedure)->GetSegmentList();
    for (int s = 0; s < segs.GetSize(); ++s) {
        std::string name = segs.GetAt(s)->GetID() + " " + segs.GetAt(s)->GetTransitionName();
        // A segment without a transition name would otherwise end in the joining blank.
        TrimTrailingSpaces(name);
        names.push_back(name);
    }
}

void CPilotSSADB::ListLegNames(CStringArray& names, int record, int procedure, int segment) const
{
    const CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return;
    const auto& segs = rec->GetProcedure(procedure)->GetSegmentList();
    if (segment < 0 || segment >= segs.GetSize())
        return;
    const auto& legs = segs.GetAt(segment)->GetLegList();
    for (int l = 0; l < legs.GetSize(); ++l) {
        std::string name = legs.GetAt(l)->GetLegMnemonic();
        TrimTrailingSpaces(name);
        names.push_back(name);
    }
}

void CPilotSSADB::GetLegInfo(std::string& text, int record, int procedure, int segment, int leg) const
{
    // Cleared first, so an index out of range leaves an empty text rather than the previous leg's.
    text.clear();
    const CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return;
    const auto& segs = rec->GetProcedure(procedure)->GetSegmentList();
    if (segment < 0 || segment >= segs.GetSize())
        return;
    const auto& legs = segs.GetAt(segment)->GetLegList();
    if (leg < 0 || leg >= legs.GetSize())
        return;
    text = legs.GetAt(leg)->GetInfo(CVkrDatabaseKey(0, -1, -1, -1, -1, CVkrDatabaseKey::kindNavigation));
}

void CPilotSSADB::ListUpdateReport(CDatabaseSet* pilotSet, CJepUpdateList& list) const
{
    // A null argument means the set this database belongs to.
    const CDatabaseSet* set = pilotSet ? pilotSet : GetDatabaseSet();
    for (int i = 0; i < GetRecordCount(); ++i) {
        const CPilotProcDBRec* rec = GetProcRecord(i);
        if (!rec)
            continue;
        const std::string airport = rec->GetAirportIdent();
        // The airport line is filed under this database's type and the record index, with -1 for
        // no procedure. The leg lines below are filed under the type and slot of their reference
        // and carry the procedure index.
        if (const CPilotRefDBRec* ref = rec->GetAirportReference())
            ref->AddReportLine(airport + ProcAirportLabel(m_eReportKind), GetDBType(), i, list,
                               static_cast<std::uint16_t>(i), -1);
        for (int j = 0; j < rec->GetProcedureCount(); ++j) {
            const std::string prefix = airport + " / " + rec->GetProcID(j) + ProcLegLabel(m_eReportKind);
            rec->ForEachLeg(
                [&](CSSALeg& leg, CPDRProcedure&, CProceduralSegment&) {
                    std::uint16_t type = 0, slot = 0;
                    leg.GetFixRef(type, slot);
                    const CPilotRefDBRec* ref = FindReferenceSlot(set, type, slot);
                    if (ref && !ref->IsFree())
                        ref->AddReportLine(prefix, type, slot, list, static_cast<std::uint16_t>(i), j);
                },
                j);
        }
    }
}

bool CPilotSSADB::DeleteProcedure(int record, int procedure)
{
    CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || procedure < 0 || procedure >= rec->GetProcedureCount())
        return false;
    rec->RemoveProcedure(procedure);
    // A record must not stay behind empty: its airport reference would go on holding a slot.
    if (rec->GetProcedureCount() == 0)
        RemoveRecord(record);
    return true;
}

bool CPilotSSADB::DeleteAirportProcedures(int record)
{
    CPilotProcDBRec* rec = GetProcRecord(record);
    if (!rec || rec->GetProcedureCount() == 0)
        return false;
    // Procedure 0 is removed each time because the later ones move down. Going through
    // RemoveProcedure frees the legs' references before the record is deleted.
    while (rec->GetProcedureCount() > 0)
        rec->RemoveProcedure(0);
    RemoveRecord(record);
    return true;
}

void CPilotSSADB::RemoveRecord(int index)
{
    // The slot is freed first, while the record that knows its number still exists.
    if (CPilotProcDBRec* rec = GetProcRecord(index))
        rec->FreeAirportReference();
    CBaseDatabase::DeleteRecord(index);
}

void CPilotSSADB::AttachReferenceImages(const CPilotRefDB& refDB)
{
    for (int i = 0; i < GetRecordCount(); ++i) {
        CPilotProcDBRec* rec = GetProcRecord(i);
        if (!rec)
            continue;
        const unsigned char* link = rec->GetLinkBytes();
        // Type and slot are stored high byte first: 00 F5 00 03 means type 245, slot 3. Slots
        // count from 1 and images from 0, so slot 3 takes image 2. A link with another type or a
        // slot out of range leaves the record's image as it was.
        const int type = (link[0] << 8) | link[1];
        const int slot = (link[2] << 8) | link[3];
        if (type == m_nRefDB && slot >= 1 && slot < refDB.GetMaxRecords() && slot <= refDB.GetSlotCount())
            rec->SetImage(refDB.GetImageAt(slot - 1));
    }
}

int CPilotSSADB::ValidateData(const CPilotSSAData& data) const
{
    std::vector<const CPilotLegList*> segments;
    int extra = 0;
    ListSegments(data, segments, extra);
    if (segments.empty())
        return procEmpty;
    if (segments.size() > 255)
        return procTooManySegments;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const CPilotLegList& legs = *segments[s];
        // Extra legs reported by ListSegments count towards the first segment, so that one may
        // have an empty list and still pass.
        int records = s == 0 ? extra : 0;
        for (const auto& leg : legs) {
            if (const int bad = ValidateLeg(*leg))
                return bad;
            // An FD leg takes two leg records, itself and its navaid continuation. A segment of
            // 200 legs with 56 FD among them makes 256 and is refused.
            records += leg->legType == L::FD ? 2 : 1;
        }
        if (records == 0)
            return procEmpty;
        if (records > 255)
            return procTooManySegments;
    }
    return 0;
}

// Adds or replaces a procedure and gives its record index, or a negative code. Every limit is
// tested before the first lasting change, so new tests belong above the point where the airport
// slot is taken.
int CPilotSSADB::StoreProcedure(CPilotSSAData& data, int replace)
{
    CDatabaseSet* set = GetDatabaseSet();
    CPilotRefDB* refDB = FindReferenceDB(set, m_nRefDB);
    if (!refDB)
        return procNoDatabase;
    if (const int bad = ValidateData(data))
        return bad;
    data.pilotSet = set;
    int index = -1;
    std::unique_ptr<CPilotProcDBRec> fresh;
    CPilotProcDBRec* rec = nullptr;
    // A replacement finds its record by data.recordIndex; the airport key is used only when
    // adding.
    if (replace >= 0) {
        index = data.recordIndex;
        rec = GetProcRecord(index);
        if (!rec || replace >= rec->GetProcedureCount())
            return procBadIndex;
    } else {
        const std::string id = AirportIdentOfKey(data.airportKey);
        if (id.empty())
            return procNoAirport;
        index = FindRecordByIdent(id);
        rec = index >= 0 ? GetProcRecord(index) : nullptr;
        if (!rec) {
            if (GetRecordCount() >= GetMaxRecords() || GetRecordCount() >= 0xFFFF)
                return procDatabaseFull;
            // A throwaway reference shows whether the key can be resolved before a new record is
            // made for it.
            CPilotRefDBRec probe(m_nRefDB);
            if (!FillReferenceFromKey(set, data.airportKey, probe))
                return procNoAirport;
            fresh = NewRecord();
            fresh->SetOwner(this);
            rec = fresh.get();
        }
    }
    // Measured first: nothing is taken or changed unless it all fits.
    CRefBudget budget;
    {
        // With a budget, Build only counts the references it would need. The trial objects are
        // gone at the end of this block, before the real build.
        CBuiltProcedure trial;
        Build(*rec, data, &budget, trial);
        if (rec->MeasureWith(trial, replace) > 0xFFFF)
            return procRecordTooLong;
    }
    // Slots held by the procedure being replaced count as free, since it goes before the new one
    // is built. With 10 free and 3 held, 12 needed references pass; a new airport needs one slot
    // more for itself and holds none.
    const int held = replace >= 0 ? rec->CountHeldReferences(replace) : 0;
    if (budget.needed + (fresh ? 1 : 0) > refDB->GetFreeCount() + held)
        return procReferencesFull;

    if (fresh) {
        if (!fresh->SetAirportReference(data.airportKey, set))
            return procReferencesFull;
        // The work goes on through rec, so Append has to keep this very object and not a copy.
        index = Append(std::move(fresh));
    }
    // Must come before the second build, which may need the slots freed here. DeleteProcedure
    // would not do: it drops the whole record when its only procedure is being replaced.
    if (replace >= 0)
        rec->RemoveProcedure(replace);
    CBuiltProcedure built;
    // Without a budget the references are really taken this time.
    Build(*rec, data, nullptr, built);
    rec->AppendBuilt(built);
    return index;
}
