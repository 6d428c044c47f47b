/*
 * Keeps the pilot's runways grouped under one entry per airport and ties each entry to a slot in
 * the separate reference database. Adding a runway finds the entry by airport identifier, or
 * claims a slot and appends a new entry; deleting the last runway releases the slot and then the
 * entry. An entry takes its identifier from a private copy of the slot, so it must be linked
 * before a search by identifier can find it. Relinking with the check is what gives the update
 * report its statuses.
 */
#include "DATABASE/POINTS/PilotRunwayDB.h"

#include "DATABASE/COMMON/JepUpdateList.h"
#include "DATABASE/COMMON/UpdateReportLine.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Pack.h"
#include "DATABASE/POINTS/PilotRefDB.h"
#include "DATABASE/POINTS/PilotRefLookup.h"
#include "DATABASE/POINTS/PilotRunwayDBRec.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

IMPLEMENT_DYNCREATE(CPilotRunwayDB, CPilotProceduralDB)

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTRWYDB";
constexpr int kProgressStep = 100;
}  // namespace

CPilotRunwayDB::CPilotRunwayDB()
{
    SetTypeName("Runway DB");
    SetDBType(239);
}

void CPilotRunwayDB::NewProceduralRecords(std::size_t count, std::vector<CProceduralDataRecord*>& records)
{
    CPilotRunwayDBRec* block = NewRecordBlock<CPilotRunwayDBRec>(count);
    records.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        records[i] = &block[i];
}

void CPilotRunwayDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CJeppProceduralDB::Serialize(ar);
        return;
    }
    ReadProceduralFile(ar, CProceduralDataRecord::kindPilotRunway, kProgressStep, nullptr, nullptr);
}

void CPilotRunwayDB::ReadArchive(CArchive& ar, FileProgressFn fileProgress, TotalProgressFn, StatusStrFn,
                                 int* cancel)
{
    ReadProceduralFile(ar, CProceduralDataRecord::kindPilotRunway, kProgressStep, fileProgress, cancel);
}

// A null from RecordAt and a record of another class both end in the exception, so callers use the
// result without a null test.
CPilotRunwayDBRec* CPilotRunwayDB::GetEntry(int entry) const
{
    auto* rec = dynamic_cast<CPilotRunwayDBRec*>(RecordAt(entry));
    if (!rec)
        throw CInvalidArgException();
    return rec;
}

bool CPilotRunwayDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    if (index < 0 || index >= GetRecordCount())
        return false;
    out = std::make_unique<CPilotRunwayDBRec>(*GetEntry(index));
    return true;
}

bool CPilotRunwayDB::GetReferenceRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    const CPilotRunwayDBRec* rec = GetEntry(index);
    const CPilotRefDB* db = FindReferenceDB(GetDatabaseSet(), rec->GetAirportType());
    // The copy is taken from the slot itself, not from the entry's linked copy, which may be
    // older.
    return db && db->GetSlot(rec->GetAirportIndex()) && db->GetRecordCopy(rec->GetAirportIndex(), out);
}

bool CPilotRunwayDB::ReplaceReferenceRecord(int index, const CBaseDBRec& ref)
{
    const CPilotRunwayDBRec* rec = GetEntry(index);
    CPilotRefDB* db = FindReferenceDB(GetDatabaseSet(), rec->GetAirportType());
    return db && db->GetSlot(rec->GetAirportIndex()) && db->ReplaceRecord(rec->GetAirportIndex(), ref);
}

CBaseDBRec* CPilotRunwayDB::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(1))
        return nullptr;
    // Part 2 is looked at before the flag, so a key that names an element has its part 1 read as
    // an entry index, whatever the flag says.
    if (!key.IsNull(2))
        return GetEntry(key.m_nPart[1])->GetElement(key);
    if (key.m_nFlag == CVkrDatabaseKey::flagRunwayRunningNumber) {
        // Part 1 counts runways over all entries.
        int flat = key.m_nPart[1];
        for (int e = 0; e < GetRecordCount(); ++e) {
            CPilotRunwayDBRec* rec = GetEntry(e);
            if (flat < rec->GetRunwayCount())
                return rec->GetRunway(flat);
            flat -= rec->GetRunwayCount();
        }
        return nullptr;
    }
    MDN_ASSERT(kSrc, key.m_nPart[1] < GetRecordCount());
    return GetEntry(key.m_nPart[1]);
}

// A fresh copy starts at status 0 and is not checked here, so ListUpdateReport has nothing to add
// until RelinkRecords has run.
void CPilotRunwayDB::LinkAirportReferences()
{
    for (int e = 0; e < GetRecordCount(); ++e)
        GetEntry(e)->LinkAirportReference(GetDatabaseSet(), false);
}

void CPilotRunwayDB::RelinkRecords(CDatabaseSet*)
{
    for (int e = 0; e < GetRecordCount(); ++e)
        GetEntry(e)->LinkAirportReference(GetDatabaseSet(), true);
}

// The comparison is exact, so the identifier must come without padding, as AddRunway prepares it.
// An entry with no linked reference counts as having an empty identifier.
int CPilotRunwayDB::FindEntryByIdent(const std::string& id) const
{
    for (int e = 0; e < GetRecordCount(); ++e)
        if (GetEntry(e)->GetAirportIdent() == id)
            return e;
    return -1;
}

