/*
 * Reads, holds and writes a record with the procedures of one airport. Reading takes the header,
 * then the packed bytes, and walks them twice: CountProcedures checks lengths and counts the
 * elements, BuildProcedures allocates blocks for that many and unpacks into them. Procedures and
 * segments then refer to their children through views into two pointer arrays in the store.
 * Writing packs the elements afresh and puts back the bytes found behind the last procedure. Owner
 * and kind must be set before reading, since they decide header lengths and permitted route types.
 */
#include "DATABASE/NAVDB/ProceduralDataRecord.h"

#include <cstring>

#include "DATABASE/FRAMEWORK/BaseDatabase.h"
#include "DATABASE/FRAMEWORK/DatabaseSet.h"
#include "DATABASE/FRAMEWORK/Port.h"
#include "foundation/ErrLog.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {
constexpr const char* kSrc = "DATABASE\\PROCREC";

// Gives the caller's line to the error log before throwing, so the failed check can be told from
// the others.
[[noreturn]] void BadIndex(int line)
{
    ErrLog().CheckAssert(kSrc, line, false);
    throw CArchiveException(CArchiveException::badIndex);
}

// The high half of the route type decides: 0x75 belongs in an approach, 0x65 in a SID or STAR, and
// any other record kind accepts nothing.
bool IsRouteTypeAllowed(int kind, std::uint8_t routeType)
{
    const int nibble = routeType & 0xF0;
    if (kind == CProceduralDataRecord::kindApproach)
        return nibble == 0x70 || nibble == 0x80 || nibble == 0x90;
    if (kind == CProceduralDataRecord::kindSidStar)
        return nibble <= 0x60;
    return false;
}

// The counting pass tests the length before moving by it, so a length that fits no header of the
// group ends the read.
bool IsAllowedSegmentHeaderLength(int length, int group)
{
    if (IsProcGroup23(group))
        return length == 3 || length == 6 || length == 23;
    return length == 2 || length == 5;
}
}  // namespace

IMPLEMENT_DYNCREATE(CProceduralDataRecord, CBaseDBRec)

CProceduralDataRecord::CProceduralDataRecord(const CProceduralDataRecord& other)
    : CBaseDBRec(other),
      m_nKind(other.m_nKind),
      m_nRecordLength(other.m_nRecordLength),
      m_nAirportType(other.m_nAirportType),
      m_nAirportIndex(other.m_nAirportIndex),
      m_nExtraByte(other.m_nExtraByte)
{
}

CProceduralDataRecord::~CProceduralDataRecord()
{
    ClearProcedures();
}

CProceduralDataRecord::CPackedStore& CProceduralDataRecord::Store()
{
    if (!m_pStore)
        m_pStore = std::make_unique<CPackedStore>();
    return *m_pStore;
}

const std::vector<unsigned char>& CProceduralDataRecord::GetPackedBytes() const
{
    static const std::vector<unsigned char> none;
    return m_pStore ? m_pStore->packed : none;
}

// Counts the bytes after the last procedure: with 27 packed bytes and procedures ending at 25,
// two.
std::size_t CProceduralDataRecord::TrailingSize() const
{
    if (!m_pStore || m_pStore->trailingOffset >= m_pStore->packed.size())
        return 0;
    return m_pStore->packed.size() - m_pStore->trailingOffset;
}

bool CProceduralDataRecord::IsAirportTypeCode(std::uint8_t typeCode)
{
    // Accepts 0x02, 0x12 and so on up to 0xF2, and 0xF5 to 0xF8.
    return (typeCode & 0x0F) == 2 || (typeCode >= 0xF5 && typeCode <= 0xF8);
}

// Drops the elements but keeps the packed bytes. m_procedures goes first because its pointers lead
// into procBlock.
void CProceduralDataRecord::ClearProcedures()
{
    m_procedures.RemoveAll();
    if (m_pStore) {
        CPackedStore& st = *m_pStore;
        st.segRefs.clear();
        st.legRefs.clear();
        st.legBlock.reset();
        st.segBlock.reset();
        st.procBlock.reset();
        // Moving the offset to the end makes TrailingSize zero, so old bytes are not appended to
        // procedures added later.
        st.trailingOffset = st.packed.size();
    }
    m_nProcedureCount = m_nSegmentCount = m_nLegCount = 0;
}

