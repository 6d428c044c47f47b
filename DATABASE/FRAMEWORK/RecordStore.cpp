#include "DATABASE/FRAMEWORK/RecordStore.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace {
// Which first-two-character prefixes the stored identifiers have.
struct KeyPrefixes {
    static constexpr std::uint32_t kShift = 18;
    std::array<std::uint64_t, (std::size_t{1} << (30 - kShift)) / 64> bits{};
};
}  // namespace

CBaseDBRec* CRecordStore::MadeAt(std::size_t index) const
{
    if (index >= Size())
        return nullptr;
    if (m_state == State::kPacked)
        Unpack();
    if (m_lazy)
        return m_lazy->At(index);
    if (m_at)
        return m_at(m_ctx, index);
    return m_list[index];
}

void CRecordStore::MakeAll() const
{
    if (m_state == State::kPacked)
        Unpack();
    if (m_at || m_lazy)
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
    m_derived.reset();
    m_count = 0;
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = nullptr;
    m_unpack = nullptr;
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
    m_length = length;
    m_count = count;
    m_unpack = unpack;
    m_ctx = ctx;
    m_at = nullptr;
    m_lazy = nullptr;
    m_state = State::kPacked;
    ++m_version;
}

void CRecordStore::ViewBlock(void* ctx, RecordAtFn at, std::size_t count)
{
    m_ctx = ctx;
    m_at = at;
    m_lazy = nullptr;
    m_count = count;
    m_state = State::kViewed;
}

void CRecordStore::ViewLazily(CLazyRecordBlock& block)
{
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = &block;
    m_count = block.Size();
    m_state = State::kPartlyMade;
}

void CRecordStore::Unpack() const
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

void CRecordStore::MakeList() const
{
    std::vector<CBaseDBRec*> list(m_count);
    if (m_lazy) {
        m_lazy->MakeAll();
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_lazy->At(i);
    } else {
        for (std::size_t i = 0; i < m_count; ++i)
            list[i] = m_at(m_ctx, i);
    }
    m_list = std::move(list);
    m_ctx = nullptr;
    m_at = nullptr;
    m_lazy = nullptr;
    m_count = 0;
    m_state = State::kMade;
}

const CRecordStore::CDerived* CRecordStore::FindDerived(const char* tag) const
{
    // Those of an earlier version are dropped on the way.
    const CDerived* found = nullptr;
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        if ((*at)->version != m_version) {
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            continue;
        }
        if ((*at)->tag == tag)
            found = at->get();
        at = &(*at)->next;
    }
    return found;
}

void CRecordStore::KeepDerived(std::unique_ptr<CDerived> derived) const
{
    for (std::unique_ptr<CDerived>* at = &m_derived; *at;) {
        if ((*at)->tag == derived->tag) {
            std::unique_ptr<CDerived> next = std::move((*at)->next);
            *at = std::move(next);
            continue;
        }
        at = &(*at)->next;
    }
    derived->next = std::move(m_derived);
    m_derived = std::move(derived);
}

bool CRecordStore::MayHoldKeyPrefix(std::uint32_t key) const
{
    const KeyPrefixes& prefixes = Derived<KeyPrefixes>([this](KeyPrefixes& made) {
        for (std::size_t i = 0, n = Size(); i < n; ++i) {
            const std::uint32_t prefix = StoredIdentKey(i) >> KeyPrefixes::kShift;
            made.bits[prefix / 64] |= std::uint64_t{1} << (prefix % 64);
        }
    });
    const std::uint32_t prefix = key >> KeyPrefixes::kShift;
    return prefixes.bits[prefix / 64] >> (prefix % 64) & 1;
}
