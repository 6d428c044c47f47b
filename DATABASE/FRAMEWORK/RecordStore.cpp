#include "DATABASE/FRAMEWORK/RecordStore.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

CBaseDBRec* CRecordStore::MadeAt(std::size_t index)
{
    if (index >= Size())
        return nullptr;
    if (m_state == State::kPacked)
        Unpack();
    if (!m_at)
        return m_list[index];
    if (m_state == State::kPartlyMade && !m_chunkMade[index >> m_chunkShift])
        MakeChunk(index >> m_chunkShift);
    return m_at(m_ctx, index);
}

void CRecordStore::MakeAll()
{
    if (m_state == State::kPacked)
        Unpack();
    if (m_at)
        MakeList();
}

std::vector<CBaseDBRec*>& CRecordStore::Change()
{
    All();
    m_bytes.reset();
    m_length = 0;
    m_state = State::kChanged;
    ++m_version;
    return m_list;
}

void CRecordStore::Dispose(CBaseDBRec* rec)
{
    for (const auto& block : m_blocks)
        if (block->Contains(rec))
            return;
    delete rec;
}

void CRecordStore::Clear()
{
    for (CBaseDBRec* rec : m_list)
        Dispose(rec);
    m_list.clear();
    m_list.shrink_to_fit();
    m_blocks.clear();
    m_bytes.reset();
    m_length = 0;
    m_codec = nullptr;
    m_prefixes.clear();
    m_prefixes.shrink_to_fit();
    m_count = 0;
    m_ctx = nullptr;
    m_at = nullptr;
    m_make = nullptr;
    m_unpack = nullptr;
    m_chunkMade.clear();
    m_chunkMade.shrink_to_fit();
    m_state = State::kMade;
    ++m_version;
}

std::vector<CBaseDBRec*>& CRecordStore::Fill()
{
    // Records added to records that are viewed or still have their bytes
    // change them.
    if (m_bUnpacking)
        return m_list;
    if (m_state == State::kPacked || m_at || m_bytes)
        return Change();
    ++m_version;
    return m_list;
}

void CRecordStore::Pack(std::shared_ptr<const unsigned char> bytes, std::size_t count, std::size_t length,
                        UnpackFn unpack, void* ctx, const StoredRecordCodec* codec)
{
    m_bytes = std::move(bytes);
    m_codec = codec;
    m_prefixes.clear();
    m_length = length;
    m_count = count;
    m_unpack = unpack;
    m_ctx = ctx;
    m_at = nullptr;
    m_state = State::kPacked;
    ++m_version;
}

void CRecordStore::ViewBlock(void* ctx, RecordAtFn at, std::size_t count)
{
    m_ctx = ctx;
    m_at = at;
    m_make = nullptr;
    m_count = count;
    m_state = State::kViewed;
}

void CRecordStore::ViewLazily(void* ctx, RecordAtFn at, MakeRangeFn make, std::size_t count,
                              unsigned chunkShift)
{
    m_ctx = ctx;
    m_at = at;
    m_make = make;
    m_count = count;
    m_chunkShift = std::min(chunkShift, kChunkShift);
    m_chunkMade.assign((count + (std::size_t{1} << m_chunkShift) - 1) >> m_chunkShift, 0);
    m_state = State::kPartlyMade;
}

void CRecordStore::Unpack()
{
    const UnpackFn unpack = m_unpack;
    m_unpack = nullptr;
    m_bUnpacking = true;
    try {
        if (unpack)
            unpack(m_ctx);
    } catch (...) {
        m_bUnpacking = false;
        throw;
    }
    m_bUnpacking = false;
    if (m_state == State::kPacked) {
        // The unpack step filled the list.
        if (m_list.size() != m_count)
            throw std::logic_error("record store: unpacked records do not match their count");
        m_state = State::kMade;
        m_count = 0;
        m_ctx = nullptr;
    }
}

void CRecordStore::MakeChunk(std::size_t chunk)
{
    const std::size_t first = chunk << m_chunkShift;
    const std::size_t end = std::min(first + (std::size_t{1} << m_chunkShift), m_count);
    m_make(m_ctx, first, end);
    m_chunkMade[chunk] = 1;
}

void CRecordStore::MakeList()
{
    std::vector<CBaseDBRec*> list(m_count);
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_state == State::kPartlyMade && (i & ((std::size_t{1} << m_chunkShift) - 1)) == 0 &&
            !m_chunkMade[i >> m_chunkShift])
            MakeChunk(i >> m_chunkShift);
        list[i] = m_at(m_ctx, i);
    }
    m_list = std::move(list);
    m_ctx = nullptr;
    m_at = nullptr;
    m_make = nullptr;
    m_count = 0;
    m_chunkMade.clear();
    m_chunkMade.shrink_to_fit();
    m_state = State::kMade;
}

bool CRecordStore::MayHoldKeyPrefix(std::uint32_t key)
{
    if (m_prefixes.empty()) {
        m_prefixes.assign((std::size_t{1} << (30 - kPrefixShift)) / 64, 0);
        for (std::size_t i = 0, n = Size(); i < n; ++i) {
            const std::uint32_t prefix = StoredIdentKey(i) >> kPrefixShift;
            m_prefixes[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
        }
    }
    const std::uint32_t prefix = key >> kPrefixShift;
    return m_prefixes[prefix / 64] >> (prefix % 64) & 1;
}
