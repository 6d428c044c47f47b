/*
 * Keeps a fixed array of 16-byte reference images and moves it to and from an archive as one
 * block. Slot numbers run from 1, because record 0 heads the chain of free records. To save, the
 * count is cleared, the images are added again in order and Serialize then rebuilds the free chain
 * behind them. Loading checks the header, takes over the records and marks the free slots, but
 * leaves the count at 0, so the images must be added afresh before the next store.
 */
#include "DATABASE/POINTS/PilotWptRefDB.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PILOTREFDB";
}

IMPLEMENT_DYNCREATE(CPilotWptRefDB, CBaseDatabase)

CPilotWptRefDB::CPilotWptRefDB() : CPilotWptRefDB("Pilot Waypoint Reference", 501, kRecords)
{
    // Reset runs here and not in the protected constructor, since a virtual AllocateRecords called
    // from a base constructor would not reach a derived class and would build the wrong record
    // class.
    Reset();
}

CPilotWptRefDB::CPilotWptRefDB(const char* name, std::uint16_t type, int records) : m_nRecordsTotal(records)
{
    SetTypeName(name);
    SetDBType(type);
    SetMaxRecords(records);
    SetRecordLength(CPilotWptRefDBRec::kLength);
    SetHeaderSize(16);
    m_free.assign(static_cast<std::size_t>(records), false);
    // The public constructors allocate the block (Reset) of their record class.
}

CPilotWptRefDB::~CPilotWptRefDB()
{
    // The base version is named because this class's own RemoveAll allocates a new block.
    CBaseDatabase::RemoveAll();
}

void CPilotWptRefDB::AllocateRecords()
{
    AllocateRecordsOf<CPilotWptRefDBRec>();
}

void CPilotWptRefDB::Reset()
{
    CBaseDatabase::RemoveAll();
    AllocateRecords();
    m_free.assign(static_cast<std::size_t>(m_nRecordsTotal), false);
    m_nImages = 0;
}

void CPilotWptRefDB::RemoveAll()
{
    Reset();
}

int CPilotWptRefDB::AddRecord(const CBaseDBRec&)
{
    return -1;
}

bool CPilotWptRefDB::DeleteRecord(int)
{
    return false;
}

void CPilotWptRefDB::ClearCount()
{
    m_nImages = 0;
}

int CPilotWptRefDB::AddImage(const unsigned char* image)
{
    const int slot = m_nImages + 1;
    // Checked before anything is written, so a refused image changes nothing: with 401 records,
    // slot 400 is the last one taken and 401 throws.
    if (slot >= m_nRecordsTotal || static_cast<std::size_t>(slot) >= Records().size())
        throw CInvalidArgException();
    std::memcpy(RecAt(slot)->m_image, image, CPilotWptRefDBRec::kLength);
    m_free[static_cast<std::size_t>(slot)] = false;
    m_nImages = slot;
    return slot;
}

const unsigned char* CPilotWptRefDB::GetImage(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= Records().size())
        throw CInvalidArgException();
    return RecAt(index)->m_image;
}

bool CPilotWptRefDB::IsSlotInUse(int slot) const
{
    // The flags come from the last load; after a plain Reset none is set, so blank slots pass this
    // test.
    return slot >= 1 && slot < m_nRecordsTotal && static_cast<std::size_t>(slot) < Records().size() &&
           !m_free[static_cast<std::size_t>(slot)];
}

void CPilotWptRefDB::BuildFreeChain()
{
    if (Records().size() != static_cast<std::size_t>(m_nRecordsTotal))
        Reset();
    const int last = m_nRecordsTotal - 1;
    const auto freeForm = [this](int index, std::uint16_t next, std::uint16_t freeCount) {
        CPilotWptRefDBRec* rec = RecAt(index);
        rec->m_nDBType = m_nDBType;
        rec->m_nNextFree = next;
        rec->m_nFreeCount = freeCount;
        // Clears what an earlier image left in the last 10 bytes, since EncodeFree writes them
        // out.
        std::memset(rec->m_image + 6, 0, CPilotWptRefDBRec::kLength - 6);
    };
    // Read after the possible Reset, which zeroes it. With 3 images in 401 records, record 0 gets
    // next slot 4 and free count 397, records 4 to 399 name their successors and record 400 ends
    // the chain with 0xFFFF.
    const int count = m_nImages;
    freeForm(0, count >= last ? CPilotWptRefDBRec::kNoneFree : static_cast<std::uint16_t>(count + 1),
             static_cast<std::uint16_t>(count >= last ? 0 : last - count));
    for (int i = count + 1; i <= last; ++i)
        freeForm(i, i == last ? CPilotWptRefDBRec::kNoneFree : static_cast<std::uint16_t>(i + 1), 0);
}

void CPilotWptRefDB::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CPilotWptRefDB::Store(CArchive& ar)
{
    BuildFreeChain();
    const int count = m_nImages;
    RecAt(0)->m_nFreeCount = static_cast<std::uint16_t>(m_nRecordsTotal - count - 1);
    // The header's count field holds the number of records (GetSavedRecordCount).
    m_nRecordLength = CPilotWptRefDBRec::kLength;
    m_nCapacity = static_cast<std::uint16_t>(m_nRecordsTotal);
    CBaseDatabase::Serialize(ar);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(m_nRecordsTotal) * CPilotWptRefDBRec::kLength);
    for (int i = 0; i < m_nRecordsTotal; ++i) {
        unsigned char* p = bytes.data() + static_cast<std::size_t>(i) * CPilotWptRefDBRec::kLength;
        if (i >= 1 && i <= count)
            RecAt(i)->EncodeImage(p);
        else
            RecAt(i)->EncodeFree(p);
    }
    ar.Write(bytes.data(), bytes.size());
}

void CPilotWptRefDB::Load(CArchive& ar)
{
    CBaseDatabase::Serialize(ar);
    if (LoadedRecordCount() != m_nRecordsTotal || m_nRecordLength != CPilotWptRefDBRec::kLength) {
        MDN_LOG(kSrc, "Reference file header does not fit the database", 1);
        throw CArchiveException(CArchiveException::badIndex);
    }
    Reset();
    std::vector<unsigned char> scratch;
    const unsigned char* bytes =
        ar.ReadBlock(static_cast<std::size_t>(m_nRecordsTotal) * CPilotWptRefDBRec::kLength, scratch);
    // Free records are decoded as images too; their bytes are then the free form, which is why
    // callers must ask IsSlotInUse first.
    for (int i = 0; i < m_nRecordsTotal; ++i)
        RecAt(i)->DecodeImage(bytes + static_cast<std::size_t>(i) * CPilotWptRefDBRec::kLength);
    // The free chain, walked once: every link inside the slots, none twice.
    std::uint16_t next = GetBE16(bytes + 2);
    while (next != CPilotWptRefDBRec::kNoneFree) {
        // A slot already flagged means the chain has looped. Each pass flags a new slot, so with
        // 401 records the walk ends after at most 400 steps.
        if (next < 1 || next >= m_nRecordsTotal || m_free[next]) {
            MDN_LOG(kSrc, "Reference file free chain is broken", 1);
            throw CArchiveException(CArchiveException::badIndex);
        }
        m_free[next] = true;
        next = GetBE16(bytes + static_cast<std::size_t>(next) * CPilotWptRefDBRec::kLength + 2);
    }
    m_nImages = 0;
}
