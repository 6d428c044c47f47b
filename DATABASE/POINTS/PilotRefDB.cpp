/*
 * Keeps a fixed array of reference slots in which the free ones form a linked list starting at
 * m_nHead. AddFromRecord pops the head, DeleteRecord pushes a slot back, and m_nInUse follows
 * both. Format or a load has to create the slot records first; until then the array holds null
 * pointers and adding returns -1. Loading reads the slots as if they were in use and then recovers
 * the free marks by walking the list.
 */
#include "DATABASE/POINTS/PilotRefDB.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTREFDB";

// Hands the failing check's own line to the error log before throwing, so the checks in Serialize
// can be told apart although they throw the same exception.
[[noreturn]] void Corrupt(int line)
{
    ErrLog().CheckAssert(kSrc, line, false);
    throw CArchiveException(CArchiveException::badIndex);
}
}  // namespace

IMPLEMENT_DYNCREATE(CPilotRefDB, CBaseDatabase)
IMPLEMENT_DYNCREATE(CPilotApproachRefDB, CPilotRefDB)
IMPLEMENT_DYNCREATE(CPilotSidRefDB, CPilotRefDB)
IMPLEMENT_DYNCREATE(CPilotStarRefDB, CPilotRefDB)
IMPLEMENT_DYNCREATE(CPilotRunwayRefDB, CPilotRefDB)

CPilotRefDB::CPilotRefDB() : CPilotRefDB(0, "Pilot Reference", 1) {}

CPilotRefDB::CPilotRefDB(std::uint16_t dbType, const std::string& name, int capacity)
    : m_nHeaderType(dbType), m_nFixedCapacity(capacity)
{
    SetTypeName(name);
    SetDBType(dbType);
    SetMaxRecords(capacity);
    SetRecordLength(CPilotRefDBRec::kLength);
    SetHeaderSize(16);
    // Record 0 of the file is the header, so capacity 600 gives 599 slots. The pointers stay null
    // until Format or Serialize fills them; a NewSlotRecord call made here would not reach a
    // derived class's override.
    m_slots.resize(static_cast<std::size_t>(capacity > 1 ? capacity - 1 : 0));
}

CPilotRefDB::~CPilotRefDB() = default;

std::unique_ptr<CPilotRefDBRec> CPilotRefDB::NewSlotRecord() const
{
    return std::make_unique<CPilotRefDBRec>(GetDBType());
}

void CPilotRefDB::RemoveAll()
{
    // The array keeps its size but loses its records, and with the head at kNoSlot nothing can be
    // added until Format or a load.
    for (auto& slot : m_slots)
        slot.reset();
    m_nInUse = 0;
    m_nHead = CPilotRefDBRec::kNoSlot;
}

void CPilotRefDB::Format()
{
    const int slots = m_nFixedCapacity - 1;
    m_slots.clear();
    m_slots.resize(static_cast<std::size_t>(slots));
    for (int i = 0; i < slots; ++i) {
        auto rec = NewSlotRecord();
        rec->SetOwner(this);
        rec->SetDBType(GetDBType());
        rec->SetFree(true);
        // Slot numbers run one ahead of i, so slot 1 (i = 0) links to 2. With 99 slots, i = 98 is
        // the last and ends the chain.
        rec->SetNextFree(i + 1 < slots ? static_cast<std::uint16_t>(i + 2) : CPilotRefDBRec::kNoSlot);
        m_slots[static_cast<std::size_t>(i)] = std::move(rec);
    }
    SetMaxRecords(m_nFixedCapacity);
    m_nInUse = 0;
    m_nHead = slots > 0 ? 1 : CPilotRefDBRec::kNoSlot;
}

std::uint32_t CPilotRefDB::ComputeFileLength()
{
    // Capacity 100 with 16-byte records gives 100 * 16 + 16 = 1616 bytes, whatever the number of
    // slots in use.
    m_nFileLength = static_cast<std::uint32_t>(m_nFixedCapacity) * CPilotRefDBRec::kLength + 16;
    return m_nFileLength;
}