// Stores the pointer without taking ownership or raising m_nProcedureCount, the count GetProcedure
// checks its index against.
void CProceduralDataRecord::AppendProcedure(CPDRProcedure* procedure)
{
    m_procedures.Add(procedure);
}

// The three block makers let a derived record supply larger element classes. Elements are reached
// through At, because stepping a base pointer would use the base's size.
std::unique_ptr<CProcElementBlock<CPDRProcedure>> CProceduralDataRecord::NewProcedureBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CPDRProcedure>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralSegment>> CProceduralDataRecord::NewSegmentBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CProceduralSegment>>(count);
}

std::unique_ptr<CProcElementBlock<CProceduralLegRecord>> CProceduralDataRecord::NewLegBlock(
    std::size_t count) const
{
    return std::make_unique<TProcElementBlock<CProceduralLegRecord>>(count);
}

// The counting pass: walks the packed bytes by their end marks and lengths,
// never past the bytes read, and counts procedures, segments and legs.
void CProceduralDataRecord::CountProcedures()
{
    const std::vector<unsigned char>& packed = GetPackedBytes();
    const unsigned char* p = packed.data();
    const std::size_t n = packed.size();
    const int group = GetGroup();
    const std::size_t procHeader = static_cast<std::size_t>(CPDRProcedure::GetHeaderLengthForGroup(group));
    std::size_t pos = 0;
    int procedures = 0, segments = 0, legs = 0;
    bool endOfRecord = false;
    // Each leg reports which ends it closes. The record's end is looked at only once the segment's
    // and the procedure's ends have stopped the inner loops, so the last leg has to close all
    // three.
    while (!endOfRecord) {
        if (n - pos < procHeader)
            BadIndex(__LINE__);
        ++procedures;
        pos += procHeader;
        int segmentsHere = 0;
        bool endOfProcedure = false;
        while (!endOfProcedure) {
            // The first byte is the route type, needed to learn the header's length, so it must
            // exist before it is read.
            if (pos >= n)
                BadIndex(__LINE__);
            const int segHeader = CProceduralSegment::GetHeaderLengthForType(p[pos], group);
            if (!IsAllowedSegmentHeaderLength(segHeader, group) ||
                n - pos < static_cast<std::size_t>(segHeader))
                BadIndex(__LINE__);
            ++segments;
            // The procedure keeps its count in eight bits, where 256 would become 0.
            if (++segmentsHere > 255)
                BadIndex(__LINE__);
            pos += static_cast<std::size_t>(segHeader);
            int legsHere = 0;
            bool endOfSegment = false;
            while (!endOfSegment) {
                const int length = CProceduralLegRecord::MeasurePacked(p + pos, n - pos, group, &endOfSegment,
                                                                       &endOfProcedure, &endOfRecord);
                // A length of zero would leave pos in place and the loop would not advance.
                if (length <= 0)
                    BadIndex(__LINE__);
                ++legs;
                if (++legsHere > 255)
                    BadIndex(__LINE__);
                pos += static_cast<std::size_t>(length);
            }
        }
    }
    MDN_ASSERT(kSrc, procedures > 0 && segments > 0 && legs > 0);
    m_nProcedureCount = procedures;
    m_nSegmentCount = segments;
    m_nLegCount = legs;
    // In group 0, a procedure header of 5, a segment header of 2 and legs of 10 and 8 bytes end at
    // 25; what follows is kept as trailing bytes.
    Store().trailingOffset = pos;
}