void CPilotRunwayDB::ListMatchingKeys(const std::string& id, const CVkrDatabaseKey& keyTemplate,
                                      CStringArray& texts, CKeyList& keys) const
{
    const int entry = FindEntryByIdent(id);
    if (entry < 0)
        return;
    std::string text = GetTypeName() + " " + id;
    // A four-letter identifier gives 14 characters and gets six spaces; a text longer than 20 is
    // not cut.
    if (text.size() < 20)
        text.resize(20, ' ');
    texts.push_back(text);
    CVkrDatabaseKey key = keyTemplate;
    key.m_nPart[1] = entry;
    key.m_nKind = CVkrDatabaseKey::kindPilot;
    keys.Add(key);
}

int CPilotRunwayDB::AddRunway(const CVkrDatabaseKey& airportKey, const CRunwayDescriptor& runway)
{
    CDatabaseSet* set = GetDatabaseSet();
    const CDatabaseSet* keySet = SetOfKeyKind(set, airportKey);
    const CBaseDBRec* airport = keySet && !airportKey.IsNull(0) ? keySet->GetRecord(airportKey) : nullptr;
    if (!airport)
        return addNoAirport;
    std::string id = airport->GetID();
    TrimTrailingSpaces(id);
    int entry = FindEntryByIdent(id);
    if (entry >= 0) {
        if (!GetEntry(entry)->AddRunway(runway))
            return addEntryTooLong;
        return entry;
    }
    // A new airport: every test before anything changes.
    if (GetRecordCount() >= GetMaxRecords())
        return addDatabaseFull;
    const CPilotRefDB* refDB = FindReferenceDB(set, CPilotRunwayDBRec::kRefDB);
    if (!refDB)
        return addNoAirport;
    // SetAirportReference answers false both for a bad key and when no slot can be had, so a full
    // reference database is told apart here.
    if (refDB->GetFreeCount() < 1)
        return addReferencesFull;
    auto rec = std::make_unique<CPilotRunwayDBRec>();
    rec->SetOwner(this);
    if (!rec->SetAirportReference(airportKey, set))
        return addNoAirport;
    rec->AddRunway(runway);
    entry = Append(std::move(rec));
    return entry;
}

// The new runway goes to the end, so the numbers after the old one drop by one: replacing 0 in A,
// B, C with D gives B, C, D. Going through the record's RemoveRunway keeps a one-runway entry and
// its slot, which DeleteRunway would drop.
void CPilotRunwayDB::ReplaceRunway(int entry, int runway, const CVkrDatabaseKey&,
                                   const CRunwayDescriptor& desc)
{
    CPilotRunwayDBRec* rec = GetEntry(entry);
    if (rec->RemoveRunway(runway))
        rec->AddRunway(desc);
}

void CPilotRunwayDB::RemoveEntry(int entry)
{
    const CPilotRunwayDBRec* rec = GetEntry(entry);
    // The slot is released first because its number is read from the entry, which is gone after
    // the deletion below.
    if (CPilotRefDB* db = FindReferenceDB(GetDatabaseSet(), rec->GetAirportType()))
        db->DeleteRecord(rec->GetAirportIndex());
    CBaseDatabase::DeleteRecord(entry);
}

void CPilotRunwayDB::DeleteRunway(int entry, int runway)
{
    if (entry < 0 || entry >= GetRecordCount())
        return;
    CPilotRunwayDBRec* rec = GetEntry(entry);
    rec->RemoveRunway(runway);
    if (rec->GetRunwayCount() == 0)
        RemoveEntry(entry);
}

void CPilotRunwayDB::DeleteAirportRunways(int entry)
{
    if (entry < 0 || entry >= GetRecordCount())
        return;
    CPilotRunwayDBRec* rec = GetEntry(entry);
    // Index 0 stays valid while the list shrinks; the entry and its slot go once, after the loop.
    while (rec->GetRunwayCount() > 0)
        rec->RemoveRunway(0);
    RemoveEntry(entry);
}

void CPilotRunwayDB::GetRunway(int entry, int runway, CVkrDatabaseKey& airportKey,
                               CRunwayDescriptor& desc) const
{
    if (entry < 0 || entry >= GetRecordCount())
        return;
    const CPilotRunwayDBRec* rec = GetEntry(entry);
    airportKey = FindNavProcedureKey(rec->GetAirportType(), rec->GetAirportIndex(), 0x7C0081F);
    rec->CopyRunwayTo(runway, desc);
}

void CPilotRunwayDB::CopyRunwayTo(int entry, int runway, CRunwayDescriptor& desc) const
{
    // Only negative numbers are turned away quietly; an entry past the end makes GetEntry throw.
    if (entry < 0 || runway < 0)
        return;
    GetEntry(entry)->CopyRunwayTo(runway, desc);
}

// Each entry adds one text, an empty one when no reference is linked, so in a list that starts
// empty the position is the entry index.
void CPilotRunwayDB::ListAirportIdents(CStringArray& idents) const
{
    for (int e = 0; e < GetRecordCount(); ++e)
        idents.push_back(GetEntry(e)->GetAirportIdent());
}

void CPilotRunwayDB::ListRunwayNames(int entry, CStringArray& names) const
{
    if (entry < 0)
        return;
    const CPilotRunwayDBRec* rec = GetEntry(entry);
    for (int r = 0; r < rec->GetRunwayCount(); ++r) {
        std::string name = rec->GetRunway(r)->GetDesignatorText();
        TrimTrailingSpaces(name);
        names.push_back(name);
    }
}

void CPilotRunwayDB::ListUpdateReport(CJepUpdateList& list) const
{
    for (int e = 0; e < GetRecordCount(); ++e)
        if (const CPilotRefDBRec* ref = GetEntry(e)->GetAirportReference())
            ref->AddReportLine(kRunwayAirportPrefix, GetDBType(), e, list, 0xFFFF, -1);
}