CPilotRefDBRec* CPilotRefDB::GetSlot(int index) const
{
    // Slot numbers start at 1 while m_slots starts at 0. The result is also null for a number
    // within range whose record has not been created yet.
    if (index < 1 || index > GetSlotCount())
        return nullptr;
    return m_slots[static_cast<std::size_t>(index - 1)].get();
}

CBaseDBRec* CPilotRefDB::GetRecordPtr(int index) const
{
    return GetSlot(index);
}

CBaseDBRec* CPilotRefDB::GetRecord(const CVkrDatabaseKey& key) const
{
    if (key.IsNull(1))
        return nullptr;
    return GetSlot(key.m_nPart[1]);
}

int CPilotRefDB::AddFromRecord(const CPilotRefDBRec& templ)
{
    if (m_nHead == CPilotRefDBRec::kNoSlot)
        return -1;
    CPilotRefDBRec* slot = GetSlot(m_nHead);
    // A head that is missing or in use means a damaged list; the exception comes before anything
    // is changed.
    if (!slot || !slot->IsFree())
        throw CInvalidArgException();
    const int index = m_nHead;
    // The link has to be read before SetNextFree below overwrites it, or the rest of the free list
    // would be lost.
    m_nHead = slot->GetNextFree();
    slot->CopyFromRefRecord(templ);
    slot->SetFree(false);
    slot->SetNextFree(CPilotRefDBRec::kNoSlot);
    slot->SetUpdateStatus(0);
    ++m_nInUse;
    return index;
}

bool CPilotRefDB::DeleteRecord(int index)
{
    CPilotRefDBRec* slot = GetSlot(index);
    // A slot freed twice would loop the free list.
    if (!slot || slot->IsFree())
        return false;
    // Identifier and image stay in the slot, so readers must test IsFree before using them.
    // Deleting slot 5 while the head is 9 links 5 to 9 and makes 5 the head.
    slot->SetFree(true);
    slot->SetNextFree(m_nHead);
    m_nHead = static_cast<std::uint16_t>(index);
    --m_nInUse;
    return true;
}

void CPilotRefDB::ClearCount()
{
    m_nInUse = 0;
}

bool CPilotRefDB::GetRecordCopyAt(int index, std::unique_ptr<CPilotRefDBRec>& out) const
{
    const CPilotRefDBRec* slot = GetSlot(index);
    if (!slot)
        throw CInvalidArgException();
    if (slot->IsFree())
        return false;
    // The copy has the base record class whatever the slot's own class is; GetRefRecordCopy keeps
    // the class.
    out = std::make_unique<CPilotRefDBRec>(*slot);
    return true;
}

bool CPilotRefDB::GetRefRecordCopy(int index, std::unique_ptr<CPilotRefDBRec>& out) const
{
    const CPilotRefDBRec* slot = GetSlot(index);
    if (!slot)
        throw CInvalidArgException();
    if (slot->IsFree())
        return false;
    // NewSlotRecord gives the copy this database's record class. CopyFromRefRecord leaves out the
    // free mark and the list link, so the copy is not tied to the free list.
    out = NewSlotRecord();
    const std::uint16_t type = out->GetDBType();
    out->CopyFromRefRecord(*slot);
    out->SetOwner(slot->GetOwner());
    out->SetDBType(type);
    return true;
}

bool CPilotRefDB::GetRecordCopy(int index, std::unique_ptr<CBaseDBRec>& out) const
{
    std::unique_ptr<CPilotRefDBRec> copy;
    if (!GetRefRecordCopy(index, copy))
        return false;
    out = std::move(copy);
    return true;
}