void CProceduralDataRecord::BuildProcedures()
{
    MDN_ASSERT(kSrc, m_nProcedureCount > 0 && m_nSegmentCount > 0 && m_nLegCount > 0);
    CPackedStore& st = Store();
    MDN_ASSERT(kSrc, m_nRecordLength == st.packed.size() + static_cast<std::size_t>(GetHeaderLength()));
    if (m_nProcedureCount <= 0 || m_nSegmentCount <= 0 || m_nLegCount <= 0)
        BadIndex(__LINE__);
    const auto procCount = static_cast<std::size_t>(m_nProcedureCount);
    const auto segCount = static_cast<std::size_t>(m_nSegmentCount);
    const auto legCount = static_cast<std::size_t>(m_nLegCount);
    m_procedures.RemoveAll();
    st.procBlock = NewProcedureBlock(procCount);
    st.segBlock = NewSegmentBlock(segCount);
    st.legBlock = NewLegBlock(legCount);
    // A derived record may supply the blocks, so they are checked before At is used on them.
    if (!st.procBlock || !st.segBlock || !st.legBlock || st.procBlock->GetSize() < procCount ||
        st.segBlock->GetSize() < segCount || st.legBlock->GetSize() < legCount)
        BadIndex(__LINE__);
    // Sized once and not grown below: the lists of procedures and segments point into these
    // arrays, and a reallocation would leave them dangling.
    st.segRefs.assign(segCount, nullptr);
    st.legRefs.assign(legCount, nullptr);
    m_procedures.Reserve(m_nProcedureCount);

    const unsigned char* p = st.packed.data();
    const std::size_t n = st.packed.size();
    const int group = GetGroup();
    const std::size_t procHeader = static_cast<std::size_t>(CPDRProcedure::GetHeaderLengthForGroup(group));
    std::size_t pos = 0, pi = 0, si = 0, li = 0;
    bool endOfRecord = false;
    while (!endOfRecord) {
        if (pi >= procCount || n - pos < procHeader)
            BadIndex(__LINE__);
        CPDRProcedure* proc = st.procBlock->At(pi++);
        m_procedures.Add(proc);
        // Owner and kind come before UnpackHeader, which uses them to choose the header's form and
        // length.
        proc->SetOwner(m_pOwner);
        proc->SetProcedureKind(m_nKind);
        proc->UnpackHeader(p + pos, this);
        pos += procHeader;
        const std::size_t firstSegment = si;
        bool endOfProcedure = false;
        while (!endOfProcedure) {
            if (si >= segCount || pos >= n)
                BadIndex(__LINE__);
            const int segHeader = CProceduralSegment::GetHeaderLengthForType(p[pos], group);
            if (n - pos < static_cast<std::size_t>(segHeader))
                BadIndex(__LINE__);
            CProceduralSegment* seg = st.segBlock->At(si);
            st.segRefs[si++] = seg;
            seg->SetOwner(m_pOwner);
            seg->UnpackHeader(p + pos, this);
            const std::uint8_t routeType = seg->GetRouteType();
            // A well-formed segment of the wrong kind is refused with a file exception, not the
            // archive exception used for bad lengths.
            if (!IsRouteTypeAllowed(m_nKind, routeType))
                throw CFileException(CFileException::invalidFile, "procedure record");
            pos += static_cast<std::size_t>(segHeader);
            const std::size_t firstLeg = li;
            bool endOfSegment = false;
            while (!endOfSegment) {
                if (li >= legCount)
                    BadIndex(__LINE__);
                CProceduralLegRecord* leg = st.legBlock->At(li);
                st.legRefs[li++] = leg;
                leg->SetOwner(m_pOwner);
                const int length =
                    leg->MeasurePacked(p + pos, n - pos, &endOfSegment, &endOfProcedure, &endOfRecord);
                if (length <= 0)
                    BadIndex(__LINE__);
                // The route type comes from the segment's header, so it is handed to the leg
                // before unpacking.
                leg->SetPackedLength(routeType, length);
                leg->Unpack(p + pos);
                pos += static_cast<std::size_t>(length);
            }
            const std::size_t legsHere = li - firstLeg;
            if (legsHere > 255)
                BadIndex(__LINE__);
            // Each view is a run of the shared array: after a first segment of 3 legs, a second of
            // 2 gets legRefs from index 3, length 2.
            seg->GetLegList().SetView(st.legRefs.data() + firstLeg, static_cast<int>(legsHere));
            seg->SetLegCount(static_cast<int>(legsHere));
        }
        const std::size_t segmentsHere = si - firstSegment;
        if (segmentsHere > 255)
            BadIndex(__LINE__);
        proc->GetSegmentList().SetView(st.segRefs.data() + firstSegment, static_cast<int>(segmentsHere));
        proc->SetSegmentCount(static_cast<std::uint8_t>(segmentsHere));
    }
    // Both walks must agree on the number of elements, or some of the blocks would stay unfilled.
    if (pi != procCount || si != segCount || li != legCount)
        BadIndex(__LINE__);
    st.trailingOffset = pos;
}

// Follows the same reading path as Serialize, for bytes already in memory that start behind the
// record header. Airport type and index stay as they were.
void CProceduralDataRecord::SetPackedProcedures(const unsigned char* bytes, std::size_t length)
{
    ClearProcedures();
    Store().packed.assign(bytes, bytes + length);
    m_nRecordLength = static_cast<std::uint16_t>(length + static_cast<std::size_t>(GetHeaderLength()));
    CountProcedures();
    BuildProcedures();
}

// Measures the elements as they are now, not the bytes once read, so changed, added or removed
// ones count.
std::size_t CProceduralDataRecord::ProceduresPackedSize() const
{
    const int group = GetGroup();
    std::size_t size = 0;
    for (int i = 0; i < m_procedures.GetSize(); ++i) {
        const CPDRProcedure* proc = m_procedures.GetAt(i);
        size += static_cast<std::size_t>(CPDRProcedure::GetHeaderLengthForGroup(group));
        const auto& segs = proc->GetSegmentList();
        for (int s = 0; s < segs.GetSize(); ++s) {
            const CProceduralSegment* seg = segs.GetAt(s);
            size += static_cast<std::size_t>(
                CProceduralSegment::GetHeaderLengthForType(seg->GetRouteType(), group));
            const auto& legs = seg->GetLegList();
            for (int l = 0; l < legs.GetSize(); ++l)
                size += static_cast<std::size_t>(legs.GetAt(l)->ComputePackedLength());
        }
    }
    return size;
}

std::vector<unsigned char> CProceduralDataRecord::PackProcedures() const
{
    const std::size_t size = ProceduresPackedSize();
    const std::size_t trailing = TrailingSize();
    // The stored length is two bytes and includes the header, so 65535 is the limit for header,
    // procedures and trailing bytes together.
    if (size + trailing + static_cast<std::size_t>(GetHeaderLength()) > 0xFFFF) {
        MDN_ASSERT(kSrc, false);
        throw CArchiveException(CArchiveException::generic);
    }
    std::vector<unsigned char> out(size + trailing);
    unsigned char* w = out.data();
    int segIndex = 0, legIndex = 0;
    for (int i = 0; i < m_procedures.GetSize(); ++i) {
        const CPDRProcedure* proc = m_procedures.GetAt(i);
        w += proc->PackHeader(w);
        const auto& segs = proc->GetSegmentList();
        for (int s = 0; s < segs.GetSize(); ++s) {
            MDN_ASSERT(kSrc, segIndex++ < m_nSegmentCount);
            const CProceduralSegment* seg = segs.GetAt(s);
            w += seg->PackHeader(w);
            const auto& legs = seg->GetLegList();
            for (int l = 0; l < legs.GetSize(); ++l) {
                MDN_ASSERT(kSrc, legIndex++ < m_nLegCount);
                w += legs.GetAt(l)->Pack(w);
            }
        }
    }
    MDN_ASSERT(kSrc, static_cast<std::size_t>(w - out.data()) == size);
    if (trailing)
        std::memcpy(w, m_pStore->packed.data() + m_pStore->trailingOffset, trailing);
    return out;
}

// Gives the length a save would store, worked out from the elements; m_nRecordLength holds the one
// last read or written.
std::uint16_t CProceduralDataRecord::GetPackedLength() const
{
    std::size_t size = static_cast<std::size_t>(GetHeaderLength()) + ProceduresPackedSize();
    size += TrailingSize();
    MDN_ASSERT(kSrc, size <= 0xFFFF);
    return static_cast<std::uint16_t>(size);
}

void CProceduralDataRecord::ReadHeader(CArchive& ar, int headerLength,
                                       bool (*checkLength)(int length, int headerLength))
{
    unsigned char b[6];
    ar.ReadExact(b, 2);
    m_nRecordLength = GetBE16(b);
    if (checkLength && !checkLength(m_nRecordLength, headerLength))
        BadIndex(__LINE__);
    // The buffer is used again from its start, so b[0] is the record's third byte. A header of 5
    // leaves 3 bytes to read and has no extra byte; m_nExtraByte then keeps its value.
    ar.ReadExact(b, static_cast<std::size_t>(headerLength - 2));
    m_nAirportType = b[0];
    if (!IsAirportTypeCode(m_nAirportType))
        BadIndex(__LINE__);
    m_nAirportIndex = GetBE16(b + 1);
    if (headerLength == 6)
        m_nExtraByte = b[3];
}