bool CPilotRefDB::ReplaceRecord(int index, const CBaseDBRec& rec)
{
    if (index == 0)
        throw CInvalidArgException();
    CPilotRefDBRec* slot = GetSlot(index);
    const auto* ref = dynamic_cast<const CPilotRefDBRec*>(&rec);
    if (!slot || slot->IsFree() || !ref)
        return false;
    // The copy is finished before it takes the slot, so rec may be the very record being replaced.
    // The assignment destroys the old record, and pointers to it from GetSlot become invalid. The
    // free list and the count need no change because only a slot in use gets this far.
    auto copy = NewSlotRecord();
    copy->CopyFromRefRecord(*ref);
    copy->SetOwner(this);
    copy->SetDBType(GetDBType());
    m_slots[static_cast<std::size_t>(index - 1)] = std::move(copy);
    return true;
}

const unsigned char* CPilotRefDB::GetImageAt(int index) const
{
    // Counts from 0, unlike the other slot methods: index 0 is slot 1. Free slots are not refused.
    const CPilotRefDBRec* slot = GetSlot(index + 1);
    if (!slot)
        throw CInvalidArgException();
    return slot->GetImage();
}

CVkrDatabaseKey CPilotRefDB::FindKey(const std::string& id, const CDbLatLon& lat, const CDbLatLon& lon,
                                     const CVkrDatabaseKey& keyTemplate) const
{
    CVkrDatabaseKey key;
    key.SetNull();
    for (int i = 1; i <= GetSlotCount(); ++i) {
        const CPilotRefDBRec* slot = GetSlot(i);
        if (!slot || slot->IsFree() || slot->GetID() != id)
            continue;
        CDbLatLon slat, slon;
        slot->GetDbLat(slat);
        slot->GetDbLon(slon);
        // Part 1 carries the slot number, which GetRecord reads back; part 0 comes from the
        // caller's template.
        if (slat == lat && slon == lon)
            key = CVkrDatabaseKey(keyTemplate.m_nPart[0], i, -1, -1, -1, CVkrDatabaseKey::kindNavigation);
        break;
    }
    return key;
}

bool CPilotRefDB::CollectUses(std::uint16_t typeCode, const std::string& id, CStringArray& uses,
                              const char* label) const
{
    for (int i = 1; i <= GetSlotCount(); ++i) {
        const CPilotRefDBRec* slot = GetSlot(i);
        if (slot && !slot->IsFree() && slot->GetTypeByte() == typeCode && slot->GetID() == id)
            uses.push_back(label);
    }
    // Labels already in the list on entry count too, so when one list is passed through several
    // databases the last result covers them all.
    return !uses.empty();
}

int CPilotRefDB::RefreshPilotRefs(std::uint16_t pointDB, std::uint8_t typeByte, const std::string& id,
                                  int recordIndex)
{
    const CDatabaseSet* set = GetDatabaseSet();
    if (!set)
        return 0;
    const CBaseDBRec* point = set->GetRecord(set->MakeKey(pointDB, recordIndex, 0xFFFF));
    int count = 0;
    for (int i = 1; point && i <= GetSlotCount(); ++i) {
        CPilotRefDBRec* slot = GetSlot(i);
        // Position is not compared, so a slot whose point has moved is still found and takes the
        // new coordinates. CopyFromRecord keeps the type byte, so the slot matches again at the
        // next refresh.
        if (!slot || slot->IsFree() || slot->GetTypeByte() != typeByte || slot->GetID() != id)
            continue;
        slot->CopyFromRecord(point);
        ++count;
    }
    return count;
}

int CPilotRefDB::RefreshPilotWaypointRefs(const std::string& id, int recordIndex)
{
    // The type byte is the low byte of the database type: 241 is 0xF1, 242 is 0xF2 and 226 is
    // 0xE2.
    return RefreshPilotRefs(241, 0xF1, id, recordIndex);
}

int CPilotRefDB::RefreshPilotAlignmentRefs(const std::string& id, int recordIndex)
{
    return RefreshPilotRefs(242, 0xF2, id, recordIndex);
}