void CProceduralDataRecord::WriteHeader(CArchive& ar, int headerLength, std::uint16_t length)
{
    unsigned char b[6];
    m_nRecordLength = length;
    PutBE16(length, b);
    b[2] = m_nAirportType;
    PutBE16(m_nAirportIndex, b + 3);
    b[5] = m_nExtraByte;
    ar.Write(b, static_cast<std::size_t>(headerLength));
}

void CProceduralDataRecord::Serialize(CArchive& ar)
{
    const int h = GetHeaderLength();
    if (ar.IsStoring()) {
        // Packed first because the length goes in front of the procedures.
        const std::vector<unsigned char> bytes = PackProcedures();
        WriteHeader(ar, h, static_cast<std::uint16_t>(bytes.size() + static_cast<std::size_t>(h)));
        if (!bytes.empty())
            ar.Write(bytes.data(), bytes.size());
        return;
    }
    ClearProcedures();
    // A length below the header's is refused before anything else is read.
    ReadHeader(ar, h, [](int length, int header) { return length >= header; });
    std::vector<unsigned char>& packed = Store().packed;
    // Not negative, because ReadHeader has checked the length. A length of 32 with a header of 5
    // leaves 27 bytes.
    packed.resize(static_cast<std::size_t>(m_nRecordLength - h));
    if (!packed.empty())
        ar.ReadExact(packed.data(), packed.size());
    CountProcedures();
    BuildProcedures();
}

CVkrDatabaseKey CProceduralDataRecord::GetAirportKey() const
{
    const CDatabaseSet* set = m_pOwner ? m_pOwner->GetDatabaseSet() : nullptr;
    if (!set) {
        CVkrDatabaseKey key;
        key.SetNull();
        return key;
    }
    return set->MakeKey(m_nAirportType, m_nAirportIndex, 0xFFFF);
}

CPDRProcedure* CProceduralDataRecord::GetProcedure(int index) const
{
    MDN_ASSERT(kSrc, index >= 0 && index < m_nProcedureCount);
    return m_procedures.GetAt(index);
}

std::string CProceduralDataRecord::GetProcID(int index) const
{
    return GetProcedure(static_cast<std::uint16_t>(index))->GetID();
}

// Fills one level of the key: part 2 when it is -1, otherwise the procedure takes over for the
// parts below. Names are compared with GetID, so a SID is found by its name without trailing
// blanks, and the first of equal names wins. A search for a procedure by anything but a string
// sets the key null.
void CProceduralDataRecord::FindProcedureKey(const ProcKeyWhat& what, CVkrDatabaseKey& key) const
{
    if (key.m_nPart[2] != -1) {
        GetProcedure(key.m_nPart[2])->FindSegmentKey(what, key);
        return;
    }
    if (const auto* name = std::get_if<std::string>(&what)) {
        for (int i = 0; i < m_procedures.GetSize(); ++i) {
            if (m_procedures.GetAt(i)->GetID() == *name) {
                key.m_nPart[2] = i;
                return;
            }
        }
    }
    key.SetNull();
}

void CProceduralDataRecord::ListRunwayTransitionNames(int index, CStringArray& names) const
{
    MDN_ASSERT(kSrc, m_nKind == kindSidStar);
    GetProcedure(index)->ListRunwayTransitionNames(names);
}

CBaseDBRec* CProceduralDataRecord::GetElement(const CVkrDatabaseKey& key) const
{
    // Keys come from references read in files: one past the procedures
    // names nothing.
    if (key.IsNull(2) || key.m_nPart[2] < 0 || key.m_nPart[2] >= m_procedures.GetSize())
        return nullptr;
    CPDRProcedure* proc = m_procedures.GetAt(key.m_nPart[2]);
    // The result is the deepest element the key names: the procedure here, or through it a segment
    // or what lies below.
    if (key.IsNull(3))
        return proc;
    return proc->GetElement(key);
}