int CPilotRefDB::RefreshPilotAirportRefs(const std::string& id, int recordIndex)
{
    return RefreshPilotRefs(226, 0xE2, id, recordIndex);
}

void CPilotRefDB::ReadArchive(CArchive& ar, FileProgressFn, TotalProgressFn, StatusStrFn, int*)
{
    Serialize(ar);
}

void CPilotRefDB::Serialize(CArchive& ar)
{
    const int slots = m_nFixedCapacity - 1;
    unsigned char b[CPilotRefDBRec::kLength] = {};
    if (ar.IsStoring()) {
        const int inUse = m_nInUse;
        SetMaxRecords(m_nFixedCapacity);
        SetRecordLength(CPilotRefDBRec::kLength);
        CBaseDatabase::Serialize(ar);
        PutBE16(GetDBType(), b);
        PutBE16(m_nHead, b + 2);
        // With 99 slots and 3 in use, 96 is written. Bytes 6 to 15 are still zero from the
        // initialiser.
        PutBE16(static_cast<std::uint16_t>(slots - inUse), b + 4);
        ar.Write(b, sizeof b);
        for (int i = 1; i <= slots; ++i) {
            CPilotRefDBRec* slot = GetSlot(i);
            if (!slot) {
                // Never formatted: written free, out of the list.
                std::memset(b, 0, sizeof b);
                PutBE16(GetDBType(), b);
                PutBE16(CPilotRefDBRec::kNoSlot, b + 2);
                ar.Write(b, sizeof b);
            } else if (slot->IsFree()) {
                // SerializeFree writes the record's own type into the file, so it is set to this
                // database's type first.
                slot->SetDBType(GetDBType());
                slot->SerializeFree(ar);
            } else {
                slot->Serialize(ar);
            }
        }
        return;
    }

    CBaseDatabase::Serialize(ar);
    // The loop below reads a fixed number of fixed-length records, so a differing capacity, count
    // or length has to be refused before it starts.
    if (m_nCapacity != m_nFixedCapacity || LoadedRecordCount() != m_nFixedCapacity ||
        m_nRecordLength != CPilotRefDBRec::kLength)
        Corrupt(__LINE__);
    ar.ReadExact(b, sizeof b);
    m_nHeaderType = GetBE16(b);
    m_nHead = GetBE16(b + 2);
    const int freeCount = GetBE16(b + 4);
    std::memcpy(m_reserved, b + 6, sizeof m_reserved);
    if (freeCount > slots)
        Corrupt(__LINE__);
    m_slots.clear();
    m_slots.resize(static_cast<std::size_t>(slots));
    for (int i = 0; i < slots; ++i) {
        auto rec = NewSlotRecord();
        rec->SetOwner(this);
        rec->SetDBType(GetDBType());
        // Free slots are read the same way, since Serialize also picks up the link from bytes 2
        // and 3. A new record has to start as not free, because the walk below takes a set free
        // mark for a second visit.
        rec->Serialize(ar);
        m_slots[static_cast<std::size_t>(i)] = std::move(rec);
    }
    // The free list: every index inside the slots, no slot twice, as many
    // as the header counts.
    int walked = 0;
    for (std::uint16_t at = m_nHead; at != CPilotRefDBRec::kNoSlot;) {
        CPilotRefDBRec* slot = GetSlot(at);
        // With head 3, slot 3 linking to 1 and slot 1 ending the list, walked becomes 2. If slot 1
        // linked back to 3, the mark already set on 3 would stop the loop.
        if (!slot || slot->IsFree() || walked >= freeCount)
            Corrupt(__LINE__);
        slot->SetFree(true);
        ++walked;
        at = slot->GetNextFree();
    }
    if (walked != freeCount)
        Corrupt(__LINE__);
    // Slots the walk did not reach are in use: 99 slots with 96 free leave 3.
    m_nInUse = slots - freeCount;
}
